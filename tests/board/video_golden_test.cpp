// Golden-image tests of the video chip: small scenes set up in the video memories, rendered,
// and compared pixel for pixel with a picture painted here from the drawing rules and with the
// golden image in tests/golden (AW_REBASELINE_GOLDEN=1 rewrites the golden images).
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

#include "video_png.h"
#include "video_scene.h"

namespace {

// A distinct colour for every palette entry, so a wrong entry shows.
uint32_t pc(uint32_t n) {
    return ((n * 0x9E3779B1u) >> 8) & 0xFFFFFF;
}

void set_colours(Board& b, uint32_t first, uint32_t count) {
    for (uint32_t n = first; n < first + count; ++n)
        set_colour(b, n, pc(n));
}

void solid_background(Board& b, uint32_t bank, uint32_t rgb) {
    set_picture_bank(b, bank);
    for (int y = 0; y < kScreenHeight; ++y)
        set_background(b, y, rgb);
}

void render(Board& b) {
    video_latch_sprites(b);
    video_render_frame(b);
}

void check(const Board& b, const std::vector<uint32_t>& expected, const char* golden) {
    EXPECT_TRUE(frame_equals(b, expected));
    EXPECT_TRUE(frame_matches_golden(b, golden));
}

} // namespace

// One block layer scrolled right and down by 1: screen pixel 0 shows map column 511, line 0
// shows map line 255; 4-bit pixels come upper nibble first; entry colour C selects C * 16 + v.
TEST(VideoGolden, BlockLayerScrolledByOne) {
    VideoBoard vb = make_video_board();
    Board& b = *vb;
    auto bg = [](int y) { return static_cast<uint32_t>(y) << 16 | 0x30; };
    set_picture_bank(b, 2);
    for (int y = 0; y < kScreenHeight; ++y)
        set_background(b, y, bg(y));
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            set_tile4(b, 1, x, y, x < 8 ? 1 : 3);
        set_tile4(b, 2, 15, y, 2);
    }
    set_colour(b, 1, 0xFF0000);
    set_colour(b, 2, 0x00FF00);
    set_colour(b, 3, 0x0000FF);
    set_colour(b, 33, 0xFFFF00);
    set_colour(b, 35, 0x00FFFF);
    set_map(b, 10, 0, 0, 1, 0);
    set_map(b, 10, 0, 31, 2, 0);
    set_map(b, 10, 1, 0, 1, 2);
    enable_layer(b, 0, 1, false);
    set_block_words(b, 0, 1, 1, 1, layer_control(10, 0));
    b.vregs[2] = 0xF; // no line blend
    render(b);

    std::vector<uint32_t> want = line_picture(bg);
    fill_rect(want, 0, 1, 1, 17, 0x00FF00); // map column 511 = tile (0, 31) column 15
    fill_rect(want, 1, 1, 9, 17, 0xFF0000);
    fill_rect(want, 9, 1, 17, 17, 0x0000FF);
    fill_rect(want, 1, 17, 9, 33, 0xFFFF00); // colour 2: entries 33 and 35
    fill_rect(want, 9, 17, 17, 33, 0x00FFFF);
    check(b, want, "block_scroll");
}

