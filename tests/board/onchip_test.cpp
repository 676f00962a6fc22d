/*
 * Exercises the on-chip register window at 0xFFFFFE00 through onchip_read and onchip_write: the
 * free-running timer, the interrupt request it hands to the CPU, the divider, and plain storage.
 * Time is whatever the test puts in cpu.cycles, so each expected count or event time is simple
 * arithmetic on that number. Timer writes also reschedule frt_next_event, which the tests compare
 * directly or run to with serve() before looking at the flags. Tests that loop over cases build a
 * new board for each case, so nothing carries over.
 */
#include <gtest/gtest.h>

#include "board/onchip.h"
#include "board_fixture.h"

namespace {

constexpr uint32_t kBase = 0xFFFFFE00;
constexpr uint32_t TIER = kBase + 0x10, FTCSR = kBase + 0x11, FRC = kBase + 0x12,
                   OCR = kBase + 0x14, TCR = kBase + 0x16, TOCR = kBase + 0x17;
constexpr uint32_t IPRB = kBase + 0x60, VCRC = kBase + 0x66, VCRD = kBase + 0x68;
constexpr uint32_t DVSR = kBase + 0x100, DVDNT = kBase + 0x104, DVCR = kBase + 0x108,
                   DVDNTH = kBase + 0x110, DVDNTL = kBase + 0x114;

struct OnChipTest : ::testing::Test {
    BoardPtr b = make_board();
    uint32_t rd(uint32_t a, int size) { return onchip_read(*b, a, size); }
    void wr(uint32_t a, uint32_t v, int size) { onchip_write(*b, a, v, size); }
    // Both compare registers share the address OCR, and bit 0x10 of TOCR picks which one a write
    // reaches. It must therefore be set before the value is written.
    void set_ocra(uint16_t v) {
        wr(TOCR, 0x00, 1);
        wr(OCR, v, 2);
    }
    // Selects B for the write, then puts TOCR back to 0 so that later OCR accesses reach A again.
    void set_ocrb(uint16_t v) {
        wr(TOCR, 0x10, 1);
        wr(OCR, v, 2);
        wr(TOCR, 0x00, 1);
    }
    // Runs to the scheduled event and serves it, as the frame driver does.
    void serve() {
        // A next event of -1 means nothing is scheduled; cast to unsigned it would become a huge
        // cycle count. The assertion leaves only this helper, not the calling test.
        ASSERT_GE(b->onchip.frt_next_event, 0);
        b->cpu.cycles = static_cast<uint64_t>(b->onchip.frt_next_event);
        frt_service(*b);
    }
};

// The leftover of the division by 8 has to survive a read: 807 cycles after the write the count is
// still 100, and one more cycle makes 808 / 8 = 101. Had the read at 807 discarded its 7 cycles,
// the last read would still give 100.
TEST_F(OnChipTest, CounterRunsAtClockOverEightAndDropsShiftedOutCycles) {
    b->cpu.cycles = 1000;
    wr(FRC, 0, 2);
    b->cpu.cycles = 1800;
    EXPECT_EQ(rd(FRC, 2), 100u);
    b->cpu.cycles += 7;
    EXPECT_EQ(rd(FRC, 2), 100u);
    b->cpu.cycles += 1;
    EXPECT_EQ(rd(FRC, 2), 101u);
}

// Select 1 divides by 32 (320 / 32 = 10) and select 2 by 128 (1280 / 128 = 10). Select 3 does not
// count, yet the update time still moves on, so cycles spent there are not counted later.
TEST_F(OnChipTest, ClockSelectShiftsAndExternalClockStandsStill) {
    struct Case {
        uint8_t tcr;
        uint64_t elapsed;
        uint32_t frc;
    };
    for (Case c : {Case{1, 320, 10}, Case{2, 1280, 10}, Case{3, 100000, 0}}) {
        BoardPtr fresh = make_board();
        onchip_write(*fresh, TCR, c.tcr, 1);
        fresh->cpu.cycles = c.elapsed;
        EXPECT_EQ(onchip_read(*fresh, FRC, 2), c.frc) << int(c.tcr);
        EXPECT_EQ(fresh->onchip.frt_last_update, c.elapsed) << int(c.tcr);
    }
}

// TOCR reads its top three bits as 1 and bits 2 and 3 as 0, so 0xFF comes back as 0xF3.
TEST_F(OnChipTest, ReadMasksAfterReset) {
    EXPECT_EQ(rd(TOCR, 1), 0xE0u);
    wr(TCR, 0xFF, 1);
    EXPECT_EQ(rd(TCR, 1), 0x83u);
    wr(TOCR, 0xFF, 1);
    EXPECT_EQ(rd(TOCR, 1), 0xF3u);
    // 32-bit read at 0x18 answers 0, narrower reads the stored bytes.
    wr(kBase + 0x18, 0x12345678, 4);
    EXPECT_EQ(rd(kBase + 0x18, 4), 0u);
    EXPECT_EQ(rd(kBase + 0x18, 2), 0x1234u);
    EXPECT_EQ(rd(kBase + 0x1B, 1), 0x78u);
}

// Bit 0x80 was clear and a written 1 cannot set it, hence 0x7F and not 0xFF. Flags 0x0E survive
// being written as 1, while the remaining bits take the written value.
TEST_F(OnChipTest, FlagsCanOnlyBeClearedByWritingZero) {
    b->onchip.frt_ftcsr = 0x0E;
    wr(FTCSR, 0xFF, 1);
    EXPECT_EQ(b->onchip.frt_ftcsr, 0x7F);
    wr(FTCSR, 0x00, 1);
    EXPECT_EQ(b->onchip.frt_ftcsr, 0x00);
}

// From 0xFFF0 the counter needs 16 counts to wrap, 16 * 8 = 128 cycles. The wrap lands on 0, which
// is also OCRB, so one event sets two flags.
TEST_F(OnChipTest, OverflowIsNextEventAndMatchesOcrbAtZero) {
    set_ocra(0x0100);
    set_ocrb(0x0000);
    wr(FRC, 0xFFF0, 2);
    EXPECT_EQ(b->onchip.frt_next_event, 128);
    serve();
    EXPECT_EQ(b->onchip.frt_frc, 0);
    EXPECT_EQ(b->onchip.frt_ftcsr & 0x0E, 0x06) << "OVF and OCFB, not OCFA";
    // Next comes match A at 0x100 counts.
    EXPECT_EQ(b->onchip.frt_next_event, 128 + 0x100 * 8);
}

TEST_F(OnChipTest, CompareMatchAClearsCounterWithoutOverflow) {
    wr(FTCSR, 0x01, 1); // CCLRA
    set_ocra(0x1000);
    set_ocrb(0x2000);
    wr(FRC, 0, 2);
    EXPECT_EQ(b->onchip.frt_next_event, 0x1000 * 8) << "no overflow while CCLRA is set";
    serve();
    EXPECT_EQ(b->onchip.frt_frc, 0);
    // 0x08 is the match A flag and 0x01 the clear-on-match bit written above; overflow (0x02)
    // stays clear because the counter was reset at 0x1000 and never wrapped.
    EXPECT_EQ(b->onchip.frt_ftcsr, 0x09);
    // OCFA set and OCRB above OCRA: the next event is match B.
    EXPECT_EQ(b->onchip.frt_next_event, 0x1000 * 8 + 0x2000 * 8);
    // OCFA set and B hidden behind the clearing at A: nothing more to schedule.
    set_ocrb(0x0800);
    EXPECT_EQ(b->onchip.frt_next_event, -1);
}

// A request needs a flag and its enable bit together. Several at once resolve by priority: 0x80
// first (vector from the high byte of VCRC), then 0x08 (low byte of VCRC), then overflow (VCRD).
// The level is the low nibble of IPRB's high byte, here 10.
TEST_F(OnChipTest, InterruptRequestTakesLevelAndVectorsFromRegisterFile) {
    wr(IPRB, 0x0A00, 2);
    wr(VCRC, 0x4142, 2);
    wr(VCRD, 0x48, 1);
    wr(TIER, 0x02, 1); // OVIE
    EXPECT_EQ(b->cpu.onchip_level, 0);
    EXPECT_EQ(b->cpu.onchip_vector, 0xFFFFFFFFu);
    // Set in the state directly because a register write cannot raise a flag; that bypasses the
    // register code, so frt_update_request has to be called by hand.
    b->onchip.frt_ftcsr = 0x02;
    b->cpu.irq_check = 0;
    frt_update_request(*b);
    EXPECT_EQ(b->cpu.onchip_level, 10);
    EXPECT_EQ(b->cpu.onchip_vector, 0x48u);
    EXPECT_EQ(b->cpu.irq_check, 1);
    wr(TIER, 0x0A, 1); // OCIAE too
    b->onchip.frt_ftcsr = 0x0A;
    frt_update_request(*b);
    EXPECT_EQ(b->cpu.onchip_vector, 0x42u);
    b->onchip.frt_ftcsr = 0x8A;
    // No explicit update call here: the write to TIER recomputes the request itself.
    wr(TIER, 0x8A, 1);
    EXPECT_EQ(b->cpu.onchip_vector, 0x41u);
    // Level 0 withdraws the request; a write to IPRB updates it at once.
    wr(IPRB, 0x0000, 2);
    EXPECT_EQ(b->cpu.onchip_level, 0);
    EXPECT_EQ(b->cpu.onchip_vector, 0xFFFFFFFFu);
}

// Signed division truncates toward zero and the remainder keeps the dividend's sign, so -20 / 7
// gives -2 and -6. A zero divisor, or a quotient outside the signed 32-bit range such as 2^32 / 2
// = 0x80000000, puts 0x7FFFFFFF in both results and sets bit 0 of DVCR.
TEST_F(OnChipTest, Divisions) {
    struct Case {
        const char* name;
        int32_t divisor;
        bool wide;
        uint32_t high, low;
        uint32_t quotient, remainder;
        uint8_t ovf;
    };
    const Case cases[] = {
        {"by zero", 0, false, 0, 5, 0x7FFFFFFF, 0x7FFFFFFF, 1},
        {"-20 / 7", 7, false, 0, static_cast<uint32_t>(-20), static_cast<uint32_t>(-2),
         static_cast<uint32_t>(-6), 0},
        {"min / -1", -1, false, 0, 0x80000000, 0x7FFFFFFF, 0x7FFFFFFF, 1},
        {"2^32 / 2 too big", 2, true, 1, 0, 0x7FFFFFFF, 0x7FFFFFFF, 1},
        {"64-bit -1 / 3", 3, true, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0},
        {"64-bit 0x1_00000005 / 0x10", 0x10, true, 1, 5, 0x10000000, 5, 0},
        {"64-bit by zero", 0, true, 0, 1, 0x7FFFFFFF, 0x7FFFFFFF, 1},
    };
    for (const Case& c : cases) {
        BoardPtr fresh = make_board();
        onchip_write(*fresh, DVSR, static_cast<uint32_t>(c.divisor), 4);
        if (c.wide) {
            // The high half must be in place first, because writing the low half starts the 64-bit
            // division.
            onchip_write(*fresh, DVDNTH, c.high, 4);
            onchip_write(*fresh, DVDNTL, c.low, 4);
        } else {
            onchip_write(*fresh, DVDNT, c.low, 4);
        }
        EXPECT_EQ(onchip_read(*fresh, DVDNT, 4), c.quotient) << c.name;
        EXPECT_EQ(onchip_read(*fresh, DVDNTL, 4), c.quotient) << c.name;
        EXPECT_EQ(onchip_read(*fresh, DVDNTH, 4), c.remainder) << c.name;
        EXPECT_EQ(onchip_read(*fresh, DVCR, 4), c.ovf) << c.name;
    }
}

TEST_F(OnChipTest, DividerControlAndPartialWrites) {
    // Dividing by zero is the quickest way to get the overflow bit set.
    wr(DVSR, 0, 4);
    wr(DVDNT, 1, 4);
    EXPECT_EQ(rd(DVCR, 4), 1u);
    wr(DVCR, 2, 4); // OVFIE on, OVF stays
    EXPECT_EQ(rd(DVCR, 4), 3u);
    wr(DVCR, 1, 4);
    EXPECT_EQ(rd(DVCR, 4), 2u);
    // A 16-bit write acts with the whole word as it stands in the register file.
    wr(DVSR, 0x0000, 2);
    wr(DVSR + 2, 0x0004, 2);
    EXPECT_EQ(b->onchip.divu_divisor, 4);
    // Only the low half is written, so the upper half comes from the dividend last written, 1, and
    // not from the 0x7FFFFFFF the earlier division answered with. That makes 0x29 = 41, and 41 / 4
    // is 10 remainder 1.
    wr(DVDNT + 2, 0x0029, 2);
    EXPECT_EQ(rd(DVDNT, 4), 10u);
    EXPECT_EQ(rd(DVDNT + 2, 2), 10u) << "narrow reads come from the 32-bit answer";
    EXPECT_EQ(rd(DVDNTH + 3, 1), 1u);
}

// Storage is big-endian: byte 0x1E1 is the second highest of the long written at 0x1E0, and a
// halfword at 0x92 fills the low half of the long at 0x90.
TEST_F(OnChipTest, OtherRegistersAreStorage) {
    wr(kBase + 0x1E0, 0xA55A0F0F, 4);
    wr(kBase + 0x92, 0xBEEF, 2);
    EXPECT_EQ(rd(kBase + 0x1E0, 4), 0xA55A0F0Fu);
    EXPECT_EQ(rd(kBase + 0x1E1, 1), 0x5Au);
    EXPECT_EQ(rd(kBase + 0x90, 4), 0x0000BEEFu);
    EXPECT_EQ(rd(kBase + 0x93, 1), 0xEFu);
}

} // namespace
