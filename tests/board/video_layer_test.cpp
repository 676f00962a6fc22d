// Layer, background and blend rules checked on single pixels: which banks are drawn, tables
// that lie past the end of sprite RAM, the frame copy, the palette cache and reset.
#include <gtest/gtest.h>

#include "video_scene.h"

namespace {

uint32_t at(const Board& b, int x, int y) {
    return b.video.frame[y * kScreenWidth + x];
}

// A board with solid 4-bit tile 2 (colour 0x00FF00 at entry 1) over background 0x000080.
VideoBoard layer_board() {
    VideoBoard vb = make_video_board();
    Board& b = *vb;
    set_picture_bank(b, 2);
    for (int y = 0; y < kScreenHeight; ++y)
        set_background(b, y, 0x000080);
    fill_tile4(b, 2, 1);
    set_colour(b, 1, 0x00FF00);
    b.vregs[2] = 0xF;
    return vb;
}

} // namespace

// Only map banks 10 to 31 are drawn, in block mode and in line mode.
TEST(VideoLayer, MapBanksOutsideTenToThirtyOneDrawNothing) {
    const struct {
        uint32_t bank;
        bool drawn;
    } rows[] = {{9, false}, {10, true}, {31, true}, {32, false}, {0, false}, {255, false}};
    for (const auto& r : rows) {
        for (bool line_mode : {false, true}) {
            VideoBoard vb = layer_board();
            Board& b = *vb;
            if (r.bank * 512 < kSpriteRamBytes / 4)
                set_map(b, r.bank, 0, 0, 2, 0);
            enable_layer(b, 0, 1, line_mode);
            if (line_mode)
                set_line_words(b, 1, 0, 0, 0, layer_control(r.bank, 0));
            else
                set_block_words(b, 0, 1, 0, 0, layer_control(r.bank, 0));
            video_render_frame(b);
            EXPECT_EQ(at(b, 0, 0), r.drawn ? 0x00FF00u : 0x000080u)
                << "bank " << r.bank << (line_mode ? " line mode" : " block mode");
        }
    }
}

// Alpha level 63 (A = 0) leaves the picture as it is; the layer's priority must equal a pass
// from 0 to 7; a disabled layer is not drawn whatever its words say.
TEST(VideoLayer, InvisibleAndUndrawnBlockLayers) {
    const struct {
        uint32_t control;
        bool enabled;
        uint32_t want;
    } rows[] = {
        {layer_control(10, 0, 63), true, 0x000080},
        {layer_control(10, 0, 63, true), true, 0x00FF00}, // per-pixel alpha replaces the level
        {layer_control(10, 7), true, 0x00FF00},
        {layer_control(10, 8), true, 0x000080},
        {layer_control(10, 0), false, 0x000080},
    };
    for (const auto& r : rows) {
        VideoBoard vb = layer_board();
        Board& b = *vb;
        set_map(b, 10, 0, 0, 2, 0);
        enable_layer(b, 0, 1, false);
        if (!r.enabled)
            b.vregs[7] &= ~0xF000u;
        set_block_words(b, 0, 1, 0, 0, r.control);
        video_render_frame(b);
        EXPECT_EQ(at(b, 0, 0), r.want) << std::hex << r.control;
    }
}

// Tables past the end of sprite RAM: the background and blend of picture bank 32 read as 0
// (black lines, no blend), a block layer with table bank 32 is not drawn, and line-mode words
// there read as 0.
TEST(VideoLayer, TablesPastTheEndOfSpriteRam) {
    VideoBoard vb = layer_board();
    Board& b = *vb;
    set_picture_bank(b, 32);
    video_render_frame(b);
    EXPECT_EQ(at(b, 0, 0), 0u);
    EXPECT_EQ(at(b, 319, 223), 0u);

    // Picture bank 31: its blend words are the last 256 words; all in range.
    set_picture_bank(b, 31);
    b.vregs[2] = 7; // blend after the last pass
    b.sprite_ram[31 * 512 + 5] = 0x12345600;
    b.sprite_ram[31 * 512 + 256 + 5] = 0x00000080;
    b.sprite_ram[31 * 512 + 256 + 6] = 0xFFFFFF80;
    video_render_frame(b);
    EXPECT_EQ(at(b, 0, 5), 0u);
    EXPECT_EQ(at(b, 0, 6), 0xFFFFFFu);

    for (bool line_mode : {false, true}) {
        VideoBoard vb2 = layer_board();
        Board& b2 = *vb2;
        set_map(b2, 10, 0, 0, 2, 0);
        enable_layer(b2, 0, 32, line_mode);
        video_render_frame(b2);
        EXPECT_EQ(at(b2, 0, 0), 0x000080u);
    }
}

