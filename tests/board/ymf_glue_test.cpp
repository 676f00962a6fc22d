// The sound glue in the board's time base: timer deadlines in SH-2 cycles, the interrupt on
// line 12 through the board hooks, busy time, sample memory reads, and the saved state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "board/ymf_glue.h"

namespace {

struct FakeBoard {
    uint64_t cycles = 0;
    int64_t event_time = -1;
    int64_t deadline[2] = {-1, -1};
    bool irq12 = false;
    int irq_changes = 0;
};

SoundBoardHooks hooks_for(FakeBoard& b) {
    return SoundBoardHooks{&b,
                           [](void* p) {
                               const FakeBoard* fb = static_cast<FakeBoard*>(p);
                               return fb->event_time >= 0 ? static_cast<uint64_t>(fb->event_time)
                                                          : fb->cycles;
                           },
                           [](void* p, int timer, int64_t deadline) {
                               static_cast<FakeBoard*>(p)->deadline[timer & 1] = deadline;
                           },
                           [](void* p, bool asserted) {
                               FakeBoard* fb = static_cast<FakeBoard*>(p);
                               fb->irq12 = asserted;
                               fb->irq_changes++;
                           }};
}

struct SoundGlue : ::testing::Test {
    FakeBoard board;
    std::vector<uint8_t> mem = std::vector<uint8_t>(0x400000, 0);
    YmfGlue* glue = nullptr;