// Line mode: per-line scroll, the zoom z widening a line by (64 + z) / 64, a tall map reaching
// into the next bank, and lines that are skipped (alpha level 63, bank 9 or 32, priority 8).
TEST(VideoGolden, LineModeScrollAndZoom) {
    VideoBoard vb = make_video_board();
    Board& b = *vb;
    solid_background(b, 2, 0x101010);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            set_tile8(b, 5, x, y, static_cast<uint8_t>(1 + x + 16 * (y & 7)));
            set_tile8(b, 6, x, y, 200);
        }
    set_colours(b, 16, 256);
    set_map(b, 12, 0, 0, 5, 1);
    set_map(b, 12, 0, 31, 6, 1);
    set_map(b, 13, 0, 0, 6, 1); // map line 256 onwards of the tall map
    enable_layer(b, 1, 3, true, true, true);
    b.vregs[2] = 0xF;
    const uint32_t ctl = layer_control(12, 0);
    set_line_words(b, 3, 4, 0, 0, ctl);
    set_line_words(b, 3, 5, 1, 0, ctl);
    set_line_words(b, 3, 6, 0, 0, layer_control(12, 0, 0, false, 64));
    set_line_words(b, 3, 7, 3, 0, layer_control(12, 0, 0, false, 64));
    set_line_words(b, 3, 8, 0, 0, layer_control(12, 0, 0, false, 192));
    set_line_words(b, 3, 20, 0, 16, ctl);  // map line 4
    set_line_words(b, 3, 22, 0, 274, ctl); // map line (22 - 274) mod 512 = 260
    set_line_words(b, 3, 30, 0, 0, layer_control(12, 0, 63));
    set_line_words(b, 3, 31, 0, 0, layer_control(9, 0));
    set_line_words(b, 3, 32, 0, 0, layer_control(32, 0));
    set_line_words(b, 3, 33, 0, 0, layer_control(12, 8));
    render(b);

    const uint32_t grey = pc(16 + 200);
    std::vector<uint32_t> want = solid_picture(0x101010);
    auto px = [&](int x, int y, uint32_t v) { want[y * kScreenWidth + x] = pc(16 + v); };
    for (int j = 0; j < 16; ++j) {
        px(j, 4, 1 + j + 64);
        px(j + 1, 5, 1 + j + 80);
        px(j, 20, 1 + j + 64);
    }
    want[5 * kScreenWidth] = grey; // column 511
    for (int j = 0; j < 32; ++j)
        px(j, 6, 1 + j / 2 + 96);      // each column twice
    fill_rect(want, 0, 7, 6, 8, grey); // columns 509-511, each twice
    for (int j = 6; j < 38; ++j)
        px(j, 7, 1 + (j / 2 - 3) + 112);
    for (int j = 0; j < 64; ++j)
        px(j, 8, 1 + j / 4); // z = 192: four times as wide
    fill_rect(want, 0, 22, 16, 23, grey);
    check(b, want, "line_zoom");
}

// The line blend at its pass: lines filled, blended toward a colour by 2s / 256, or left alone;
// what earlier passes drew is blended, what later passes draw is not.
TEST(VideoGolden, LineBlendAtPass) {
    VideoBoard vb = make_video_board();
    Board& b = *vb;
    solid_background(b, 2, 0x404040);
    fill_tile4(b, 1, 1);
    fill_tile4(b, 2, 2);
    set_colour(b, 1, 0xFF0000);
    set_colour(b, 2, 0x00FF00);
    set_colour(b, 17, 0x0000FF);
    for (int row = 0; row < 16; ++row)
        for (int col = 0; col < 32; ++col)
            set_map(b, 10, row, col, 1, 0);
    set_map(b, 11, 0, 0, 2, 0);
    enable_layer(b, 0, 1, false);
    enable_layer(b, 1, 1, false);
    set_block_words(b, 0, 1, 0, 0, layer_control(10, 1));
    set_block_words(b, 1, 1, 0, 0, layer_control(11, 3));
    set_sprite(b, 0, {.x = 100, .y = 0, .tile = 1, .colour = 1});
    set_list_entry(b, 0, 0, true);
    set_zoom(b, 0, 1024);
    b.vregs[2] = 0x20000002; // sprite group 0 in pass 2, blend after pass 2
    uint32_t* blend = b.sprite_ram + 2 * 512 + 256;
    for (int y = 0; y < 4; ++y)
        blend[y] = 0x0000FF80; // fill with blue
    for (int y = 4; y < 8; ++y)
        blend[y] = 0xFFFFFF00 | 64; // half way toward white
    for (int y = 8; y < 10; ++y)
        blend[y] = 0x00000080; // fill with black
    for (int y = 10; y < 12; ++y)
        blend[y] = 0x00000001; // 2/256 toward black
    render(b);

    std::vector<uint32_t> want = solid_picture(0xFF0000);
    fill_rect(want, 100, 0, 116, 16, 0x0000FF);
    fill_rect(want, 0, 0, kScreenWidth, 4, 0x0000FF);
    // 255 * 128 + 255 * 128 >> 8 = 255; 0 * 128 + 255 * 128 >> 8 = 127.
    fill_rect(want, 0, 4, kScreenWidth, 8, 0xFF7F7F);
    fill_rect(want, 100, 4, 116, 8, 0x7F7FFF);
    fill_rect(want, 0, 8, kScreenWidth, 10, 0x000000);
    // 255 * 254 >> 8 = 253.
    fill_rect(want, 0, 10, kScreenWidth, 12, 0xFD0000);
    fill_rect(want, 100, 10, 116, 12, 0x0000FD);
    fill_rect(want, 0, 0, 16, 16, 0x00FF00); // layer 1 in pass 3, after the blend
    check(b, want, "line_blend");
}

