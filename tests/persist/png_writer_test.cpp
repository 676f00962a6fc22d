// The PNG encoder's output read back by libpng, and its chunk structure checked byte by byte.
#include "persist/png_writer.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <png.h>
#include <vector>
#include <zlib.h>

namespace {

// Reads a big-endian number, as PNG stores them: 00 00 01 40 gives 320. The bytes are widened
// before the shift because a byte of 0x80 or more, promoted to int, would not fit after moving up
// 24 bits.
uint32_t be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The three channels follow different formulas, so swapped channels, exchanged axes or shifted
// rows change the result. Values wrap at 256: red at (319, 223) is 2456, stored as 152.
std::vector<uint8_t> test_image(int w, int h) {
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = static_cast<uint8_t>(x * 7 + y);
            p[1] = static_cast<uint8_t>(y * 3);
            p[2] = static_cast<uint8_t>(x ^ y);
        }
    return rgb;
}

// Owns the buffer that png_encode hands out. Freeing null is allowed, so it also serves calls that
// fail.
struct Encoded {
    uint8_t* data = nullptr;
    size_t size = 0;
    ~Encoded() { std::free(data); }
};

} // namespace

TEST(PngWriter, LibpngDecodesTheImageExactly) {
    for (auto [w, h] : {std::pair{320, 224}, std::pair{1, 1}, std::pair{3, 17}}) {
        const std::vector<uint8_t> rgb = test_image(w, h);
        Encoded png;
        ASSERT_TRUE(png_encode(rgb.data(), w, h, &png.data, &png.size));

        // libpng's simplified reader needs the structure zeroed and the version set before the
        // first call.
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data, png.size)) << image.message;
        EXPECT_EQ(image.width, static_cast<png_uint_32>(w));
        EXPECT_EQ(image.height, static_cast<png_uint_32>(h));
        // The format is left as libpng found it, so the decode below does no conversion and
        // compares the stored samples themselves.
        EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGB));
        std::vector<uint8_t> decoded(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr))
            << image.message;
        EXPECT_EQ(decoded, rgb) << w << "x" << h;
    }
}

TEST(PngWriter, ThreeChunksWithValidCrcsAndUnfilteredRows) {
    const int w = 5;
    const int h = 4;
    const std::vector<uint8_t> rgb = test_image(w, h);
    Encoded png;
    ASSERT_TRUE(png_encode(rgb.data(), w, h, &png.data, &png.size));
    const uint8_t sig[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    ASSERT_EQ(std::memcmp(png.data, sig, 8), 0);

    std::vector<std::string> types;
    std::vector<uint8_t> idat;
    size_t pos = 8;
    // A chunk has 12 bytes besides its data: length, type and CRC, 4 each. The first starts at 8
    // after the signature; with 13 data bytes the next starts at 33.
    while (pos + 12 <= png.size) {
        const uint32_t len = be32(png.data + pos);
        // Checked before the type, data and CRC are touched, since a wrong length would send those
        // reads past the buffer.
        ASSERT_LE(pos + 12 + len, png.size);
        const uint8_t* type = png.data + pos + 4;
        types.emplace_back(reinterpret_cast<const char*>(type), 4);
        // The CRC covers the type and the data but not the length field, hence 4 + len from the
        // type onwards.
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), type, 4 + len);
        EXPECT_EQ(be32(png.data + pos + 8 + len), static_cast<uint32_t>(crc)) << types.back();
        if (types.back() == "IHDR") {
            ASSERT_EQ(len, 13u);
            const uint8_t* d = type + 4;
            EXPECT_EQ(be32(d), 5u);
            EXPECT_EQ(be32(d + 4), 4u);
            // Eight bits per sample, and colour type 2, which is RGB without alpha or palette.
            EXPECT_EQ(d[8], 8);
            EXPECT_EQ(d[9], 2);
            // Compression, filter method and interlace are all zero; one OR tests the three
            // together.
            EXPECT_EQ(d[10] | d[11] | d[12], 0);
        }
        if (types.back() == "IDAT")
            idat.assign(type + 4, type + 4 + len);
        pos += 12 + len;
    }
    // Bytes left after the last chunk would stop the loop early and show up here.
    EXPECT_EQ(pos, png.size);
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));

    // The stream inflates to exactly height rows of 1 + 3 x width bytes, each led by filter 0.
    std::vector<uint8_t> raw(h * (1 + 3 * w) + 16);
    // In: the room available; out: the bytes produced. The 16 spare bytes let a stream slightly
    // longer than the expected 64 inflate, so that it fails the length check with a number.
    uLongf raw_len = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &raw_len, idat.data(), idat.size()), Z_OK);
    ASSERT_EQ(raw_len, static_cast<uLongf>(h * (1 + 3 * w)));
    for (int y = 0; y < h; ++y) {
        // Rows are 16 bytes apart here: one filter byte and 5 x 3 samples.
        EXPECT_EQ(raw[y * (1 + 3 * w)], 0);
        EXPECT_EQ(std::memcmp(&raw[y * (1 + 3 * w) + 1], &rgb[y * 3 * w], 3 * w), 0);
    }
}

TEST(PngWriter, RejectsEmptyImages) {
    uint8_t px[3] = {1, 2, 3};
    Encoded png;
    // Zero width, negative height and a null source are each refused, and none may leave a buffer
    // in the output pointer.
    EXPECT_FALSE(png_encode(px, 0, 1, &png.data, &png.size));
    EXPECT_FALSE(png_encode(px, 1, -1, &png.data, &png.size));
    EXPECT_FALSE(png_encode(nullptr, 1, 1, &png.data, &png.size));
    EXPECT_EQ(png.data, nullptr);
}
