// Save, run, load, run again through the adapter's operations with the board test cartridge.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "adapter/adapter_state.h"
#include "adapter/ashnwing_ops.h"
#include "board/board.h"

namespace {

// What one run leaves behind for comparison. Hashes stand in for the full pictures, since each
// picture is 320 x 224 words, about 280 KB, and a run covers a hundred of them.
struct Recording {
    std::vector<uint32_t> frame;      // the last frame
    std::vector<uint64_t> frame_hash; // every frame, hashed
    std::vector<int16_t> audio;
    std::vector<uint32_t> ram;
};

// An FNV-1a style hash that takes a whole pixel per step instead of a byte. It depends on pixel
// order, so a shifted picture gives a different value.
uint64_t hash_pixels(const std::vector<uint32_t>& px) {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t p : px)
        h = (h ^ p) * 1099511628211ull;
    return h;
}

// Runs n frames and collects their output. The inputs depend only on i, which restarts at 0 in
// each call, so two calls with the same n feed the program the same inputs; the save and load
// comparisons rest on that.
Recording run_frames(int n) {
    Recording r;
    std::vector<int16_t> audio(2 * 1024 + 16);
    std::vector<uint32_t> px(320 * 224);
    char err[300];
    for (int i = 0; i < n; ++i) {
        int frames = 0;
        // Inputs change over the run so that the ports are part of what must match.
        aw_set_inputs(i % 7 == 0 ? 0x10 : 0);
        EXPECT_EQ(aw_run_frame(audio.data(), &frames, err, sizeof err), 0) << err;
        // The frame count is in stereo pairs, so 2 * frames samples are valid; what lies beyond
        // them in the reused buffer is left over from earlier frames.
        r.audio.insert(r.audio.end(), audio.begin(), audio.begin() + 2 * frames);
        aw_get_frame_xrgb8888(px.data());
        r.frame_hash.push_back(hash_pixels(px));
    }
    r.frame = px;
    const Board& b = *adapter_state().board;
    r.ram.assign(b.work_ram, b.work_ram + kWorkRamBytes / 4);
    return r;
}

// The board test cartridge loaded through the adapter's own load_rom.
struct CartAdapter : ::testing::Test {
    void SetUp() override {
        // A board left by an earlier test would carry its state into this one.
        ASSERT_EQ(adapter_state().board, nullptr);
        std::string path = std::string(AW_CARTS_DIR) + "/board_test.zip";
        char err[512] = "";
        ASSERT_EQ(aw_load_rom(path.c_str(), err, sizeof err), 1) << err;
    }
    void TearDown() override {
        adapter_shutdown();
        // The DIP word is put back by hand so that a setting made in one test does not reach the
        // next load.
        adapter_state().dip_word = 0x0001;
    }
    // Reads work RAM by its bus address: the low 20 bits are the byte offset, so 0x06001030 gives
    // 0x1030 / 4 = word 0x40C.
    static uint32_t ram(uint32_t address) {
        return adapter_state().board->work_ram[(address & 0xFFFFF) / 4];
    }
};

// The state is taken after five frames, so both 100-frame runs start from a program already in
// progress. Whatever the state failed to restore would make the second run drift from the first.
TEST_F(CartAdapter, SaveRunLoadRunGivesTheSameFrameAudioAndRam) {
    run_frames(5);
    size_t size = 0;
    void* state = aw_save_state(&size);
    ASSERT_NE(state, nullptr);
    Recording first = run_frames(100);
    char err[300] = "";
    ASSERT_EQ(aw_load_state(state, size, err, sizeof err), 1) << err;
    EXPECT_EQ(aw_nvram_dirty(), 1);
    Recording second = run_frames(100);
    // The caller owns the saved state and releases it with free. The comparisons below need only
    // the recordings.
    std::free(state);
    EXPECT_EQ(first.audio.size(), second.audio.size());
    EXPECT_TRUE(first.audio == second.audio);
    EXPECT_TRUE(first.frame == second.frame);
    EXPECT_TRUE(first.ram == second.ram);
    EXPECT_NE(first.ram[0x1004 / 4], 0u) << "the program ran";
    // Two silent runs would also compare equal, so more than half of the samples must be non-zero.
    size_t loud = 0;
    for (int16_t v : first.audio)
        loud += v != 0;
    EXPECT_GT(loud, first.audio.size() / 2) << "the cartridge's note sounds";
}