// The depth rule across passes: record 5 (pass 1) stays in front of record 3 (pass 4), a layer
// in pass 2 covers record 5; record 0 draws without the test and leaves the depth as it was,
// so record 4 (pass 7) stays behind record 5 there.
TEST(VideoGolden, SpritesCrossingPasses) {
    VideoBoard vb = make_video_board();
    Board& b = *vb;
    solid_background(b, 2, 0x000000);
    fill_tile4(b, 1, 1);
    set_colours(b, 0, 112);
    set_zoom(b, 0, 1024);
    b.vregs[2] = 0x1467000F; // groups 0-3 in passes 1, 4, 6, 7
    const SpriteDesc records[6] = {
        {.x = 60, .y = 60, .tile = 1, .colour = 4, .group = 2},
        {.x = -100, .y = 0, .tile = 1, .colour = 1},
        {.x = -100, .y = 0, .tile = 1, .colour = 1},
        {.x = 20, .y = 20, .width = 2, .height = 2, .tile = 1, .colour = 2, .group = 1},
        {.x = 64, .y = 64, .tile = 1, .colour = 5, .group = 3},
        {.x = 36, .y = 36, .width = 2, .height = 2, .tile = 1, .colour = 3, .group = 0},
    };
    for (int k = 0; k < 6; ++k) {
        set_sprite(b, 10 + k, records[k]);
        set_list_entry(b, k, 10 + k, k == 5);
    }
    // Tiles 1 + j of the 2 x 2 sprites must be solid too.
    for (uint32_t t = 2; t <= 4; ++t)
        fill_tile4(b, t, 1);
    enable_layer(b, 0, 1, false);
    set_block_words(b, 0, 1, 0, 0, layer_control(10, 2));
    set_map(b, 10, 2, 2, 1, 6);
    render(b);

    // Painted in pass order, with the depth rule applied by region.
    std::vector<uint32_t> want = solid_picture(0);
    auto in = [](int x, int y, int x0, int y0, int size) {
        return x >= x0 && x < x0 + size && y >= y0 && y < y0 + size;
    };
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            uint32_t c = 0;
            const bool r5 = in(x, y, 36, 36, 32);
            if (r5)
                c = pc(49);
            if (in(x, y, 32, 32, 16))
                c = pc(97);
            if (in(x, y, 20, 20, 32) && !r5)
                c = pc(33);
            if (in(x, y, 60, 60, 16))
                c = pc(65);
            if (in(x, y, 64, 64, 16) && !r5)
                c = pc(81);
            want[y * kScreenWidth + x] = c;
        }
    check(b, want, "sprite_depth");
}

