// Scene helpers and picture comparison for the video tests.
#include "video_scene.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "video_png.h"

// The graphics memory comes from calloc, so it is released with free, and before the board that
// holds its pointer.
void VideoBoardDeleter::operator()(Board* b) const {
    if (b) {
        std::free(b->graphics);
        delete b;
    }
}

// Clearing the memories alone is not enough: the palette cache is derived from palette RAM, so it
// is rebuilt here before a test draws.
VideoBoard make_video_board() {
    VideoBoard b(new Board{});
    b->graphics = static_cast<uint8_t*>(std::calloc(kGraphicsBytes, 1));
    video_palette_rebuild(*b);
    video_reset(*b);
    return b;
}

void set_colour(Board& b, uint32_t n, uint32_t rgb) {
    b.palette_ram[n] = rgb << 8 | 0x5A; // the low byte is ignored
    // The cached colour has to follow the direct write to palette RAM, or drawing would use the
    // old one.
    video_palette_refresh(b, n);
}

void set_tile4(Board& b, uint32_t tile, int x, int y, uint8_t v) {
    // Two pixels share a byte, the even x in the upper half, and the neighbour is kept. Pixel (3,
    // 2) of tile 5 is the lower half of byte 640 + 16 + 1 = 657.
    uint8_t& byte = b.graphics[tile * 128 + y * 8 + x / 2];
    byte = (x & 1) ? static_cast<uint8_t>((byte & 0xF0) | (v & 15))
                   : static_cast<uint8_t>((byte & 0x0F) | (v << 4));
}

void set_tile8(Board& b, uint32_t tile, int x, int y, uint8_t v) {
    // An 8-bit tile n occupies the same bytes as 4-bit tiles 2n and 2n + 1, so a test using both
    // depths must keep their numbers apart.
    b.graphics[tile * 256 + y * 16 + x] = v;
}

void fill_tile4(Board& b, uint32_t tile, uint8_t v) {
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            set_tile4(b, tile, x, y, v);
}

void set_map(Board& b, uint32_t bank, int row, int col, uint32_t tile, uint32_t colour) {
    // Nothing is masked: a tile number must stay below bit 24 or it changes the colour.
    b.sprite_ram[bank * 512 + row * 32 + col] = colour << 24 | tile;
}

uint32_t layer_control(uint32_t bank, uint32_t priority, uint32_t level, bool per_pixel,
                       uint32_t zoom) {
    // Fields are not masked, so each must fit its place: a level of 128 would switch on per-pixel
    // alpha. Bank 10, priority 3, level 31 gives 0x03001F0A.
    return priority << 24 | zoom << 16 | (per_pixel ? 0x8000u : 0u) | level << 8 | bank;
}

// Only this layer's fields are replaced, so layers can be set up in any order. Layer 1, for
// example, owns bits 16-23 of register 6 and bits 8-11 of register 7. The table bank must be below
// 128 to stay clear of the mode bit.
void enable_layer(Board& b, int layer, uint32_t table_bank, bool line_mode, bool bpp8, bool tall) {
    const int shift6 = 24 - 8 * layer;
    b.vregs[6] = (b.vregs[6] & ~(0xFFu << shift6)) | ((line_mode ? 0x80u : 0u) | table_bank)
                                                         << shift6;
    const int shift7 = 12 - 4 * layer;
    const uint32_t nib = 8u | (bpp8 ? 4u : 0u) | (tall ? 1u : 0u);
    b.vregs[7] = (b.vregs[7] & ~(0xFu << shift7)) | nib << shift7;
}

void set_block_words(Board& b, int layer, uint32_t table_bank, uint32_t sx, uint32_t sy,
                     uint32_t control) {
    // Words 252-255 and 508-511 lie past the 224 line entries of each half, so block and line
    // words can share a table bank.
    b.sprite_ram[table_bank * 512 + 252 + layer] = sy << 16 | sx;
    b.sprite_ram[table_bank * 512 + 508 + layer] = control;
}

void set_line_words(Board& b, uint32_t table_bank, int y, uint32_t sx, uint32_t sy,
                    uint32_t control) {
    b.sprite_ram[table_bank * 512 + y] = sy << 16 | sx;
    b.sprite_ram[table_bank * 512 + 256 + y] = control;
}

void set_picture_bank(Board& b, uint32_t bank) {
    b.vregs[7] = (b.vregs[7] & 0x00FFFFFF) | bank << 24;
}

void set_background(Board& b, int y, uint32_t rgb) {
    // The bank is taken from register 7 at the time of the call, so set_picture_bank has to come
    // first. A later change of bank leaves these colours behind.
    b.sprite_ram[(b.vregs[7] >> 24) * 512 + y] = rgb << 8 | 0x33; // low byte ignored
}

void set_sprite(Board& b, uint32_t n, const SpriteDesc& s) {
    // Negative positions are kept as 10-bit two's complement, so -512 is stored as 0x200. The
    // fourth word of the sprite is left as it was.
    b.sprite_ram[4 * n] =
        (static_cast<uint32_t>(s.y) & 0x3FF) << 16 | (static_cast<uint32_t>(s.x) & 0x3FF);
    // Sizes are stored less one and not masked, so width and height must be 1-16. A width of 17
    // would set the lowest group bit.
    b.sprite_ram[4 * n + 1] = (s.flip_y ? 0x80000000u : 0u) |
                              static_cast<uint32_t>(s.height - 1) << 24 | s.zoom_y << 16 |
                              (s.flip_x ? 0x8000u : 0u) | s.group << 12 |
                              static_cast<uint32_t>(s.width - 1) << 8 | s.zoom_x;
    b.sprite_ram[4 * n + 2] =
        s.colour << 24 | (s.bpp8 ? 0x800000u : 0u) | s.alpha << 20 | (s.tile & 0x7FFFF);
}