TEST(CartAdapterMotion, MovingPictureIsTheSameAfterTheLoad) {
    // Layers and sprites move every frame, so the frame buffer after 100 frames depends on the
    // restored video memories, the latched sprite list and the frame counter.
    ASSERT_EQ(adapter_state().board, nullptr);
    std::string path = std::string(AW_CARTS_DIR) + "/video_motion.zip";
    char err[512] = "";
    ASSERT_EQ(aw_load_rom(path.c_str(), err, sizeof err), 1) << err;
    // These frames also supply the earlier picture for the motion check at the end; without motion
    // the comparisons would prove little.
    Recording before = run_frames(7);
    size_t size = 0;
    void* state = aw_save_state(&size);
    ASSERT_NE(state, nullptr);
    Recording first = run_frames(100);
    ASSERT_EQ(aw_load_state(state, size, err, sizeof err), 1) << err;
    Recording second = run_frames(100);
    std::free(state);
    EXPECT_TRUE(first.frame == second.frame);
    // The last picture alone could match after an early difference had healed, so each frame's
    // hash is compared as well.
    EXPECT_TRUE(first.frame_hash == second.frame_hash) << "every frame, the first one included";
    EXPECT_TRUE(first.ram == second.ram);
    EXPECT_TRUE(first.audio == second.audio);
    EXPECT_FALSE(before.frame == first.frame) << "the picture moves";
    adapter_shutdown();
}

TEST_F(CartAdapter, StopIsReportedWithItsAddressAndThePartialFramesAudio) {
    run_frames(2);
    aw_set_inputs(0x80000); // Service Mode (Test): the cartridge jumps to 0xFFFFFFFF
    // The fill value marks samples the adapter did not write. The one just past the reported count
    // must still hold it.
    std::vector<int16_t> audio(2 * 1024 + 16, 0x5555);
    int frames = -1;
    char err[300] = "";
    EXPECT_EQ(aw_run_frame(audio.data(), &frames, err, sizeof err), 1);
    char expected[300];
    std::snprintf(expected, sizeof expected,
                  "The SH-2 program stopped at address %08X (an instruction the runtime cannot "
                  "execute).",
                  ram(0x06001030));
    EXPECT_STREQ(err, expected);
    EXPECT_GT(frames, 0);
    EXPECT_EQ(audio[2 * frames], 0x5555);
    EXPECT_EQ(adapter_state().board->frame_counter, 2u) << "the stopped frame is not counted";
}

TEST(CartAdapterDips, DipWordSetBeforeTheLoadReachesTheRegionPort) {
    ASSERT_EQ(adapter_state().board, nullptr);
    const uint16_t words[4] = {0xFFFA, 0xFFFF, 0xFFFF, 0xFFFF}; // International Ver. A
    aw_set_dips(words);
    std::string path = std::string(AW_CARTS_DIR) + "/board_test.zip";
    char err[512] = "";
    ASSERT_EQ(aw_load_rom(path.c_str(), err, sizeof err), 1) << err;
    // The value is read from work RAM, so the handler has to run before there is anything to
    // check.
    run_frames(3);
    // The cartridge's vertical-blank handler keeps the last read of the region port.
    EXPECT_EQ(adapter_state().board->work_ram[0x1020 / 4] & 0x03000000u, 0x02000000u);
    EXPECT_NE(aw_rom_fingerprint(), 0u);
    adapter_shutdown();
    adapter_state().dip_word = 0x0001;
}

} // namespace