// Flips and clipping of unzoomed sprites at the screen edges.
TEST(VideoGolden, FlippedAndClippedSprites) {
    VideoBoard vb = make_video_board();
    Board& b = *vb;
    solid_background(b, 2, 0x202020);
    // Tiles 20-23: value j + 1, with a marker value 5 in the top left pixel.
    for (uint32_t j = 0; j < 4; ++j) {
        fill_tile4(b, 20 + j, static_cast<uint8_t>(j + 1));
        set_tile4(b, 20 + j, 0, 0, 5);
    }
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            set_tile4(b, 24, x, y, x < 9 ? 6 : 7);
    set_colours(b, 16, 16);
    set_zoom(b, 0, 1024);
    b.vregs[2] = 0xF;
    const SpriteDesc sprites[4] = {
        {.x = -5,
         .y = 210,
         .width = 2,
         .height = 2,
         .tile = 20,
         .colour = 1,
         .flip_x = true,
         .flip_y = true},
        {.x = 311, .y = 0, .tile = 24, .colour = 1},
        {.x = 100, .y = 50, .width = 2, .height = 1, .tile = 20, .colour = 1, .flip_x = true},
        {.x = 200, .y = -3, .width = 1, .height = 2, .tile = 20, .colour = 1, .flip_y = true},
    };
    for (int k = 0; k < 4; ++k) {
        set_sprite(b, k, sprites[k]);
        set_list_entry(b, k, k, k == 3);
    }
    render(b);

    std::vector<uint32_t> want = solid_picture(0x202020);
    // Unflipped pixel (ux, uy) of a sprite of width w tiles starting at tile 20.
    auto value = [](int ux, int uy, int w) {
        const int tile = (uy / 16) * w + ux / 16;
        return (ux % 16 == 0 && uy % 16 == 0) ? 5 : tile + 1;
    };
    auto put = [&](int x, int y, int v) {
        if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight)
            want[y * kScreenWidth + x] = pc(16 + v);
    };
    for (int dy = 0; dy < 32; ++dy)
        for (int dx = 0; dx < 32; ++dx)
            put(-5 + dx, 210 + dy, value(31 - dx, 31 - dy, 2));
    fill_rect(want, 311, 0, 320, 16, pc(16 + 6)); // the left 9 columns only
    for (int dy = 0; dy < 16; ++dy)
        for (int dx = 0; dx < 32; ++dx)
            put(100 + dx, 50 + dy, value(31 - dx, dy, 2));
    for (int dy = 0; dy < 32; ++dy)
        for (int dx = 0; dx < 16; ++dx)
            put(200 + dx, -3 + dy, value(dx, 31 - dy, 1));
    check(b, want, "sprite_flip_clip");
}

// Eight-bit tiles with colour 255 reach palette entries up to 255 * 16 + 255 = 4335, for a
// layer and for a sprite.
TEST(VideoGolden, EightBitTilesAtColour255) {
    VideoBoard vb = make_video_board();
    Board& b = *vb;
    solid_background(b, 2, 0x000040);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            set_tile8(b, 7, x, y, static_cast<uint8_t>(y * 16 + x));
    set_colours(b, 4080, 256);
    set_map(b, 10, 0, 0, 7, 255);
    enable_layer(b, 0, 1, false, true);
    set_block_words(b, 0, 1, 0, 0, layer_control(10, 0));
    set_zoom(b, 0, 1024);
    set_sprite(b, 0, {.x = 32, .y = 0, .tile = 7, .colour = 255, .bpp8 = true});
    set_list_entry(b, 0, 0, true);
    b.vregs[2] = 0xF;
    render(b);

    std::vector<uint32_t> want = solid_picture(0x000040);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            if (x == 0 && y == 0)
                continue; // value 0 is transparent
            const uint32_t c = pc(4080 + static_cast<uint32_t>(y * 16 + x));
            want[y * kScreenWidth + x] = c;
            want[y * kScreenWidth + 32 + x] = c;
        }
    check(b, want, "tiles_8bit_colour255");
}

namespace {

// 8-bit tile whose columns hold the values 191, 192, 224 and 255 (four columns each).
void alpha_ramp_tile(Board& b, uint32_t tile) {
    static const uint8_t kValues[4] = {191, 192, 224, 255};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            set_tile8(b, tile, x, y, kValues[x / 4]);
}

// White over 0x204060 by the ramp's per-pixel alphas 255, 255, 125 and 0.
void paint_ramp(std::vector<uint32_t>& want, int x0, int y0, int y1) {
    fill_rect(want, x0, y0, x0 + 8, y1, 0xFFFFFF);
    // 255 * 125 + {0x20, 0x40, 0x60} * 131 >> 8 = 0x8C, 0x9D, 0xAD.
    fill_rect(want, x0 + 8, y0, x0 + 12, y1, 0x8C9DAD);
}

} // namespace

