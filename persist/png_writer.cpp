// PNG encoder: signature, IHDR (8-bit truecolour, no interlace), a single IDAT holding the zlib
// stream of all rows, each row led by filter byte 0, and IEND. Chunk CRCs are the standard
// CRC-32 over chunk type and data.
#include "persist/png_writer.h"

#include <cstdlib>
#include <cstring>
#include <zlib.h>

#include "platform/files.h"

namespace {

constexpr uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr int kCompressionLevel = 6;

void put_be32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// Writes one chunk (length, type, data, CRC) at p and returns the position after it.
uint8_t* put_chunk(uint8_t* p, const char type[4], const uint8_t* data, uint32_t length) {
    put_be32(p, length);
    std::memcpy(p + 4, type, 4);
    if (length > 0)
        std::memmove(p + 8, data, length);
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, p + 4, 4 + length);
    put_be32(p + 8 + length, static_cast<uint32_t>(crc));
    return p + 12 + length;
}

} // namespace

bool png_encode(const uint8_t* rgb, int width, int height, uint8_t** out, size_t* out_size) {
    if (!out || !out_size)
        return false;
    *out = nullptr;
    *out_size = 0;
    if (!rgb || width <= 0 || height <= 0)
        return false;
    // The filtered image must fit zlib's length type and a PNG chunk length.
    const uint64_t row_bytes = 1 + static_cast<uint64_t>(width) * 3;
    const uint64_t raw_size = row_bytes * static_cast<uint64_t>(height);
    if (raw_size > 0x40000000u)
        return false;

    uint8_t* raw = static_cast<uint8_t*>(std::malloc(raw_size));
    if (!raw)
        return false;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = raw + row_bytes * static_cast<uint64_t>(y);
        row[0] = 0; // filter type None
        std::memcpy(row + 1, rgb + (row_bytes - 1) * static_cast<uint64_t>(y), row_bytes - 1);
    }

    const uLong bound = compressBound(static_cast<uLong>(raw_size));
    // Signature, IHDR (25 bytes), IDAT framing (12 bytes) and IEND (12 bytes) around the stream.
    const size_t file_capacity = 8 + 25 + 12 + bound + 12;
    uint8_t* file = static_cast<uint8_t*>(std::malloc(file_capacity));
    if (!file) {
        std::free(raw);
        return false;
    }
    // Compress straight into the IDAT data area.
    uint8_t* idat_data = file + 8 + 25 + 8;
    uLongf packed = bound;
    const int rc =
        compress2(idat_data, &packed, raw, static_cast<uLong>(raw_size), kCompressionLevel);
    std::free(raw);
    if (rc != Z_OK) {
        std::free(file);
        return false;
    }

    std::memcpy(file, kSignature, 8);
    uint8_t ihdr[13];
    put_be32(ihdr, static_cast<uint32_t>(width));
    put_be32(ihdr + 4, static_cast<uint32_t>(height));
    ihdr[8] = 8;  // bit depth
    ihdr[9] = 2;  // colour type: truecolour RGB
    ihdr[10] = 0; // compression: deflate
    ihdr[11] = 0; // filter method 0
    ihdr[12] = 0; // no interlace
    uint8_t* p = put_chunk(file + 8, "IHDR", ihdr, 13);
    p = put_chunk(p, "IDAT", idat_data, static_cast<uint32_t>(packed));
    p = put_chunk(p, "IEND", nullptr, 0);

    *out = file;
    *out_size = static_cast<size_t>(p - file);
    return true;
}

bool write_png(const char* path, const uint8_t* rgb, int width, int height) {
    uint8_t* file = nullptr;
    size_t size = 0;
    if (!path || !png_encode(rgb, width, height, &file, &size))
        return false;
    const bool ok = write_file_atomic(path, file, size);
    std::free(file);
    return ok;
}
