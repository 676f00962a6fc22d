// Sprite list latch and record decoding, and the sprite drawing rules best checked pixel by
// pixel: zoomed sizes, hidden sprites and the depth rule of record 0.
#include <gtest/gtest.h>

#include "video_scene.h"

namespace {

uint32_t at(const Board& b, int x, int y) {
    return b.video.frame[y * kScreenWidth + x];
}

// A board whose per-line table (black background, no blend) lies away from the sprite words.
VideoBoard sprite_board() {
    VideoBoard vb = make_video_board();
    set_picture_bank(*vb, 2);
    return vb;
}

} // namespace

TEST(VideoLatch, EndBitAndListLength) {
    VideoBoard vb = sprite_board();
    Board& b = *vb;
    // First entry carries the end bit: exactly one record.
    set_list_entry(b, 0, 7, true);
    set_list_entry(b, 1, 8, true);
    video_latch_sprites(b);
    EXPECT_EQ(b.video.sprite_count, 1);

    // The end bit on an odd entry (lower half of its word) ends the list after it.
    set_list_entry(b, 0, 7, false);
    set_list_entry(b, 1, 8, false);
    set_list_entry(b, 2, 9, false);
    set_list_entry(b, 3, 10, true);
    set_sprite(b, 10, {.x = 33});
    video_latch_sprites(b);
    ASSERT_EQ(b.video.sprite_count, 4);
    EXPECT_EQ(b.video.sprites[3].x, 33);

    // No end bit anywhere: 1024 records.
    for (int k = 0; k < kMaxSprites; ++k)
        set_list_entry(b, k, static_cast<uint32_t>(k), false);
    video_latch_sprites(b);
    EXPECT_EQ(b.video.sprite_count, kMaxSprites);

    video_reset(b);
    EXPECT_EQ(b.video.sprite_count, 0);
}

TEST(VideoLatch, DecodesEveryField) {
    VideoBoard vb = sprite_board();
    Board& b = *vb;
    // Sprite 1023 (the last): X = -512, Y = 511, every flag and field away from zero.
    b.sprite_ram[4 * 1023] = 0xFC00FE00 | (511u << 16) | 0x200; // bits above 25 and 9 ignored
    b.sprite_ram[4 * 1023 + 1] = 0xB5C3ABCD;
    b.sprite_ram[4 * 1023 + 2] = 0x9AD7FFFF;
    b.sprite_ram[4 * 1023 + 3] = 0xFFFFFFFF;            // not read
    set_list_entry(b, 0, 1023 | 0x8000 | 0x0C00, true); // bits 10-13 and 15 are not the number
    video_latch_sprites(b);
    ASSERT_EQ(b.video.sprite_count, 1);
    const VideoSprite& s = b.video.sprites[0];
    EXPECT_EQ(s.x, -512);
    EXPECT_EQ(s.y, 511);
    EXPECT_EQ(s.flip_y, 1);       // bit 31
    EXPECT_EQ(s.latched_bits, 3); // bits 28-29 of 0xB5...: 0b11
    EXPECT_EQ(s.height, 6);       // 0x5 + 1
    EXPECT_EQ(s.zoom_y, 0xC3);
    EXPECT_EQ(s.flip_x, 1); // bit 15 of 0xABCD
    EXPECT_EQ(s.group, 2);  // bits 12-13 of 0xABCD
    EXPECT_EQ(s.width, 12); // 0xB + 1
    EXPECT_EQ(s.zoom_x, 0xCD);
    EXPECT_EQ(s.colour, 0x9A);
    EXPECT_EQ(s.bpp8, 1);
    EXPECT_EQ(s.alpha, 5); // bits 20-22 of 0xD7: 0b101
    EXPECT_EQ(s.tile, 0x7FFFFu);
}

