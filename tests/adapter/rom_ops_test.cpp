// The adapter's ROM operations: verify, load (creating the board on first use, tearing down the
// previous game), unload and the fingerprint, as the host drives them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "adapter/adapter_state.h"
#include "adapter/ashnwing_ops.h"
#include "board/board.h"
#include "romset/romset.h"
#include "tests/romset/romset_fixture.h"

namespace {

using namespace romset_test;

struct AdapterRomOps : ::testing::Test {
    void TearDown() override { adapter_shutdown(); }
};

TEST_F(AdapterRomOps, LoadUnloadAndFingerprint) {
    Scratch scratch;
    std::string good = write_zip(scratch.dir, "good.zip", sample_set());
    char err[512];

    // No game yet: harmless queries answer 0, unload does nothing.
    EXPECT_EQ(aw_rom_fingerprint(), 0u);
    aw_unload();
    EXPECT_EQ(aw_verify_rom(good.c_str(), err, sizeof err), 1);
    EXPECT_EQ(adapter_state().board, nullptr); // verification touches no board

    // The DIP word set before any load is applied by the load.
    const uint16_t dips[4] = {0x0006, 0, 0, 0};
    aw_set_dips(dips);
    ASSERT_EQ(aw_load_rom(good.c_str(), err, sizeof err), 1) << err;
    AdapterState& st = adapter_state();
    ASSERT_NE(st.board, nullptr);
    EXPECT_TRUE(st.loaded);
    EXPECT_EQ(st.board->region, 2u << 24);
    EXPECT_EQ(st.board->debug_switch, 1);
    const uint32_t print = aw_rom_fingerprint();
    EXPECT_NE(print, 0u);
    EXPECT_EQ(print, romset_fingerprint(*st.board));

    // Loading again replaces the game in the same board record.
    Board* board = st.board;
    ASSERT_EQ(aw_load_rom(good.c_str(), err, sizeof err), 1) << err;
    EXPECT_EQ(st.board, board);
    EXPECT_EQ(aw_rom_fingerprint(), print);

    aw_unload();
    EXPECT_FALSE(st.loaded);
    EXPECT_EQ(st.board, board);
    EXPECT_EQ(board->program, nullptr);
    EXPECT_EQ(board->graphics, nullptr);
    EXPECT_EQ(board->sound_rom, nullptr);
    EXPECT_EQ(board->sound, nullptr);
    EXPECT_EQ(aw_rom_fingerprint(), 0u);
}

// A rejected archive after a running game: the old game is gone, no new one is loaded, and the
// loader's message reaches the caller's buffer, cut to its size.
TEST_F(AdapterRomOps, RejectedLoadLeavesNoGame) {
    Scratch scratch;
    std::string good = write_zip(scratch.dir, "good.zip", sample_set());
    std::string bad = write_zip(scratch.dir, "bad.zip", without(sample_set(), {"snd0.u52"}));
    char err[512];
    ASSERT_EQ(aw_load_rom(good.c_str(), err, sizeof err), 1) << err;

    EXPECT_EQ(aw_verify_rom(bad.c_str(), err, sizeof err), 0);
    EXPECT_STREQ(err, "Not the MAME 'ashnwing' set. Missing: snd0.u52");
    EXPECT_TRUE(adapter_state().loaded); // verifying changes nothing

    std::memset(err, 'x', sizeof err);
    EXPECT_EQ(aw_load_rom(bad.c_str(), err, sizeof err), 0);
    EXPECT_STREQ(err, "Not the MAME 'ashnwing' set. Missing: snd0.u52");
    EXPECT_FALSE(adapter_state().loaded);
    EXPECT_EQ(aw_rom_fingerprint(), 0u);
    EXPECT_EQ(adapter_state().board->program, nullptr);
    EXPECT_EQ(adapter_state().board->sound, nullptr);

    char small[12];
    EXPECT_EQ(aw_load_rom(nullptr, small, sizeof small), 0);
    EXPECT_STREQ(small, "Cannot open");
    // The copy into a short buffer leaves out a character that does not fit whole.
    char shorter[16];
    EXPECT_EQ(aw_load_rom("\xC3\xA9\xC3\xA9.zip", shorter, sizeof shorter), 0);
    EXPECT_STREQ(shorter, "Cannot open \"\xC3\xA9");
}

// Run in a fresh process: the program exits with a game loaded and the adapter's own exit hook
// unloads it and frees the board record. A hook registered before the load runs after the
// adapter's and reports what it left.
void exit_check() {
    AdapterState& st = adapter_state();
    std::_Exit(st.board == nullptr && !st.loaded ? 0 : 3);
}

TEST(AdapterRomOpsExit, BoardFreedAtExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string good = std::string(AW_CARTS_DIR) + "/minimal.zip";
    EXPECT_EXIT(
        {
            std::atexit(exit_check);
            char err[512];
            if (aw_load_rom(good.c_str(), err, sizeof err) != 1)
                std::_Exit(2);
            std::exit(1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
