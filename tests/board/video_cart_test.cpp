// The video cartridges on the SH-2 core. video_scene sets up a scene through the bus (palette,
// tilemaps, line tables, sprites and list, zoom table, video registers) from tile graphics in
// graphics pair 1, loaded from the cart's ROM-set zip: the test checks the memories it wrote,
// pixels derived by hand and the frame's golden image. video_motion moves a layer and sprites from
// its vertical-blank interrupt: the test drives frames as the frame driver does (run, render, raise
// line 4, latch) and checks that the layer moves at once and the sprites a frame later.
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "board/bus.h"
#include "board/sh2_cpu.h"
#include "romset/romset.h"
#include "video_scene.h"

namespace {

constexpr uint32_t kMarker = 0x80000 / 4; // work RAM word the carts report through

// A board running a video cart loaded from its ROM-set zip, the processor reset as at
// power-on.
struct CartBoard {
    Board* board = static_cast<Board*>(std::calloc(1, sizeof(Board)));
    Board& b = *board;

    bool load(const char* cart) {
        const std::string zip = std::string(AW_CARTS_DIR) + "/" + cart + ".zip";
        if (!std::ifstream(zip))
            return false;
        EXPECT_EQ(romset_load(b, zip.c_str()), 1) << b.message;
        // The power-on state the program relies on: no on-chip request, lines 4 and 12 held
        // until acknowledged, the palette cache and the video work state fresh.
        b.cpu.onchip_level = -1;
        b.cpu.held_lines = 0x1010;
        video_palette_rebuild(b);
        video_reset(b);
        bus_set_board(&b);
        sh2_reset(b.cpu);
        return b.program != nullptr;
    }
    ~CartBoard() {
        if (bus_board() == &b)
            bus_set_board(nullptr);
        romset_free(b);
        std::free(board);
    }
    uint32_t at(int x, int y) const { return b.video.frame[y * kScreenWidth + x]; }
};

} // namespace

TEST(VideoCart, SceneSetUpThroughTheBus) {
    CartBoard cart;
    if (!cart.load("video_scene"))
        GTEST_SKIP() << "video_scene cartridge not built (SH toolchain missing)";
    Board& b = cart.b;
    constexpr uint32_t kSceneReady = 0x5CE9E001;
    for (int slice = 0; slice < 200 && b.work_ram[kMarker] != kSceneReady; ++slice)
        ASSERT_EQ(sh2_run(b.cpu, b.cpu.cycles + 100000), 0) << "program stopped";
    ASSERT_EQ(b.work_ram[kMarker], kSceneReady);

    // Memories as the program wrote them: byte writes to VR6, halfword list entries, palette
    // words with their cache entries, the graphics window at bank 0x20 (graphics 0x400000,
    // tile 0 of the pair: solid value 1, read as bytes 0-3 little end first).
    EXPECT_EQ(b.work_ram[kMarker + 1], 0x11111111u);
    EXPECT_EQ(b.vregs[6], 0x01830100u);
    EXPECT_EQ(b.vregs[7], 0x02008C80u);
    EXPECT_EQ(b.sprite_ram[0xE00], 0x00000001u);
    EXPECT_EQ(b.sprite_ram[0xE06], 0x400C0000u);
    EXPECT_EQ(b.palette_ram[767], 0xFF008000u);
    EXPECT_EQ(b.palette_cache[767], 0xFFFF0080u);
    EXPECT_EQ(b.zoom_ram[1], (512u << 16) | 768u);

    video_latch_sprites(b);
    EXPECT_EQ(b.video.sprite_count, 13);
    video_render_frame(b);

    auto at = [&](int x, int y) { return cart.at(x, y); };
    // Lines 0-3 are filled white by the blend after pass 3; nothing later reaches them.
    for (int x = 0; x < kScreenWidth; x += 29)
        EXPECT_EQ(at(x, 2), 0xFFFFFFu) << x;
    // (0, 5): layer 0 shows map pixel (509, 0), stripes tile column 13: value 7 of colour 0,
    // (119, 0, 136); the line layer's column 497 belongs to an empty tile.
    EXPECT_EQ(at(0, 5), 0x770088u);
    // (15, 5): layer 0's solid tile (value 1: (17, 0, 238)) under the line layer's ramp tile,
    // pixel (0, 3), value 198 (198, 57, 128) with per-pixel alpha 4 * 57 + 3 = 231.
    EXPECT_EQ(at(15, 5), 0xB4338Au);

    EXPECT_TRUE(frame_matches_golden(b, "cart_video_scene"));
}

TEST(VideoCart, VerticalBlankDrivenMotion) {
    CartBoard cart;
    if (!cart.load("video_motion"))
        GTEST_SKIP() << "video_motion cartridge not built (SH toolchain missing)";
    Board& b = cart.b;
    // Colour C value 1 is (16 C, 255 - 16 C, 0x40): the marker tile has colour 6, sprite s
    // colour 5 + s.
    auto colour = [](uint32_t c) { return (16 * c) << 16 | (255 - 16 * c) << 8 | 0x40; };
    uint64_t end = 0;
    for (uint32_t frame = 0; frame < 12; ++frame) {
        end += 477272;
        ASSERT_EQ(sh2_run(b.cpu, end), 0) << "program stopped";
        // The frame's end, as the frame driver does it.
        video_render_frame(b);
        sh2_set_irq_line(b.cpu, 4, true);
        video_latch_sprites(b);

        ASSERT_EQ(b.work_ram[kMarker], frame) << "vertical blanks seen";
        // The layer reads its scroll at the render: the marker tile at (3n, 2n).
        const int mx = static_cast<int>(3 * frame), my = static_cast<int>(2 * frame);
        EXPECT_EQ(cart.at(mx, my), colour(6)) << frame;
        EXPECT_EQ(cart.at(mx + 15, my + 15), colour(6)) << frame;
        EXPECT_EQ(cart.at(mx + 16, my), 0x101010u) << frame;
        // The sprites drawn are the list latched a frame earlier; none in the first frame.
        for (uint32_t s = 0; s < 8; ++s) {
            const int y = static_cast<int>(150 - 8 * s);
            if (frame == 0) {
                EXPECT_EQ(cart.at(static_cast<int>(40 * s), y), 0x101010u);
                continue;
            }
            const int x = static_cast<int>((4 * (frame - 1) + 40 * s) % 320);
            EXPECT_EQ(cart.at(x, y), colour(5 + s)) << frame << " sprite " << s;
            if (x > 0) {
                EXPECT_EQ(cart.at(x - 1, y + 4), 0x101010u) << frame << " sprite " << s;
            }
        }
    }
    EXPECT_EQ(b.video.sprite_count, 8);
}