// Alpha levels and per-pixel alpha on block layers and sprites; an invisible sprite (alpha 0)
// still takes the depth, hiding an earlier record drawn in a later pass.
TEST(VideoGolden, AlphaAndPerPixelAlpha) {
    VideoBoard vb = make_video_board();
    Board& b = *vb;
    solid_background(b, 2, 0x204060);
    fill_tile4(b, 4, 1); // not tile 1: 8-bit tile 0 (bytes 0-255) stays blank
    alpha_ramp_tile(b, 8);
    set_colour(b, 1, 0xFF8000);
    set_colour(b, 33, 0x00FF00);
    set_colour(b, 49, 0xFF00FF);
    set_colour(b, 65, 0x123456);
    for (uint32_t v : {191u, 192u, 224u, 255u})
        set_colour(b, 16 + v, 0xFFFFFF);
    enable_layer(b, 0, 1, false);
    enable_layer(b, 1, 1, false, true);
    set_block_words(b, 0, 1, 0, 0, layer_control(10, 0, 32)); // A = 125
    set_block_words(b, 1, 1, 0, 0, layer_control(11, 0, 0, true));
    set_map(b, 10, 0, 0, 4, 0);
    set_map(b, 11, 0, 2, 8, 1);
    // Alpha settings: 0 opaque, 1 level 16 (A = 190), 2 per pixel, 3 level 63 with bit 6 set,
    // 4 level 63, 5 per pixel with other bits set.
    b.vregs[0] = 0x0010807F;
    b.vregs[1] = 0x3FC00000;
    b.vregs[2] = 0x0560000F; // groups 0, 1, 2 in passes 0, 5, 6
    set_zoom(b, 0, 1024);
    const SpriteDesc sprites[6] = {
        {.x = 64, .y = 0, .tile = 4, .colour = 2, .alpha = 1},
        {.x = 136, .y = 0, .tile = 4, .colour = 4, .group = 2},
        {.x = 128, .y = 0, .tile = 4, .colour = 3, .group = 1, .alpha = 4},
        {.x = 96, .y = 0, .tile = 8, .colour = 1, .bpp8 = true, .alpha = 2},
        {.x = 160, .y = 0, .tile = 4, .colour = 2, .alpha = 3},
        {.x = 192, .y = 0, .tile = 8, .colour = 1, .bpp8 = true, .alpha = 5},
    };
    for (int k = 0; k < 6; ++k) {
        set_sprite(b, k, sprites[k]);
        set_list_entry(b, k, k, k == 5);
    }
    render(b);

    std::vector<uint32_t> want = solid_picture(0x204060);
    // 0xFF8000 at A = 125 over 0x204060: (255 * 125 + 0x20 * 131) >> 8 = 0x8C,
    // (0x80 * 125 + 0x40 * 131) >> 8 = 0x5F, (0x60 * 131) >> 8 = 0x31.
    fill_rect(want, 0, 0, 16, 16, 0x8C5F31);
    paint_ramp(want, 32, 0, 16);
    // 0x00FF00 at A = 190: (0x20 * 66) >> 8 = 0x08, (255 * 190 + 0x40 * 66) >> 8 = 0xCD,
    // (0x60 * 66) >> 8 = 0x18.
    fill_rect(want, 64, 0, 80, 16, 0x08CD18);
    paint_ramp(want, 96, 0, 16);
    fill_rect(want, 144, 0, 152, 16, 0x123456); // the part of record 1 outside record 2
    paint_ramp(want, 192, 0, 16);
    check(b, want, "alpha");
}