TEST(VideoLatch, RenderDrawsThePreviouslyLatchedList) {
    VideoBoard vb = sprite_board();
    Board& b = *vb;
    fill_tile4(b, 2, 1);
    set_colour(b, 1, 0xABCDEF);
    set_zoom(b, 0, 1024);
    b.vregs[2] = 0xF;
    set_sprite(b, 0, {.x = 5, .y = 5, .tile = 2});
    set_list_entry(b, 0, 0, true);
    video_render_frame(b); // nothing latched yet: after reset no sprite is drawn
    EXPECT_EQ(at(b, 5, 5), 0u);
    video_latch_sprites(b);
    set_sprite(b, 0, {.x = 50, .y = 5, .tile = 2}); // moved after the latch
    video_render_frame(b);
    EXPECT_EQ(at(b, 5, 5), 0xABCDEFu);
    EXPECT_EQ(at(b, 50, 5), 0u);
}

// Destination sizes of zoomed sprites: (tiles * 2^24 / z + 512) >> 10, skipped when 0.
TEST(VideoSprite, ZoomedSizes) {
    struct Row {
        int tiles;
        uint16_t zoom;
        int size; // pixels drawn on the axis
    };
    const Row rows[] = {
        {1, 1024, 16}, {2, 2048, 16}, {1, 512, 32},  {1, 1000, 16}, {1, 980, 17},
        {1, 700, 23},  {3, 1536, 32}, {1, 32767, 1}, {1, 43690, 0}, {16, 4096, 64},
    };
    for (const Row& r : rows) {
        VideoBoard vb = sprite_board();
        Board& b = *vb;
        for (int t = 0; t < r.tiles; ++t)
            fill_tile4(b, 2 + static_cast<uint32_t>(t), 1);
        set_colour(b, 1, 0xFFFFFF);
        set_zoom(b, 0, 1024);
        set_zoom(b, 1, r.zoom);
        b.vregs[2] = 0xF;
        // Zoomed horizontally only; one tile high.
        set_sprite(b, 0, {.x = 0, .y = 0, .width = r.tiles, .tile = 2, .zoom_x = 1});
        set_list_entry(b, 0, 0, true);
        video_latch_sprites(b);
        video_render_frame(b);
        int width = 0;
        while (width < kScreenWidth && at(b, width, 0) == 0xFFFFFFu)
            ++width;
        EXPECT_EQ(width, r.size) << r.tiles << " tiles at zoom " << r.zoom;
        EXPECT_EQ(at(b, 0, 15), r.size ? 0xFFFFFFu : 0u);
        EXPECT_EQ(at(b, 0, 16), 0u);
    }
}

TEST(VideoSprite, ZeroZoomFactorHides) {
    VideoBoard vb = sprite_board();
    Board& b = *vb;
    fill_tile4(b, 2, 1);
    set_colour(b, 1, 0xFFFFFF);
    set_zoom(b, 0, 1024);
    set_zoom(b, 1, 0);
    b.vregs[2] = 0xF;
    set_sprite(b, 0, {.x = 0, .y = 0, .tile = 2, .zoom_x = 1, .zoom_y = 0});
    set_sprite(b, 1, {.x = 20, .y = 0, .tile = 2, .zoom_x = 0, .zoom_y = 1});
    set_sprite(b, 2, {.x = 40, .y = 0, .tile = 2});
    for (int k = 0; k < 3; ++k)
        set_list_entry(b, k, static_cast<uint32_t>(k), k == 2);
    video_latch_sprites(b);
    video_render_frame(b);
    EXPECT_EQ(at(b, 0, 0), 0u);
    EXPECT_EQ(at(b, 20, 0), 0u);
    EXPECT_EQ(at(b, 40, 0), 0xFFFFFFu);
}

