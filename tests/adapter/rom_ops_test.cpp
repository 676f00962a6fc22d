// The adapter's ROM operations: verify, load (creating the board on first use, tearing down the
// previous game), unload and the fingerprint, as the host drives them.
#include <gtest/gtest.h>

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
}

} // namespace
