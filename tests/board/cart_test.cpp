// The board test cartridge run through the real bus and core.
#include <gtest/gtest.h>

#include "board/frame.h"
#include "cart_board.h"

namespace {

constexpr uint32_t RES = 0x06001000;

struct BoardCart : ::testing::Test {
    CartBoard cart{"board_test"};
    Board& b = *cart.b;
    void SetUp() override {
        ASSERT_TRUE(cart.loaded) << "board_test cartridge not built";
        board_run_frame(b, nullptr, nullptr);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(board_run_frame(b, nullptr, nullptr), 0);
    }
};

TEST_F(BoardCart, DividerAndEepromResultsAfterTheFirstFrame) {
    EXPECT_EQ(cart.ram(RES + 0x00), 0x42545354u) << "set-up finished";
    EXPECT_EQ(cart.ram(RES + 0x3C), 0u) << "no unexpected exception";
    EXPECT_EQ(cart.ram(RES + 0x0C), static_cast<uint32_t>(-2));
    EXPECT_EQ(cart.ram(RES + 0x10), static_cast<uint32_t>(-6));
    EXPECT_EQ(cart.ram(RES + 0x14), 0x10000000u);
    EXPECT_EQ(cart.ram(RES + 0x18), 1u);
    EXPECT_EQ(cart.ram(RES + 0x34), 0x7FFFFFFFu);
    EXPECT_EQ(cart.ram(RES + 0x38), 0u) << "dummy bit after READ";
    EXPECT_EQ(cart.ram(RES + 0x24), 0xC3u) << "byte read back";
    // The busy time is 50,114 cycles; a poll takes a handful of cycles.
    EXPECT_GT(cart.ram(RES + 0x28), 1000u);
    EXPECT_LT(cart.ram(RES + 0x28), 50114u);
    EXPECT_EQ(b.eeprom.data[0x10], 0xC3);
    EXPECT_EQ(b.eeprom.dirty, 1);
}

TEST_F(BoardCart, VerticalBlankTimerPortsAndSleep) {
    b.input_word = 0x4; // P1 Left
    b.region = 2u << 24;
    frames(29);
    EXPECT_EQ(b.frame_counter, 30u);
    // Each frame's interrupt is taken at the start of the next one.
    EXPECT_EQ(cart.ram(RES + 0x04), 29u);
    EXPECT_EQ(cart.ram(RES + 0x1C), 0xEFFFFFFFu);
    EXPECT_EQ(cart.ram(RES + 0x20), 0x12000000u) << "data-out idle, region 2";
    // The counter overflows every 65536 counts of clock/8, from its start in the first frame;
    // the catch-up drops a few cycles at each handler's flag write.
    const uint64_t period = 65536 * 8;
    uint32_t frt = cart.ram(RES + 0x08);
    EXPECT_LE(frt, b.cpu.cycles / period);
    EXPECT_GE(frt, (b.cpu.cycles - frame_end_cycle(0)) / (period + 64));
    // The sound chip's timer A expires more often than once a frame (every 350,208 cycles
    // with its preset); each expiry inside a frame ends a run slice and raises line 12.
    uint32_t sound_ticks = cart.ram(RES + 0x40);
    EXPECT_LE(sound_ticks, b.cpu.cycles / 350208);
    EXPECT_GE(sound_ticks, (b.cpu.cycles - frame_end_cycle(0)) / 350208);
    // The processor sleeps between interrupts: every wake-up follows one.
    uint32_t wakes = cart.ram(RES + 0x2C);
    EXPECT_GE(wakes, 29u + sound_ticks);
    EXPECT_LE(wakes, 29u + frt + sound_ticks);
}

TEST_F(BoardCart, HoldingTestStopsTheProgramWithinTheFrame) {
    frames(2);
    b.input_word = 0x80000; // Service Mode (Test)
    uint64_t start = b.cpu.cycles;
    int16_t samples[kMaxFrameSamples];
    int n = -1;
    EXPECT_EQ(board_run_frame(b, samples, &n), 1);
    EXPECT_EQ(b.frame_counter, 3u) << "a stopped frame is not counted";
    EXPECT_LT(b.cpu.cycles, frame_end_cycle(3));
    EXPECT_EQ(sh2_stop_pc(b.cpu), cart.ram(RES + 0x30));
    // The sound read before the stop brought the sound up to that cycle.
    uint64_t due = samples_due(b.cpu.cycles) - samples_due(start);
    EXPECT_LE(static_cast<uint64_t>(n), due);
    EXPECT_GE(static_cast<uint64_t>(n) + 1, due);
    EXPECT_GT(n, 0);
}

} // namespace