// Sprites do not wrap: a sprite hanging over the right or bottom edge is cut there, and one
// at X = -512 (10-bit signed) stays off screen.
TEST(VideoSprite, NoWrapAtScreenEdges) {
    VideoBoard vb = sprite_board();
    Board& b = *vb;
    for (uint32_t t = 2; t < 2 + 16 * 16; ++t)
        fill_tile4(b, t, 1);
    set_colour(b, 1, 0xFFFFFF);
    set_zoom(b, 0, 1024);
    set_zoom(b, 1, 512);
    b.vregs[2] = 0xF;
    set_sprite(b, 0, {.x = 300, .y = 200, .width = 16, .height = 16, .tile = 2});
    set_sprite(b, 1, {.x = -512, .y = -512, .width = 16, .height = 16, .tile = 2});
    set_sprite(b, 2,
               {.x = 310, .y = 100, .width = 4, .height = 1, .tile = 2, .zoom_x = 1, .zoom_y = 1});
    for (int k = 0; k < 3; ++k)
        set_list_entry(b, k, static_cast<uint32_t>(k), k == 2);
    video_latch_sprites(b);
    video_render_frame(b);
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            const bool in0 = x >= 300 && y >= 200;
            const bool in2 = x >= 310 && y >= 100 && y < 132;
            ASSERT_EQ(at(b, x, y), (in0 || in2) ? 0xFFFFFFu : 0u) << x << "," << y;
        }
}

// Records as a restored state might hold them: sizes and positions the latch never makes are
// not drawn (and do not reach past the buffers); a sound record next to them still is.
TEST(VideoSprite, RecordsOutsideTheLatchRangesAreNotDrawn) {
    VideoBoard vb = sprite_board();
    Board& b = *vb;
    fill_tile4(b, 2, 1);
    set_colour(b, 1, 0xFFFFFF);
    set_zoom(b, 0, 1024);
    b.vregs[2] = 0xF;
    VideoSprite good{};
    good.x = 100;
    good.y = 100;
    good.width = good.height = 1;
    good.tile = 2;
    const VideoSprite bad[] = {
        [&] {
            VideoSprite s = good;
            s.width = 0;
            return s;
        }(),
        [&] {
            VideoSprite s = good;
            s.height = 17;
            return s;
        }(),
        [&] {
            VideoSprite s = good;
            s.x = 0x7FFFFFF0;
            return s;
        }(),
        [&] {
            VideoSprite s = good;
            s.y = -600;
            return s;
        }(),
    };
    b.video.sprite_count = 5;
    for (int k = 0; k < 4; ++k)
        b.video.sprites[k] = bad[k];
    b.video.sprites[4] = good;
    b.video.sprites[4].colour = 0x100; // colours beyond 8 bits wrap
    video_render_frame(b);
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            const bool in = x >= 100 && x < 116 && y >= 100 && y < 116;
            ASSERT_EQ(at(b, x, y), in ? 0xFFFFFFu : 0u) << x << "," << y;
        }
}

// The scratch is part of the saved state: it holds the last zoomed sprite that reached the
// drawing, assembled even when that sprite is entirely off screen or zoomed to nothing.
TEST(VideoSprite, ScratchHoldsTheLastZoomedSpriteEvenOffScreen) {
    const struct {
        int x, y;
        uint16_t zoom;
    } rows[] = {
        {-512, 0, 2048},  // 8 x 8 pixels, all left of the screen
        {100, 300, 2048}, // below the screen
        {100, 100, 43690} // destination width and height 0
    };
    for (const auto& r : rows) {
        VideoBoard vb = sprite_board();
        Board& b = *vb;
        fill_tile4(b, 2, 1);
        fill_tile4(b, 3, 7);
        set_colour(b, 1, 0xFFFFFF);
        set_zoom(b, 1, 2048);
        set_zoom(b, 2, r.zoom);
        b.vregs[2] = 0xF;
        // Record 0 is on screen; record 1, drawn after it, is not.
        set_sprite(b, 0, {.x = 0, .y = 0, .tile = 2, .zoom_x = 1, .zoom_y = 1});
        set_sprite(b, 1, {.x = r.x, .y = r.y, .tile = 3, .zoom_x = 2, .zoom_y = 2});
        set_list_entry(b, 0, 0, false);
        set_list_entry(b, 1, 1, true);
        video_latch_sprites(b);
        video_render_frame(b);
        EXPECT_EQ(at(b, 0, 0), 0xFFFFFFu);
        EXPECT_EQ(b.video.scratch[0], 7) << r.x << "," << r.y << " zoom " << r.zoom;
        EXPECT_EQ(b.video.scratch[15 * kSpriteScratchSize + 15], 7);
    }
}