// Line-mode alpha and the strip's alpha byte: a strip decoded for a line without per-pixel
// alpha carries 255, which a later per-pixel line reusing it takes; a strip decoded for a
// per-pixel line carries each value's alpha, and a later line with a plain alpha ignores it.
// A line using another bank decodes the strip again.
TEST(VideoGolden, LineModeAlphaAndStripReuse) {
    VideoBoard vb = make_video_board();
    Board& b = *vb;
    solid_background(b, 2, 0x204060);
    alpha_ramp_tile(b, 8);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            set_tile8(b, 9, x, y, 200);
    for (uint32_t v : {191u, 192u, 200u, 224u, 255u})
        set_colour(b, 16 + v, 0xFFFFFF);
    set_map(b, 14, 2, 0, 8, 1);
    set_map(b, 14, 3, 0, 8, 1);
    set_map(b, 15, 3, 0, 9, 1);
    enable_layer(b, 2, 4, true, true);
    b.vregs[2] = 0xF;
    set_line_words(b, 4, 40, 0, 8, layer_control(14, 0));            // decodes strip 2
    set_line_words(b, 4, 41, 0, 8, layer_control(14, 0, 0, true));   // reuses it: opaque
    set_line_words(b, 4, 60, 0, 12, layer_control(14, 0, 0, true));  // decodes strip 3
    set_line_words(b, 4, 61, 0, 12, layer_control(14, 0, 32));       // reuses it, A = 125
    set_line_words(b, 4, 62, 0, 12, layer_control(15, 0, 0, true));  // bank 15: decodes
    set_line_words(b, 4, 63, 0, 12, layer_control(14, 0, 0, true));  // bank 14 again
    set_line_words(b, 4, 70, 0, 22, layer_control(14, 0, 63));       // alpha 0: skipped
    set_line_words(b, 4, 71, 0, 19, layer_control(14, 0, 63, true)); // per pixel instead
    render(b);

    std::vector<uint32_t> want = solid_picture(0x204060);
    fill_rect(want, 0, 40, 16, 42, 0xFFFFFF);
    paint_ramp(want, 0, 60, 61);
    fill_rect(want, 0, 61, 16, 62, 0x8C9DAD);
    // Value 200: alpha 4 * 55 + 3 = 223; (255 * 223 + {0x20, 0x40, 0x60} * 33) >> 8.
    fill_rect(want, 0, 62, 16, 63, 0xE2E6EA);
    paint_ramp(want, 0, 63, 64);
    paint_ramp(want, 0, 71, 72);
    check(b, want, "line_alpha");
}

