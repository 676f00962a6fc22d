// The video scene cartridge: its SH-2 program sets up a scene through the bus (palette,
// tilemaps, line tables, sprites and list, zoom table, video registers) from tile graphics in
// graphics pair 1; the test runs it on the core, checks the memories it wrote and pixels
// derived by hand, and compares the frame with its golden image.
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

#include "board/bus.h"
#include "board/sh2_cpu.h"
#include "video_scene.h"

namespace {

// The cart's program image and tile graphics as the build leaves them beside its zip.
const std::string kProgram = std::string(AW_CARTS_DIR) + "/video_scene.dir/video_scene.bin";
const std::string kTiles = std::string(AW_CARTS_DIR) + "/video_scene/video_scene_tiles.bin";

bool read_all(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

constexpr uint32_t kMarker = 0x80000 / 4; // work RAM word the cart sets when the scene is up
constexpr uint32_t kSceneReady = 0x5CE9E001;

} // namespace

TEST(VideoCart, SceneSetUpThroughTheBus) {
    std::vector<uint8_t> program, tiles;
    if (!read_all(kProgram, program) || !read_all(kTiles, tiles))
        GTEST_SKIP() << "video_scene cartridge not built (SH toolchain missing)";
    ASSERT_LE(program.size(), kProgramBytes);
    ASSERT_GE(tiles.size(), 4u);

    VideoBoard vb = make_video_board();
    Board& b = *vb;
    std::vector<uint32_t> rom(kProgramBufferBytes / 4, 0);
    for (size_t i = 0; i < program.size(); i += 4) {
        uint32_t w = 0;
        for (size_t j = 0; j < 4; ++j)
            w = w << 8 | (i + j < program.size() ? program[i + j] : 0);
        rom[i / 4] = w;
    }
    b.program = rom.data();
    std::copy(tiles.begin(), tiles.end(), b.graphics + 0x400000);
    b.cpu.onchip_level = -1;
    bus_set_board(&b);
    sh2_reset(b.cpu);
    for (int slice = 0; slice < 200 && b.work_ram[kMarker] != kSceneReady; ++slice)
        ASSERT_EQ(sh2_run(b.cpu, b.cpu.cycles + 100000), 0) << "program stopped";
    bus_set_board(nullptr);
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

    auto at = [&](int x, int y) { return b.video.frame[y * kScreenWidth + x]; };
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
    b.program = nullptr;
}