void set_list_entry(Board& b, int k, uint32_t sprite, bool last) {
    // Two entries share a word, the even one in the upper half: entry 3 is the lower half of word
    // 0xE01. The list shares its words with sprites 896 and up, so writing one of those later
    // destroys entries.
    uint32_t& word = b.sprite_ram[0xE00 + k / 2];
    const uint32_t entry = sprite | (last ? 0x4000u : 0u);
    word = (k & 1) ? (word & 0xFFFF0000u) | entry : (word & 0xFFFFu) | entry << 16;
}

void set_zoom(Board& b, uint32_t n, uint16_t factor) {
    uint32_t& word = b.zoom_ram[n / 2];
    word = (n & 1) ? (word & 0xFFFF0000u) | factor : (word & 0xFFFFu) | uint32_t{factor} << 16;
}

std::vector<uint32_t> solid_picture(uint32_t rgb) {
    return std::vector<uint32_t>(kScreenWidth * kScreenHeight, rgb);
}

void fill_rect(std::vector<uint32_t>& p, int x0, int y0, int x1, int y1, uint32_t rgb) {
    // The right and bottom edges are exclusive. The rectangle is clipped to the screen, and an
    // empty or reversed one draws nothing.
    for (int y = std::max(y0, 0); y < std::min(y1, kScreenHeight); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, kScreenWidth); ++x)
            p[y * kScreenWidth + x] = rgb;
}

namespace {

// Both pictures must hold a full screen, as no size is checked. An empty result means they are
// equal, which the callers rely on.
std::string describe_differences(const uint32_t* actual, const uint32_t* expected) {
    int count = 0;
    std::string out;
    for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
        if (actual[i] == expected[i])
            continue;
        // Every difference is counted but only the first eight are listed, which keeps the message
        // short when a whole picture is wrong.
        if (++count <= 8) {
            char line[96];
            std::snprintf(line, sizeof line, "\n  (%d, %d): got %06X, want %06X", i % kScreenWidth,
                          i / kScreenWidth, actual[i], expected[i]);
            out += line;
        }
    }
    return count ? std::to_string(count) + " pixels differ" + out : std::string();
}

} // namespace

::testing::AssertionResult frame_equals(const Board& b, const std::vector<uint32_t>& expected) {
    const std::string diff = describe_differences(b.video.frame, expected.data());
    if (diff.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << diff;
}

::testing::AssertionResult frame_matches_golden(const Board& b, const std::string& name) {
    const std::string golden = std::string(AW_GOLDEN_DIR) + "/" + name + ".png";
    // The variable only has to exist, whatever its value. The golden image is then overwritten
    // without a comparison, and the check succeeds if the write does.
    if (std::getenv("AW_REBASELINE_GOLDEN")) {
        const TestImage actual{
            kScreenWidth, kScreenHeight,
            std::vector<uint32_t>(b.video.frame, b.video.frame + kScreenWidth * kScreenHeight)};
        if (!test_png_write(golden, actual))
            return ::testing::AssertionFailure() << "cannot write " << golden;
        return ::testing::AssertionSuccess();
    }
    return frame_matches_image(b, golden, std::string(AW_BINARY_DIR) + "/golden_out", name);
}

::testing::AssertionResult frame_matches_image(const Board& b, const std::string& golden,
                                               const std::string& out_dir,
                                               const std::string& name) {
    const TestImage actual{
        kScreenWidth, kScreenHeight,
        std::vector<uint32_t>(b.video.frame, b.video.frame + kScreenWidth * kScreenHeight)};
    // The folder must exist before any picture is written to it, and it is created even when the
    // comparison succeeds.
    std::filesystem::create_directories(out_dir);
    const std::string actual_path = out_dir + "/" + name + ".actual.png";

    TestImage expected;
    std::string error;
    if (!test_png_read(golden, expected, error)) {
        // The frame is saved even when there is no readable golden image, so it can be looked at.
        test_png_write(actual_path, actual);
        return ::testing::AssertionFailure() << error << "; actual picture in " << actual_path;
    }
    // This has to precede the comparison, which walks a full screen and would read past the end of
    // a smaller image.
    if (expected.width != kScreenWidth || expected.height != kScreenHeight) {
        test_png_write(actual_path, actual);
        return ::testing::AssertionFailure()
               << golden << " is " << expected.width << "x" << expected.height
               << ", not 320x224; actual picture in " << actual_path;
    }
    const std::string diff = describe_differences(actual.pixels.data(), expected.pixels.data());
    if (diff.empty())
        return ::testing::AssertionSuccess();
    // Difference image: differing pixels red, the rest a dimmed copy of the expected picture.
    TestImage delta = expected;
    // Shifting by two quarters each channel, and the mask removes the bits that slid in from the
    // channel above: 0x808080 becomes 0x202020.
    for (size_t i = 0; i < delta.pixels.size(); ++i)
        delta.pixels[i] = actual.pixels[i] != expected.pixels[i]
                              ? 0xFF0000u
                              : (expected.pixels[i] >> 2) & 0x3F3F3F;
    const std::string diff_path = out_dir + "/" + name + ".diff.png";
    test_png_write(actual_path, actual);
    test_png_write(diff_path, delta);
    return ::testing::AssertionFailure() << name << ": " << diff << "\n  actual: " << actual_path
                                         << "\n  difference: " << diff_path;
}