// Zoomed sprites: zoom 2048 halves a 2 x 2-tile sprite by taking every second pixel, zoom 512
// doubles a tile, flips run the accumulator backwards, a sprite left of the screen edge is
// entered part way, and a zoom factor of 0 hides the sprite.
TEST(VideoGolden, ZoomedSprites) {
    VideoBoard vb = make_video_board();
    Board& b = *vb;
    solid_background(b, 2, 0x000000);
    // Tiles 30-33: value j + 1 on even columns of even rows, 15 elsewhere.
    for (uint32_t j = 0; j < 4; ++j)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                set_tile4(b, 30 + j, x, y,
                          (x % 2 == 0 && y % 2 == 0) ? static_cast<uint8_t>(j + 1) : 15);
    // 8-bit tile 40: value 1 + x + 16 * (y / 2).
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            set_tile8(b, 40, x, y, static_cast<uint8_t>(1 + x + 16 * (y / 2)));
    set_colours(b, 16, 160);
    set_zoom(b, 1, 2048);
    set_zoom(b, 2, 512);
    set_zoom(b, 3, 1024);
    set_zoom(b, 5, 0);
    b.vregs[2] = 0xF;
    const SpriteDesc sprites[6] = {
        {.x = 10,
         .y = 10,
         .width = 2,
         .height = 2,
         .tile = 30,
         .colour = 1,
         .zoom_x = 1,
         .zoom_y = 1},
        {.x = 40, .y = 10, .tile = 40, .colour = 2, .bpp8 = true, .zoom_x = 2, .zoom_y = 2},
        {.x = 80,
         .y = 10,
         .width = 2,
         .height = 2,
         .tile = 30,
         .colour = 1,
         .flip_x = true,
         .zoom_x = 1,
         .zoom_y = 1},
        {.x = -10, .y = 50, .tile = 40, .colour = 2, .bpp8 = true, .zoom_x = 2, .zoom_y = 2},
        {.x = 120, .y = 10, .tile = 40, .colour = 2, .bpp8 = true, .zoom_x = 5, .zoom_y = 3},
        {.x = 140,
         .y = 10,
         .width = 2,
         .height = 2,
         .tile = 30,
         .colour = 1,
         .flip_y = true,
         .zoom_x = 1,
         .zoom_y = 1},
    };
    for (int k = 0; k < 6; ++k) {
        set_sprite(b, k, sprites[k]);
        set_list_entry(b, k, k, k == 5);
    }
    render(b);

    std::vector<uint32_t> want = solid_picture(0);
    auto put = [&](int x, int y, uint32_t entry) {
        if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight)
            want[y * kScreenWidth + x] = pc(entry);
    };
    // Halved: destination (i, r) samples (2i, 2r), always an even column of an even row, so
    // four 8 x 8 quarters of values 1-4.
    auto quarter = [](int sx, int sy) { return 16u + 1 + (sy / 16) * 2 + sx / 16; };
    for (int r = 0; r < 16; ++r)
        for (int i = 0; i < 16; ++i) {
            put(10 + i, 10 + r, quarter(2 * i, 2 * r));
            put(80 + i, 10 + r, quarter(30 - 2 * i, 2 * r));
            put(140 + i, 10 + r, quarter(2 * i, 30 - 2 * r));
        }
    // Doubled: destination (i, r) samples (i / 2, r / 2).
    auto doubled = [](int i, int r) { return 32u + 1 + i / 2 + 16 * (r / 4); };
    for (int r = 0; r < 32; ++r)
        for (int i = 0; i < 32; ++i) {
            put(40 + i, 10 + r, doubled(i, r));
            put(-10 + i, 50 + r, doubled(i, r));
        }
    check(b, want, "sprite_zoom");
}

// The harness itself: a mismatch fails and leaves the actual picture and a difference image
// with the differing pixels in red; a missing golden image fails and leaves the actual one.
TEST(VideoGoldenHarness, MismatchWritesActualAndDifference) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("aw_golden_" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir);
    VideoBoard vb = make_video_board();
    Board& b = *vb;
    video_render_frame(b); // all black
    TestImage golden{kScreenWidth, kScreenHeight, solid_picture(0)};
    golden.pixels[3 * kScreenWidth + 7] = 0x808080;
    ASSERT_TRUE(test_png_write((dir / "g.png").string(), golden));

    EXPECT_FALSE(frame_matches_image(b, (dir / "g.png").string(), dir.string(), "case"));
    TestImage actual, delta;
    std::string error;
    ASSERT_TRUE(test_png_read((dir / "case.actual.png").string(), actual, error)) << error;
    ASSERT_TRUE(test_png_read((dir / "case.diff.png").string(), delta, error)) << error;
    EXPECT_EQ(actual.pixels, solid_picture(0));
    std::vector<uint32_t> want_delta = solid_picture(0);
    want_delta[3 * kScreenWidth + 7] = 0xFF0000;
    EXPECT_EQ(delta.pixels, want_delta);

    golden.pixels[3 * kScreenWidth + 7] = 0;
    ASSERT_TRUE(test_png_write((dir / "g.png").string(), golden));
    EXPECT_TRUE(frame_matches_image(b, (dir / "g.png").string(), dir.string(), "case"));
    EXPECT_FALSE(frame_matches_image(b, (dir / "none.png").string(), dir.string(), "gone"));
    EXPECT_TRUE(std::filesystem::exists(dir / "gone.actual.png"));
    std::filesystem::remove_all(dir);
}
