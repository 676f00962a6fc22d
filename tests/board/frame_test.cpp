#include <gtest/gtest.h>

#include <iterator>

#include "board/frame.h"
#include "board_fixture.h"

namespace {

TEST(FrameTiming, FrameEndsAndSampleCounts) {
    EXPECT_EQ(frame_end_cycle(0), 477272u);
    EXPECT_EQ(frame_end_cycle(1), 954545u);
    EXPECT_EQ(frame_end_cycle(2), 1431817u);
    EXPECT_EQ(frame_end_cycle(59), 28636350u);
    EXPECT_EQ(samples_due(0), 0u);
    EXPECT_EQ(samples_due(1), 1u);
    EXPECT_EQ(samples_due(frame_end_cycle(0)), 622u);
    EXPECT_EQ(samples_due(frame_end_cycle(59)), 37286u);
    // An hour of cycles overflows 64-bit products.
    EXPECT_EQ(samples_due(28636350ull * 3600), 37286ull * 3600);
}

TEST(FrameDriver, SixtyFramesYieldOneSecondOfSamples) {
    BoardPtr b = make_board();
    board_reset(*b);
    int16_t out[kMaxFrameSamples];
    int total = 0;
    for (int f = 0; f < 60; ++f) {
        int n = -1;
        ASSERT_EQ(board_run_frame(*b, out, &n), 0);
        EXPECT_TRUE(n == 621 || n == 622) << f;
        if (f == 0) {
            EXPECT_EQ(n, 622);
        }
        total += n;
    }
    EXPECT_EQ(total, 37286);
    EXPECT_EQ(b->frame_counter, 60u);
    EXPECT_EQ(b->cpu.cycles, 28636350u);
    EXPECT_TRUE(b->cpu.irq_lines & (1u << 4)) << "vertical blank raised";
}

TEST(FrameDriver, ResetState) {
    BoardPtr b = make_board();
    b->work_ram[7] = 1;
    b->palette_ram[3] = 0x12345600;
    b->onchip.frt_next_event = 99;
    b->eeprom.ready_time = 5;
    // Reset while the game held the EEPROM selected, late in a long session: the cycle count
    // starts again from 0, so a chip-select edge kept from before would refuse start bits
    // until the new count passed it.
    b->eeprom.state = kEepromWaitStart;
    b->eeprom.cs = 1;
    b->eeprom.cs_rise_time = 28636350ull * 3600;
    b->eeprom.data[0] = 0x42;
    b->frame_counter = 9;
    board_reset(*b);
    EXPECT_EQ(b->work_ram[7], 0u);
    EXPECT_EQ(b->palette_cache[3], 0xFF000000u);
    EXPECT_EQ(b->onchip.frt_next_event, -1);
    EXPECT_EQ(b->eeprom.ready_time, 0u);
    EXPECT_EQ(b->eeprom.cs_rise_time, 0u);
    eeprom_write_lines(b->eeprom, 100, 1, 1, 1);
    EXPECT_EQ(b->eeprom.state, kEepromCommand) << "a start bit with chip select still high";
    EXPECT_EQ(b->eeprom.data[0], 0x42);
    EXPECT_EQ(b->cpu.held_lines, 0x1010u);
    EXPECT_EQ(b->sound_deadline[0], -1);
    EXPECT_EQ(b->event_time, -1);
    EXPECT_EQ(b->frame_counter, 0u);
}

TEST(FrameDriver, EventsInsideAndAtTheEndOfTheFrameAreServed) {
    BoardPtr b = make_board();
    board_reset(*b);
    // A sound timer due exactly at the frame's end is served within the frame.
    b->sound_deadline[1] = static_cast<int64_t>(frame_end_cycle(0));
    // The timer's overflow falls inside the frame: FRC from 0xF000 at clock/8.
    onchip_write(*b, 0xFFFFFE12, 0xF000, 2);
    int64_t overflow_at = b->onchip.frt_next_event;
    ASSERT_EQ(overflow_at, 0x1000 * 8);
    board_run_frame(*b, nullptr, nullptr);
    EXPECT_EQ(b->sound_deadline[1], -1);
    EXPECT_TRUE(b->onchip.frt_ftcsr & 0x02) << "overflow flag set by the service";
    EXPECT_GE(b->cpu.cycles, frame_end_cycle(0));
}

TEST(FrameDriver, TimersReArmedDuringASliceLowerItsEnd) {
    BoardPtr b = make_board();
    board_reset(*b);
    b->slice_end = 400000;
    b->cpu.cycles = 1000;
    onchip_write(*b, 0xFFFFFE12, 0xFF00, 2); // overflow in 0x100 counts of clock/8
    EXPECT_EQ(b->slice_end, 1000u + 0x100 * 8);
    SoundBoardHooks hooks = board_sound_hooks(*b);
    hooks.set_timer_deadline(b.get(), 1, 5000);
    EXPECT_EQ(b->slice_end, 1000u + 0x100 * 8) << "a later deadline leaves it";
    b->cpu.irq_check = 0;
    hooks.set_timer_deadline(b.get(), 0, 1500);
    EXPECT_EQ(b->slice_end, 1500u);
    EXPECT_EQ(b->cpu.irq_check, 1) << "the core looks at the new end before its next step";
    EXPECT_EQ(b->sound_deadline[0], 1500);
    hooks.set_timer_deadline(b.get(), 0, -1);
    EXPECT_EQ(b->slice_end, 1500u);
    // Outside a slice there is nothing to lower.
    b->slice_end = 0;
    onchip_write(*b, 0xFFFFFE12, 0xFFF0, 2);
    hooks.set_timer_deadline(b.get(), 1, 1200);
    EXPECT_EQ(b->slice_end, 0u);
}

TEST(FrameDriver, CatchUpKeepsNewestHalfWhenBufferIsFull) {
    BoardPtr b = make_board();
    board_reset(*b);
    for (int i = 0; i < 2000; ++i)
        b->sample_buffer[i] = i;
    b->sample_count = 2000;
    // 100 more samples do not fit behind 2000.
    uint64_t c = 0;
    while (samples_due(c) < 100)
        ++c;
    board_sound_catch_up(*b, c);
    EXPECT_EQ(b->samples_produced, 100u);
    EXPECT_EQ(b->sample_count, 1000 + 100);
    EXPECT_EQ(b->sample_buffer[0], 1000);
    EXPECT_EQ(b->sample_buffer[999], 1999);
    EXPECT_EQ(b->sample_buffer[1000], 0);
}

} // namespace

