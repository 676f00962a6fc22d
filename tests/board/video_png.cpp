// PNG reading and writing for the golden-image tests (zlib does the compression).
#include "video_png.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <zlib.h>

namespace {

// Turns a 0x00RRGGBB picture into an 8-bit RGB PNG file and back. Writing lays the rows out as raw
// bytes, compresses them and wraps the result in length-type-data-CRC chunks; reading walks the
// chunks, joins the compressed parts, inflates them and undoes the row filters. Numbers in the
// container are big-endian, so both directions go through the byte helpers here instead of copying
// integers.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<uint8_t>(v >> s));
}

uint32_t get32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The length counts only the data, while the CRC covers type and data, so start is taken after the
// length is written. An empty chunk still gets a CRC over its four type bytes.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    put32(out, static_cast<uint32_t>(crc));
}

// Picks the neighbour closest to a + b - c. Ties go to a, then b, an order the PNG format fixes.
// With a = 10, b = 20, c = 15 the estimate is 15, the distances are 5, 5 and 0, and c is returned.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p;
    const int pb = p > b ? p - b : b - p;
    const int pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

} // namespace

bool test_png_write(const std::string& path, const TestImage& image) {
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(image.height) * (1 + 3 * image.width));
    for (int y = 0; y < image.height; ++y) {
        // Each row starts with its filter type; 0 means the bytes are stored unfiltered.
        raw.push_back(0);
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = image.pixels[static_cast<size_t>(y) * image.width + x];
            raw.push_back(static_cast<uint8_t>(p >> 16));
            raw.push_back(static_cast<uint8_t>(p >> 8));
            raw.push_back(static_cast<uint8_t>(p));
        }
    }
    // The bound is the worst case; compress2 replaces it with the real length, to which the buffer
    // is then cut.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9) !=
        Z_OK)
        return false;
    packed.resize(packed_size);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put32(ihdr, static_cast<uint32_t>(image.width));
    put32(ihdr, static_cast<uint32_t>(image.height));
    // Bit depth 8, colour type 2 (RGB), then default compression, default filtering and no
    // interlacing.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});

    // The data goes to a temporary name first, so a failed write leaves the file at path
    // untouched. The inner block closes the stream before the rename.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f)
            return false;
        f.write(reinterpret_cast<const char*>(out.data()),
                static_cast<std::streamsize>(out.size()));
        f.flush();
        if (!f)
            return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// On false, error holds the reason and image may already be partly changed; on success error is
// left alone.
bool test_png_read(const std::string& path, TestImage& image, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot open " + path;
        return false;
    }
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)),
                                    std::istreambuf_iterator<char>());
    static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (data.size() < 8 || std::memcmp(data.data(), kSig, 8) != 0) {
        error = path + " is not a PNG file";
        return false;
    }
    int channels = 0;
    std::vector<uint8_t> idat;
    size_t pos = 8;
    // 12 is the size of an empty chunk: length, type and CRC. A chunk that claims more bytes than
    // remain ends the walk.
    while (pos + 12 <= data.size()) {
        const uint32_t len = get32(&data[pos]);
        if (pos + 12 + len > data.size())
            break;
        const uint8_t* type = &data[pos + 4];
        const uint8_t* body = &data[pos + 8];
        if (std::memcmp(type, "IHDR", 4) == 0 && len >= 13) {
            image.width = static_cast<int>(get32(body));
            image.height = static_cast<int>(get32(body + 4));
            if (body[8] != 8 || (body[9] != 2 && body[9] != 6) || body[12] != 0) {
                error = path + ": only 8-bit RGB or RGBA without interlacing is read";
                return false;
            }
            channels = body[9] == 2 ? 3 : 4;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // The compressed stream may be split over several IDAT chunks, so they are joined
            // before inflating.
            idat.insert(idat.end(), body, body + len);
        }
        pos += 12 + len;
    }
    // Channels is still 0 if no header was found. The size limits also bound the allocations
    // below.
    if (channels == 0 || image.width <= 0 || image.height <= 0 || image.width > 4096 ||
        image.height > 4096) {
        error = path + ": missing or unusable header";
        return false;
    }
    const size_t stride = static_cast<size_t>(image.width) * channels;
    std::vector<uint8_t> raw(static_cast<size_t>(image.height) * (stride + 1));
    uLongf raw_size = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &raw_size, idat.data(), static_cast<uLong>(idat.size())) != Z_OK ||
        raw_size != raw.size()) {
        error = path + ": damaged image data";
        return false;
    }
    // The row above the first one counts as zeros.
    std::vector<uint8_t> prev(stride, 0), cur(stride);
    image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* line = &raw[static_cast<size_t>(y) * (stride + 1)];
        const int filter = line[0];
        for (size_t i = 0; i < stride; ++i) {
            // Left neighbours are one whole pixel back, so red is predicted from red; the first
            // pixel has 0 there.
            const int a = i >= static_cast<size_t>(channels) ? cur[i - channels] : 0;
            const int b = prev[i];
            const int c = i >= static_cast<size_t>(channels) ? prev[i - channels] : 0;
            int pred = 0;
            switch (filter) {
            case 0: pred = 0; break;
            case 1: pred = a; break;
            case 2: pred = b; break;
            case 3: pred = (a + b) / 2; break;
            case 4: pred = paeth(a, b, c); break;
            default: error = path + ": unknown row filter"; return false;
            }
            // The sum wraps modulo 256: 200 + 100 gives 44.
            cur[i] = static_cast<uint8_t>(line[1 + i] + pred);
        }
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = &cur[static_cast<size_t>(x) * channels];
            // Only three bytes are used, so an alpha channel is dropped.
            image.pixels[static_cast<size_t>(y) * image.width + x] =
                (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        }
        // The finished row becomes the row above; the old buffer is fully overwritten next time.
        prev.swap(cur);
    }
    return true;
}