// A tall map of bank 31 runs past the end of sprite RAM: its lower half reads as empty.
TEST(VideoLayer, TallMapAtTheLastBank) {
    for (bool line_mode : {false, true}) {
        VideoBoard vb = layer_board();
        Board& b = *vb;
        set_map(b, 31, 0, 0, 2, 0);
        set_map(b, 31, 12, 0, 2, 0);
        // What lies beyond sprite RAM in the record must not be taken for map entries.
        b.palette_ram[31 * 512 + 31 * 32 - kSpriteRamBytes / 4] = 2;
        enable_layer(b, 0, 1, line_mode, false, true);
        // Scrolled so that screen line 0 shows map line 496 (beyond the end) and line 16 map
        // line 0.
        const uint32_t sy = 16;
        if (line_mode) {
            for (int y = 0; y < kScreenHeight; ++y)
                set_line_words(b, 1, y, 0, sy, layer_control(31, 0));
        } else {
            set_block_words(b, 0, 1, 0, sy, layer_control(31, 0));
        }
        video_render_frame(b);
        EXPECT_EQ(at(b, 0, 0), 0x000080u) << (line_mode ? "line mode" : "block mode");
        EXPECT_EQ(at(b, 0, 16), 0x00FF00u);
        EXPECT_EQ(at(b, 0, 16 + 12 * 16), 0x00FF00u);
    }
}

// The frame holds 0x00RRGGBB (palette cache entries carry 0xFF on top), and a second render
// of the same memories gives the same frame.
TEST(VideoCompose, FrameCopyClearsTopByteAndIsRepeatable) {
    VideoBoard vb = layer_board();
    Board& b = *vb;
    set_map(b, 10, 0, 0, 2, 0);
    enable_layer(b, 0, 1, false);
    enable_layer(b, 1, 3, true);
    set_block_words(b, 0, 1, 0, 0, layer_control(10, 0));
    set_line_words(b, 3, 20, 0, 20, layer_control(10, 0, 0, true));
    video_render_frame(b);
    EXPECT_EQ(at(b, 0, 0), 0x00FF00u);
    EXPECT_EQ(at(b, 0, 20), 0x00FF00u);
    std::vector<uint32_t> first(b.video.frame, b.video.frame + kScreenWidth * kScreenHeight);
    video_render_frame(b);
    EXPECT_TRUE(frame_equals(b, first));
}

TEST(VideoPalette, CacheEntriesAndRebuild) {
    VideoBoard vb = make_video_board();
    Board& b = *vb;
    EXPECT_EQ(b.palette_cache[0], 0xFF000000u); // zero palette: opaque black
    EXPECT_EQ(b.palette_cache[kPaletteWords - 1], 0xFF000000u);
    b.palette_ram[4335] = 0x123456FF;
    video_palette_refresh(b, 4335);
    EXPECT_EQ(b.palette_cache[4335], 0xFF123456u);
    video_palette_refresh(b, kPaletteWords); // out of range: ignored
    b.palette_ram[7] = 0xABCDEF01;
    EXPECT_EQ(b.palette_cache[7], 0xFF000000u);
    video_palette_rebuild(b);
    EXPECT_EQ(b.palette_cache[7], 0xFFABCDEFu);
}

TEST(VideoCompose, ResetClearsTheWorkState) {
    VideoBoard vb = layer_board();
    Board& b = *vb;
    set_map(b, 10, 0, 0, 2, 0);
    enable_layer(b, 0, 1, true);
    set_line_words(b, 1, 0, 0, 0, layer_control(10, 0));
    set_sprite(b, 0, {.tile = 2});
    set_list_entry(b, 0, 0, true);
    set_zoom(b, 0, 512);
    video_latch_sprites(b);
    video_render_frame(b);
    ASSERT_NE(at(b, 0, 0), 0u);
    video_reset(b);
    EXPECT_EQ(b.video.sprite_count, 0);
    for (uint32_t p : b.video.frame)
        ASSERT_EQ(p, 0u);
    for (uint8_t v : b.video.scratch)
        ASSERT_EQ(v, 0u);
    for (uint32_t p : b.video.line_bitmap)
        ASSERT_EQ(p, 0u);
    for (uint32_t p : b.video.colour)
        ASSERT_EQ(p, 0u);
}

// Line zoom: pixel j shows column (floor(j * v / 1024) - X) mod 512 with the truncated
// reciprocal v = floor(65536 / (64 + z)); the scroll applies after the zoom. Each map column
// c is told apart by its colour (c / 16) and value (c mod 16 + 1) of an 8-bit tile.
TEST(VideoLayer, LineZoomColumns) {
    const struct {
        uint32_t z, sx;
        int j, column;
    } rows[] = {
        {1, 0, 64, 63}, // v = 1008
        {1, 0, 65, 63}, // 65 * 1008 / 1024 = 63.98 (65 * 64 / 65 would give 64)
        {1, 0, 66, 64},     {1, 10, 5, 506}, // 4 - 10 (scrolling first would give 507)
        {100, 7, 319, 117},                  // v = 399: 124 - 7
        {255, 0, 319, 63},                   // v = 205: 63.86
        {0, 1, 0, 511},                      // no zoom
    };
    for (const auto& r : rows) {
        VideoBoard vb = layer_board();
        Board& b = *vb;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                set_tile8(b, 5, x, y, static_cast<uint8_t>(1 + x));
        for (int c = 0; c < 32; ++c)
            set_map(b, 12, 0, c, 5, static_cast<uint32_t>(c));
        const int want_entry = (r.column / 16) * 16 + r.column % 16 + 1;
        set_colour(b, static_cast<uint32_t>(want_entry), 0xFFFFFF);
        enable_layer(b, 0, 3, true, true);
        set_line_words(b, 3, 0, r.sx, 0, layer_control(12, 0, 0, false, r.z));
        video_render_frame(b);
        EXPECT_EQ(at(b, r.j, 0), 0xFFFFFFu) << "z " << r.z << " X " << r.sx << " pixel " << r.j;
    }
}