    void SetUp() override {
        glue = sound_create(mem.data(), static_cast<uint32_t>(mem.size()), hooks_for(board));
        ASSERT_NE(glue, nullptr);
    }
    void TearDown() override { sound_destroy(glue); }
    void fm(uint16_t reg, uint8_t v) {
        sound_write(glue, reg & 0x100 ? 2 : 0, static_cast<uint8_t>(reg));
        sound_write(glue, 1, v);
    }
    void pcm(uint8_t reg, uint8_t v) {
        sound_write(glue, 4, reg);
        sound_write(glue, 5, v);
    }
    // Serves an expiry the way the frame driver does: at the deadline, with the CPU later.
    void expire(int timer) {
        board.event_time = board.deadline[timer];
        board.deadline[timer] = -1;
        sound_timer_expired(glue, timer);
        board.event_time = -1;
    }
};

TEST_F(SoundGlue, TimerPeriodsInCycles) {
    struct Row {
        int timer;
        uint8_t preset;
        int64_t period;
    };
    const Row rows[] = {{0, 0x00, 256 * 2736},  {0, 0xFF, 2736},  {0, 0x80, 128 * 2736},
                        {1, 0x00, 256 * 10944}, {1, 0xFF, 10944}, {1, 0xF0, 16 * 10944}};
    for (const Row& r : rows) {
        sound_reset(glue);
        board.cycles = 1000;
        fm(static_cast<uint16_t>(0x02 + r.timer), r.preset);
        fm(0x04, static_cast<uint8_t>(1 << r.timer));
        EXPECT_EQ(board.deadline[r.timer], 1000 + r.period) << r.timer << " " << int(r.preset);
        EXPECT_EQ(board.deadline[r.timer ^ 1], -1);
        // Re-armed from the deadline itself, however far the CPU has run past it.
        const int64_t d = board.deadline[r.timer];
        board.cycles = static_cast<uint64_t>(d + 5000);
        expire(r.timer);
        EXPECT_EQ(board.deadline[r.timer], d + r.period);
        // Writing the run bit again does not restart; clearing it stops.
        fm(0x04, static_cast<uint8_t>(1 << r.timer));
        EXPECT_EQ(board.deadline[r.timer], d + r.period);
        fm(0x04, 0x00);
        EXPECT_EQ(board.deadline[r.timer], -1);
    }
}

TEST_F(SoundGlue, TimerInterruptOnLine12) {
    fm(0x02, 0xF0);
    fm(0x03, 0xF0);
    fm(0x04, 0x03);
    EXPECT_FALSE(board.irq12);
    expire(0);
    EXPECT_TRUE(board.irq12);
    EXPECT_EQ(sound_read(glue, 0), 0xC0); // IRQ and timer A flag
    expire(1);
    EXPECT_EQ(sound_read(glue, 0), 0xE0);
    fm(0x04, 0x80); // reset flags: the line falls
    EXPECT_FALSE(board.irq12);
    EXPECT_EQ(sound_read(glue, 0), 0x00);
    // A masked timer keeps running but neither flags nor interrupts.
    fm(0x04, 0x43);
    const int changes = board.irq_changes;
    expire(0);
    EXPECT_FALSE(board.irq12);
    EXPECT_EQ(board.irq_changes, changes);
    EXPECT_NE(board.deadline[0], -1);
    expire(1);
    EXPECT_TRUE(board.irq12);
    EXPECT_EQ(sound_read(glue, 0), 0xA0);
    // Masking a raised flag clears it and withdraws the interrupt.
    fm(0x04, 0x63);
    EXPECT_FALSE(board.irq12);
    // A board reset withdraws the line and stops both timers.
    fm(0x04, 0x03);
    expire(0);
    EXPECT_TRUE(board.irq12);
    sound_reset(glue);
    EXPECT_FALSE(board.irq12);
    EXPECT_EQ(board.deadline[0], -1);
    EXPECT_EQ(board.deadline[1], -1);
}

TEST_F(SoundGlue, BusyAfterDataWritesAndPortReads) {
    board.cycles = 100;
    fm(0x105, 0x03);
    EXPECT_EQ(sound_read(glue, 0) & 0x03, 0x03); // busy, and the one-shot load flag
    board.cycles = 155;
    EXPECT_EQ(sound_read(glue, 0), 0x01);
    board.cycles = 156;
    EXPECT_EQ(sound_read(glue, 0), 0x00);
    pcm(0xF9, 0x12);
    board.cycles = 156 + 87;
    EXPECT_EQ(sound_read(glue, 0), 0x01);
    board.cycles = 156 + 88;
    EXPECT_EQ(sound_read(glue, 0), 0x00);
    // Register read-back on the data ports, 0xFF on the others; ports taken modulo 8.
    fm(0x40, 0x2A);
    EXPECT_EQ(sound_read(glue, 1), 0x2A);
    EXPECT_EQ(sound_read(glue, 8 + 3), 0x2A);
    sound_write(glue, 4, 0xF9);
    EXPECT_EQ(sound_read(glue, 5), 0x12);
    EXPECT_EQ(sound_read(glue, 4), 0xFF);
    EXPECT_EQ(sound_read(glue, 6), 0xFF);
    EXPECT_EQ(sound_read(glue, 7), 0xFF);
}

// Outside OPL3 mode a second-bank address reaches the first bank, except 0x105.
TEST_F(SoundGlue, CompatibilityModeFoldsTheSecondBank) {
    fm(0x140, 0x15);
    sound_write(glue, 0, 0x40);
    EXPECT_EQ(sound_read(glue, 1), 0x15);
    fm(0x105, 0x01);
    fm(0x140, 0x2A);
    sound_write(glue, 0, 0x40);
    EXPECT_EQ(sound_read(glue, 1), 0x15);
    sound_write(glue, 2, 0x40);
    EXPECT_EQ(sound_read(glue, 3), 0x2A);
}

// Sample memory beyond the given size reads 0; the chip's addresses are 22 bits.
TEST(SoundGlueMemory, SampleMemoryBounds) {
    FakeBoard board;
    std::vector<uint8_t> small(0x1000, 0x11);
    YmfGlue* glue = sound_create(small.data(), 0x1000, hooks_for(board));
    ASSERT_NE(glue, nullptr);
    sound_write(glue, 2, 0x05);
    sound_write(glue, 3, 0x03);
    auto pcm = [&](uint8_t reg, uint8_t v) {
        sound_write(glue, 4, reg);
        sound_write(glue, 5, v);
    };
    pcm(0x02, 0x01);
    pcm(0x03, 0x00);
    pcm(0x04, 0x0F);
    pcm(0x05, 0xFF);
    sound_write(glue, 4, 0x06);
    EXPECT_EQ(sound_read(glue, 5), 0x11); // 0xFFF, the last byte
    EXPECT_EQ(sound_read(glue, 5), 0x00); // 0x1000, outside
    sound_destroy(glue);
    sound_destroy(nullptr);
}

// Plays FM and PCM notes and runs timers so that the saved state has something in it.
void program_music(SoundGlue& f) {
    for (int i = 0; i < 256; i++)
        f.mem[0x1000 + i] = static_cast<uint8_t>((i * 37) ^ (i >> 2));
    uint8_t* h = f.mem.data();
    h[0] = 0x00, h[1] = 0x10, h[2] = 0x00, h[3] = 0, h[4] = 16, h[5] = 0xFF, h[6] = 0x00;
    h[7] = 0x2B, h[8] = 0xA4, h[9] = 0x24, h[10] = 0x35, h[11] = 0x03;
    f.fm(0x105, 0x03);
    f.fm(0x104, 0x01);
    for (int c = 0; c < 9; c++) {
        const int op = (c / 3) * 8 + c % 3;
        f.fm(static_cast<uint16_t>(0x20 + op), 0x61);
        f.fm(static_cast<uint16_t>(0x23 + op), 0x21);
        f.fm(static_cast<uint16_t>(0x40 + op), 0x18);
        f.fm(static_cast<uint16_t>(0x63 + op), 0xA3);
        f.fm(static_cast<uint16_t>(0x60 + op), 0xC4);
        f.fm(static_cast<uint16_t>(0x83 + op), 0x25);
        f.fm(static_cast<uint16_t>(0xC0 + c), 0xF6);
        f.fm(static_cast<uint16_t>(0xA0 + c), static_cast<uint8_t>(0x40 + 20 * c));
        f.fm(static_cast<uint16_t>(0xB0 + c), 0x31);
    }
    f.fm(0xBD, 0xC0);
    f.fm(0x02, 0x80);
    f.fm(0x04, 0x01);
    for (int v = 0; v < 4; v++) {
        f.pcm(static_cast<uint8_t>(0x38 + v), static_cast<uint8_t>(0x10 * v));
        f.pcm(static_cast<uint8_t>(0x20 + v), static_cast<uint8_t>(0x40 * v));
        f.pcm(static_cast<uint8_t>(0x50 + v), 0x21);
        f.pcm(static_cast<uint8_t>(0x08 + v), 0);
        f.pcm(static_cast<uint8_t>(0x68 + v), static_cast<uint8_t>(0x80 | (3 * v)));
    }
}

TEST_F(SoundGlue, SaveAndRestore) {
    program_music(*this);
    std::vector<int32_t> warm(3000);
    sound_generate(glue, warm.data(), 3000);
    board.cycles = 5000;
    fm(0xB0, 0x11); // a key off, so an envelope is moving

    const size_t size = sound_save(glue, nullptr, 0);
    EXPECT_GT(size, 8u);
    std::vector<uint8_t> state(size + 1, 0xEE);
    EXPECT_EQ(sound_save(glue, state.data(), size - 1), size);
    EXPECT_EQ(state[0], 0xEE); // too small: nothing written
    EXPECT_EQ(sound_save(glue, state.data(), size), size);
    EXPECT_EQ(state[size], 0xEE);
    EXPECT_EQ(state[0], (5000 + 56) & 0xFF); // busy end, little-endian
    EXPECT_EQ(state[1], (5000 + 56) >> 8);
    state.resize(size);

    std::vector<int32_t> first(1500), second(1500);
    sound_generate(glue, first.data(), 1500);
    bool audible = false;
    for (int32_t v : first)
        audible |= v != 0;
    EXPECT_TRUE(audible);

    // Wrong lengths are refused and change nothing.
    std::vector<uint8_t> longer(state);
    longer.push_back(0);
    EXPECT_FALSE(sound_restore(glue, state.data(), size - 1));
    EXPECT_FALSE(sound_restore(glue, longer.data(), size + 1));
    std::vector<uint8_t> now(size);
    sound_save(glue, now.data(), size);
    EXPECT_NE(now, state);

    // A fresh chip restored from the state produces the same samples and the same state.
    FakeBoard other;
    YmfGlue* copy = sound_create(mem.data(), static_cast<uint32_t>(mem.size()), hooks_for(other));
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(sound_restore(copy, state.data(), size));
    std::vector<uint8_t> again(size);
    sound_save(copy, again.data(), size);
    EXPECT_EQ(again, state);
    sound_generate(copy, second.data(), 1500);
    EXPECT_EQ(first, second);
    other.cycles = 5000 + 55;
    EXPECT_EQ(sound_read(copy, 0) & 0x01, 0x01); // busy end restored
    sound_destroy(copy);

    ASSERT_TRUE(sound_restore(glue, state.data(), size));
    sound_generate(glue, second.data(), 1500);
    EXPECT_EQ(first, second);
}

// A state of the right size and layout tag but with arbitrary field values (all ones, all
// zeros, pseudo-random) restores into a chip that still runs within its tables.
TEST_F(SoundGlue, RestoredFieldsAreKeptInRange) {
    program_music(*this);
    std::vector<uint8_t> good(sound_save(glue, nullptr, 0));
    sound_save(glue, good.data(), good.size());
    for (int pattern = 0; pattern < 3; pattern++) {
        std::vector<uint8_t> state(good);
        uint32_t seed = 12345;
        for (size_t i = 8 + 4; i < state.size(); i++) {
            seed = seed * 1103515245u + 12345u;
            state[i] = pattern == 0 ? 0xFF : pattern == 1 ? 0x00 : static_cast<uint8_t>(seed >> 24);
        }
        ASSERT_TRUE(sound_restore(glue, state.data(), state.size())) << pattern;
        std::vector<int32_t> out(2000);
        sound_generate(glue, out.data(), 2000);
        for (int32_t v : out)
            ASSERT_LE(std::abs(v), 6 * 32768) << pattern;
        state[8] ^= 1; // the layout tag
        EXPECT_FALSE(sound_restore(glue, state.data(), state.size()));
    }
}

// Each mono sample is the plain sum of the six outputs: a channel routed to buses C and D
// only reaches the sum unscaled (two buses at twice the operator scale); on bus A it goes
// through the FM mix level.
TEST_F(SoundGlue, GenerateSumsTheOutputs) {
    fm(0x105, 0x01);
    fm(0x20, 0x21);
    fm(0x23, 0x21);
    fm(0x40, 0x3F);
    fm(0x43, 0x00);
    fm(0x63, 0xF0);
    fm(0xC0, 0xC1); // CNT 1, buses C and D: the carrier alone
    fm(0xE0, 0x06); // square: a constant full-scale magnitude
    fm(0xE3, 0x06);
    fm(0xA0, 0x00);
    fm(0xB0, 0x20); // F-number 0: the phase stays at 0, the square stays positive
    std::vector<int32_t> out(600);
    sound_generate(glue, out.data(), 600);
    EXPECT_EQ(out[599], 2 * 2 * 4084);
    // On bus A the channel reaches the sum through the mix, at the FM level (-9 dB at reset,
    // then 0 dB).
    fm(0xC0, 0x11);
    sound_generate(glue, out.data(), 600);
    EXPECT_EQ(out[599], (2 * 4084 * 722) >> 11);
    pcm(0xF8, 0x00); // dropped: the wave-table part is not enabled
    sound_generate(glue, out.data(), 10);
    EXPECT_EQ(out[9], (2 * 4084 * 722) >> 11);
    fm(0x105, 0x03);
    pcm(0xF8, 0x00);
    sound_generate(glue, out.data(), 10);
    EXPECT_EQ(out[9], (2 * 4084 * 2042) >> 11);
}

} // namespace
