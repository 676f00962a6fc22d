/*
 * Exercises the adapter operations against the single global adapter state, first with no game
 * loaded and then with a hand-built board running a tiny idle program. The fixture places the
 * board in that state and removes it after each test, so the tests depend on one another only
 * through what teardown restores. Results are checked both through the operations and directly in
 * the board's fields.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "adapter/adapter_state.h"
#include "adapter/ashnwing_ops.h"
#include "board/board.h"
#include "board/frame.h"

namespace {

// Puts a zero-filled board in place as if a game were loaded, and takes it away afterwards.
struct LoadedAdapter : ::testing::Test {
    void SetUp() override {
        AdapterState& st = adapter_state();
        ASSERT_EQ(st.board, nullptr);
        st.board = static_cast<Board*>(std::calloc(1, sizeof(Board)));
        st.board->fingerprint = 0x0BADF00D;
        // Reset vectors and a spin loop ("bra $", "nop") at 0x100.
        uint32_t* program = static_cast<uint32_t*>(std::calloc(kProgramBufferBytes / 4, 4));
        // The SH-2 takes its initial program counter from the first word and its initial stack
        // pointer from the second.
        program[0] = 0x100;
        program[1] = 0x06100000;
        // The branch in the high half jumps to itself and the nop fills its delay slot.
        program[0x100 / 4] = 0xAFFE0009;
        st.board->program = program;
        // The program must be in place first, since the reset vectors lie in it.
        board_reset(*st.board);
        st.loaded = true;
    }
    void TearDown() override {
        AdapterState& st = adapter_state();
        st.loaded = false;
        std::free(st.board->program);
        std::free(st.board);
        st.board = nullptr;
        // The DIP word lives outside the board, so it has to be put back by hand for the next
        // test.
        st.dip_word = 0x0001;
    }
    Board& board() { return *adapter_state().board; }
};

TEST(AdapterNoGame, OperationsAnswerZeroAndStoreTheDipWord) {
    AdapterState& st = adapter_state();
    ASSERT_FALSE(st.loaded);
    uint8_t buf[256];
    EXPECT_EQ(aw_nvram_get(buf, sizeof buf), 0u);
    EXPECT_EQ(aw_nvram_put(buf, sizeof buf), 0);
    EXPECT_EQ(aw_nvram_dirty(), 0);
    EXPECT_EQ(aw_rom_fingerprint(), 0u);
    // The preset text shows that a refused score read leaves the caller's buffer untouched.
    char text[32] = "keep";
    EXPECT_EQ(aw_read_score_p1(text, sizeof text), 0);
    EXPECT_STREQ(text, "keep");
    aw_reset();
    aw_set_inputs(0x1);
    const uint16_t words[4] = {0x0006, 0, 0, 0};
    aw_set_dips(words);
    EXPECT_EQ(st.dip_word, 0x0006);
    st.dip_word = 0x0001;
}

TEST_F(LoadedAdapter, DipWordReachesRegionAndDebugSwitchAndSurvivesReset) {
    const uint16_t words[4] = {0xFFFE, 0, 0, 0}; // region 2, debug on
    aw_set_dips(words);
    EXPECT_EQ(board().region, 2u << 24);
    EXPECT_EQ(board().debug_switch, 1);
    // Cleared by hand so that the region can only come back if the reset applies the stored DIP
    // word again.
    board().region = 0;
    aw_reset();
    EXPECT_EQ(board().region, 2u << 24);
    EXPECT_EQ(board().frame_counter, 0u);
}

TEST_F(LoadedAdapter, NvramCopiesAndDirtyMark) {
    uint8_t buf[300];
    // One byte short of the 256-byte EEPROM image, so nothing is copied.
    EXPECT_EQ(aw_nvram_get(buf, 255), 0u);
    board().eeprom.data[3] = 0x44;
    board().eeprom.dirty = 1;
    EXPECT_EQ(aw_nvram_dirty(), 1);
    EXPECT_EQ(aw_nvram_get(buf, 256), 256u);
    EXPECT_EQ(buf[3], 0x44);
    // A successful read clears the dirty mark.
    EXPECT_EQ(aw_nvram_dirty(), 0);
    std::memset(buf, 0x5A, sizeof buf);
    // Writing demands exactly 256 bytes; shorter and longer sizes leave the EEPROM as it was.
    EXPECT_EQ(aw_nvram_put(buf, 255), 0);
    EXPECT_EQ(aw_nvram_put(buf, 257), 0);
    EXPECT_EQ(board().eeprom.data[3], 0x44);
    board().eeprom.dirty = 1;
    EXPECT_EQ(aw_nvram_put(buf, 256), 1);
    EXPECT_EQ(board().eeprom.data[3], 0x5A);
    EXPECT_EQ(aw_nvram_dirty(), 0);
}

TEST_F(LoadedAdapter, ScoresAreRightAlignedInNineCharacters) {
    // Turns a CPU byte address into an index of 32-bit words, with work RAM starting at
    // 0x06000000.
    board().work_ram[(0x06070F34 - 0x06000000) / 4] = 1234;
    board().work_ram[(0x0607123C - 0x06000000) / 4] = 4294967295u;
    char text[32];
    ASSERT_EQ(aw_read_score_p1(text, sizeof text), 1);
    EXPECT_STREQ(text, "1P      1234");
    EXPECT_EQ(std::strlen(text), 12u);
    ASSERT_EQ(aw_read_score_p2(text, sizeof text), 1);
    // Ten digits exceed the nine-character field and are printed whole, making 13 characters
    // instead of 12.
    EXPECT_STREQ(text, "2P 4294967295");
    // Room for four characters and the terminator; a cut text still counts as success.
    ASSERT_EQ(aw_read_score_p1(text, 5), 1);
    EXPECT_STREQ(text, "1P  ");
}

TEST_F(LoadedAdapter, RunFrameWidensMonoToStereo) {
    // Space for 1024 stereo frames plus 16 guard samples, all preset to a value that silence would
    // overwrite.
    std::vector<int16_t> audio(2 * 1024 + 16, 0x7777);
    int frames = -1;
    char err[300] = "";
    EXPECT_EQ(aw_run_frame(audio.data(), &frames, err, sizeof err), 0);
    EXPECT_EQ(frames, 622);
    EXPECT_EQ(audio[0], audio[1]);
    // Samples are interleaved, so frame 621 ends at index 1243 and index 1244 must keep its
    // preset.
    EXPECT_EQ(audio[2 * 621 + 1], 0) << "last frame written (silent chip)";
    EXPECT_EQ(audio[2 * 622], 0x7777) << "nothing beyond the frames delivered";
    EXPECT_STREQ(err, "");
    EXPECT_EQ(aw_run_frame(audio.data(), &frames, err, sizeof err), 0);
    // The count differs from the first frame's 622, so a caller must use the returned number, not
    // a constant.
    EXPECT_EQ(frames, 621);
}

TEST_F(LoadedAdapter, StateRoundTripThroughTheOperations) {
    board().work_ram[5] = 0x12345678;
    size_t size = 0;
    void* state = aw_save_state(&size);
    ASSERT_NE(state, nullptr);
    char err[300] = "";
    EXPECT_EQ(aw_check_state(state, size, err, sizeof err), 1) << err;
    // The word, the inputs and the dirty mark are all changed after saving, so the values checked
    // below must come from the load.
    board().work_ram[5] = 0;
    aw_set_inputs(0xFF);
    board().eeprom.dirty = 0;
    EXPECT_EQ(aw_load_state(state, size, err, sizeof err), 1) << err;
    EXPECT_EQ(board().work_ram[5], 0x12345678u);
    EXPECT_EQ(board().input_word, 0u);
    // Loading a state marks the EEPROM dirty.
    EXPECT_EQ(aw_nvram_dirty(), 1);
    // A single flipped bit is enough for the checksum to reject the state.
    static_cast<uint8_t*>(state)[100] ^= 1;
    EXPECT_EQ(aw_load_state(state, size, err, sizeof err), 0);
    EXPECT_STREQ(err, "state is damaged (checksum mismatch)");
    // The saved state belongs to the caller, who releases it with free.
    std::free(state);
}

TEST_F(LoadedAdapter, FrameCopyIsTheBoardFrameBuffer) {
    board().video.frame[0] = 0x00112233;
    board().video.frame[320 * 224 - 1] = 0x00FFFFFF;
    // Preset to 1, which differs from both pixels checked, the first and the last of the picture.
    std::vector<uint32_t> px(320 * 224, 1);
    aw_get_frame_xrgb8888(px.data());
    EXPECT_EQ(px[0], 0x00112233u);
    EXPECT_EQ(px.back(), 0x00FFFFFFu);
}

} // namespace