// A program that sets up a periodic compare-match-A interrupt (OCRA = 0x1000 at clock/8, the
// counter cleared at each match), masks interrupts below level 10 (the vertical blank) and
// sleeps; its handler clears the flag and counts in work RAM.
// Every handler re-arms the timer in the middle of a slice, so each period must end the slice
// where the match falls for none of them to be lost.
TEST(FrameDriver, PeriodicCompareMatchInterruptsKeepTheirRate) {
    static const uint16_t kProgram[] = {
        0xD10E, 0xE00A, 0x2100, 0xD10E, 0xE050, 0x2100, 0xD10D, 0xD00E, 0x2101, 0xD10E, 0xE001,
        0x2100, 0xD10D, 0xE008, 0x2100, 0xE090, 0x400E, 0x001B, 0xAFFD, 0x0009, 0xD108, 0xE001,
        0x2100, 0xD109, 0x6012, 0x7001, 0x2102, 0x002B, 0x0009, 0x0009, 0xFFFF, 0xFE60, 0xFFFF,
        0xFE67, 0xFFFF, 0xFE14, 0x0000, 0x1000, 0xFFFF, 0xFE11, 0xFFFF, 0xFE10, 0x0600, 0x0000,
    };
    constexpr uint32_t kBase = 0x400, kHandler = kBase + 0x28;
    BoardPtr b = make_board();
    for (size_t i = 0; i < std::size(kProgram); i += 2)
        b->program[(kBase >> 2) + i / 2] = (uint32_t{kProgram[i]} << 16) | kProgram[i + 1];
    b->program[0] = kBase;
    b->program[0x50] = kHandler; // vector 0x50
    board_reset(*b);
    constexpr int kFrames = 30;
    for (int f = 0; f < kFrames; ++f)
        ASSERT_EQ(board_run_frame(*b, nullptr, nullptr), 0);
    // One match every 0x1000 * 8 cycles from a start a few cycles after reset.
    const uint64_t due = frame_end_cycle(kFrames - 1) / (0x1000 * 8);
    EXPECT_GE(b->work_ram[0] + 1, due);
    EXPECT_LE(b->work_ram[0], due);
}
