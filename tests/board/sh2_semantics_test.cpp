// Semantic routines: flags, operand extension, addressing-mode corner cases, MAC saturation,
// DIV1 and extra cycles, each instruction run alone from work RAM.
#include <gtest/gtest.h>

#include "tests/board/sh2_harness.h"

namespace {

// The code word sits apart from the operands that the tests place in work RAM, at 0x0600000C and
// below or at 0x06000200 and above. Only PcRelativeForms keeps its data right behind the code.
constexpr uint32_t kAt = 0x06000100;

// There is no SetUp and no processor reset: a test starts from the zeroed board, so registers, SR,
// MACH and MACL begin at 0. Within a test, state carries over from one exec to the next, and some
// checks build on that.
struct Sh2Semantics : ::testing::Test {
    Sh2Harness h;
    // Bound to a member of h, so h must stay declared before it.
    Sh2Cpu& c = h.cpu;
    // Runs the one instruction w at kAt; returns its cycles.
    uint64_t exec(uint16_t w) {
        // Each call overwrites the same address, so only the instruction word changes between
        // calls.
        h.code(kAt, {w});
        const uint64_t before = c.cycles;
        // This limits exec to instructions that fall through. A taken branch or an exception
        // returns another address and fails here, for example an illegal word, which goes to its
        // vector 4 handler.
        EXPECT_EQ(sh2_step(c, kAt), kAt + 2) << std::hex << w;
        return c.cycles - before;
    }
    uint32_t t() const { return c.sr & 1; }
};

TEST_F(Sh2Semantics, ImmediatesAreSignOrZeroExtendedByOperation) {
    c.r[1] = 1000;
    exec(0x7180); // ADD #0x80,R1
    EXPECT_EQ(c.r[1], 1000u - 128u);
    c.r[0] = 0xFFFFFFFF;
    // Sign extension would turn the mask into 0xFFFFFF80 and leave that in R0 instead of 0x80.
    exec(0xC980); // AND #0x80,R0
    EXPECT_EQ(c.r[0], 0x80u);
    exec(0xE3FE); // MOV #-2,R3
    EXPECT_EQ(c.r[3], 0xFFFFFFFEu);
    c.r[0] = 0xFFFFFF80;
    exec(0x8880); // CMP/EQ #-128,R0
    EXPECT_EQ(t(), 1u);
    c.r[0] = 0x80;
    exec(0xC880); // TST #0x80,R0: zero-extended
    EXPECT_EQ(t(), 0u);
    c.r[0] = 0;
    exec(0xCB80); // OR #0x80,R0
    EXPECT_EQ(c.r[0], 0x80u);
}

TEST_F(Sh2Semantics, PostIncrementAndPreDecrementWithTheSameRegister) {
    h.put32(0x06000200, 0x80FFFFFF);
    c.r[2] = 0x06000200;
    // The loaded value wins over the increment when both target R2: byte 0x80 is sign-extended and
    // 0x06000201 is lost.
    exec(0x6224); // MOV.B @R2+,R2
    EXPECT_EQ(c.r[2], 0xFFFFFF80u);
    c.r[3] = 0x06000200;
    exec(0x6235); // MOV.W @R3+,R2
    EXPECT_EQ(c.r[2], 0xFFFF80FFu);
    EXPECT_EQ(c.r[3], 0x06000202u);
    c.r[4] = 0x06000010;
    // The value stored is R4 from before the decrement, 0x06000010, while the address is the
    // decremented one.
    exec(0x2446); // MOV.L R4,@-R4
    EXPECT_EQ(c.r[4], 0x0600000Cu);
    EXPECT_EQ(h.get32(0x0600000C), 0x06000010u);
    c.ea = 0x1234;
    exec(0x2445); // MOV.W R4,@-R4 leaves ea alone
    EXPECT_EQ(c.ea, 0x1234u);
    // R4 was 0x0600000C, so the word 0x000C goes to 0x0600000A, the low half of this long word.
    EXPECT_EQ(h.get32(0x06000008), 0x0000000Cu);
}

TEST_F(Sh2Semantics, DisplacementFormsScaleAndRecordEa) {
    h.put32(0x06000310, 0xCAFEF00D);
    c.r[2] = 0x06000300;
    exec(0x5124); // MOV.L @(4,R2),R1: address R2 + 16
    EXPECT_EQ(c.r[1], 0xCAFEF00Du);
    EXPECT_EQ(c.ea, 0x06000310u);
    c.r[3] = 0x11223344;
    exec(0x1235); // MOV.L R3,@(5,R2)
    EXPECT_EQ(h.get32(0x06000314), 0x11223344u);
    c.r[5] = 0x06000310;
    // 0x06000316 is the low half of the long word just stored at 0x06000314, hence 0x3344.
    exec(0x8553); // MOV.W @(3,R5),R0: address R5 + 6
    EXPECT_EQ(c.r[0], 0x00003344u);
    c.gbr = 0x06000300;
    c.r[0] = 0x99;
    // A byte displacement is not scaled: 0x06000305 is the second most significant byte of its
    // long word. The same 5 in the long form below means 20 bytes.
    exec(0xC005); // MOV.B R0,@(5,GBR)
    EXPECT_EQ(h.get32(0x06000304), 0x00990000u);
    EXPECT_EQ(c.ea, 0x06000305u);
    exec(0xC605); // MOV.L @(5,GBR),R0 (address GBR + 20)
    EXPECT_EQ(c.r[0], 0x11223344u);
}

TEST_F(Sh2Semantics, PcRelativeForms) {
    // MOV.W @(1,PC),R1 at kAt reads kAt + 4 + 2; MOV.L at kAt + 2 reads ((kAt + 4) & ~3) + 4.
    h.code(kAt, {0x9101, 0xD201, 0xC702, 0x8001});
    // The fourth word above, 0x8001, is data for the MOV.W and is not executed. This long word
    // serves the MOV.L.
    h.put32(kAt + 8, 0x12345678);
    EXPECT_EQ(sh2_step(c, kAt), kAt + 2);
    EXPECT_EQ(c.r[1], 0xFFFF8001u);
    EXPECT_EQ(c.ea, kAt + 6);
    // kAt + 2 + 4 is 0x06000106, which rounds down to 0x06000104. Adding 4 gives kAt + 8; without
    // the rounding the address would be misaligned.
    EXPECT_EQ(sh2_step(c, kAt + 2), kAt + 4);
    EXPECT_EQ(c.r[2], 0x12345678u);
    EXPECT_EQ(c.ea, kAt + 8);
    EXPECT_EQ(sh2_step(c, kAt + 4), kAt + 6); // MOVA @(2,PC),R0
    // MOVA yields the address itself and loads nothing from it.
    EXPECT_EQ(c.r[0], kAt + 8 + 8);
    EXPECT_EQ(c.ea, kAt + 16);
}

// One row per instruction. Two-register forms that only write Rn, such as NEGC or SWAP, ignore rn;
// compares and TST must give rn back unchanged in rn_out.
struct FlagCase {
    const char* name;
    uint16_t word; // with Rm = R1, Rn = R2 where it has two registers
    uint32_t rn, rm, t_in;
    uint32_t rn_out, t_out;
};

TEST_F(Sh2Semantics, ArithmeticAndLogicFlags) {
    // Pairs of rows separate similar operations: with 0x80000000 against 1, CMP/HS sets T because
    // it compares unsigned, and CMP/GE clears it because it compares signed. CMP/STR sets T for
    // one equal byte in the same position, here 0x34.
    const FlagCase cases[] = {
        {"addc carry", 0x321E, 0xFFFFFFFF, 0, 1, 0, 1},
        {"addc none", 0x321E, 5, 6, 1, 12, 0},
        {"addv overflow", 0x321F, 0x7FFFFFFF, 1, 0, 0x80000000, 1},
        {"addv none", 0x321F, 0x7FFFFFFF, 0xFFFFFFFF, 0, 0x7FFFFFFE, 0},
        {"subc borrow", 0x321A, 0, 0, 1, 0xFFFFFFFF, 1},
        {"subc none", 0x321A, 10, 3, 1, 6, 0},
        {"subv overflow", 0x321B, 0x80000000, 1, 0, 0x7FFFFFFF, 1},
        {"subv mixed signs, no overflow", 0x321B, 5, 0xFFFFFFFF, 0, 6, 0},
        {"subv mixed signs, overflow", 0x321B, 0x7FFFFFFF, 0xFFFFFFFF, 0, 0x80000000, 1},
        {"negc zero t1", 0x621A, 0, 0, 1, 0xFFFFFFFF, 1},
        {"negc zero t0", 0x621A, 0, 0, 0, 0, 0},
        {"negc one", 0x621A, 0, 1, 0, 0xFFFFFFFF, 1},
        {"cmp/str", 0x221C, 0x12345678, 0xAB34CDEF, 0, 0x12345678, 1},
        {"cmp/str none", 0x221C, 0x12345678, 0x21436587, 1, 0x12345678, 0},
        {"cmp/hs", 0x3212, 0x80000000, 1, 0, 0x80000000, 1},
        {"cmp/ge", 0x3213, 0x80000000, 1, 1, 0x80000000, 0},
        {"cmp/hi equal", 0x3216, 7, 7, 1, 7, 0},
        {"cmp/gt", 0x3217, 1, 0xFFFFFFFF, 0, 1, 1},
        {"tst", 0x2218, 0xF0, 0x0F, 0, 0xF0, 1},
        {"xtrct", 0x221D, 0x12345678, 0xAABBCCDD, 0, 0xCCDD1234, 0},
        {"swap.b", 0x6218, 0, 0x11223344, 0, 0x11224433, 0},
        {"swap.w", 0x6219, 0, 0x11223344, 0, 0x33441122, 0},
        {"exts.b", 0x621E, 0, 0x1280, 0, 0xFFFFFF80, 0},
        {"exts.w", 0x621F, 0, 0x18000, 0, 0xFFFF8000, 0},
        {"extu.b", 0x621C, 0, 0xFFFF, 0, 0xFF, 0},
        {"extu.w", 0x621D, 0, 0xFFFFFFFF, 0, 0xFFFF, 0},
        {"neg", 0x621B, 0, 5, 0, 0xFFFFFFFB, 0},
        {"not", 0x6217, 0, 0xF0F0F0F0, 0, 0x0F0F0F0F, 0},
        // One-register forms work on R2 (the n field).
        {"shll", 0x4200, 0x80000001, 0, 0, 2, 1},
        {"shal", 0x4220, 0x40000000, 0, 1, 0x80000000, 0},
        {"shlr", 0x4201, 3, 0, 0, 1, 1},
        {"shar", 0x4221, 0x80000001, 0, 0, 0xC0000000, 1},
        {"rotl", 0x4204, 0x80000000, 0, 0, 1, 1},
        {"rotr", 0x4205, 1, 0, 0, 0x80000000, 1},
        {"rotcl", 0x4224, 0x80000000, 0, 0, 0, 1},
        {"rotcr", 0x4225, 0, 0, 1, 0x80000000, 0},
        {"shll16 keeps t", 0x4228, 0x1234, 0, 1, 0x12340000, 1},
        {"shlr8", 0x4219, 0x1234, 0, 0, 0x12, 0},
        {"dt to zero", 0x4210, 1, 0, 0, 0, 1},
        {"dt", 0x4210, 0, 0, 1, 0xFFFFFFFF, 0},
        {"cmp/pz", 0x4211, 0, 0, 0, 0, 1},
        {"cmp/pl", 0x4215, 0, 0, 1, 0, 0},
        {"movt", 0x0229, 5, 0, 1, 1, 1},
    };
    for (const FlagCase& k : cases) {
        c.r[1] = k.rm;
        c.r[2] = k.rn;
        c.sr = 0xF0 | k.t_in;
        EXPECT_EQ(exec(k.word), 1u) << k.name;
        EXPECT_EQ(c.r[2], k.rn_out) << k.name;
        EXPECT_EQ(t(), k.t_out) << k.name;
        // Nothing in SR but T may change, so M, Q and S stay clear and the interrupt mask stays
        // 15.
        EXPECT_EQ(c.sr & ~1u, 0xF0u) << k.name;
    }
}

TEST_F(Sh2Semantics, Div1SequenceGivesTheUnsignedQuotient) {
    // R1 = divisor, R2 = dividend; DIV0U, then 32 times ROTCL R2 / DIV1 R1,R3 over the
    // remainder in R3, then ROTCL R2: the quotient ends in R2.
    const struct {
        // The pairs include a divisor wider than 16 bits, a quotient of 0 (5 / 9) and a divisor of
        // 1.
        uint32_t dividend, divisor;
    } cases[] = {{100, 7}, {0xFFFFFFFF, 3}, {0x80000000, 0x10001}, {5, 9}, {123456789, 1}};
    for (const auto& k : cases) {
        c.r[1] = k.divisor;
        c.r[2] = k.dividend;
        c.r[3] = 0;
        // Clears M, Q and T, which the previous division leaves in an arbitrary state.
        exec(0x0019); // DIV0U
        for (int i = 0; i < 32; ++i) {
            // Moves the top dividend bit into T for DIV1 to shift into the remainder, and takes
            // the previous quotient bit from T into the bottom of R2.
            exec(0x4224); // ROTCL R2
            exec(0x3314); // DIV1 R1,R3
        }
        // The last quotient bit is still in T. Without this step 100 / 7 would read 7 instead of
        // 14.
        exec(0x4224);
        EXPECT_EQ(c.r[2], k.dividend / k.divisor) << k.dividend << "/" << k.divisor;
    }
}

TEST_F(Sh2Semantics, Div0sAndDiv1ByZero) {
    c.r[1] = 0x80000000;
    c.r[2] = 0x7FFFFFFF;
    exec(0x2217); // DIV0S R1,R2: Q = 0, M = 1, T = 1
    // M is bit 9 of SR, Q bit 8 and T bit 0. Q takes the sign of R2, M the sign of R1, and T is
    // set because they differ.
    EXPECT_EQ(c.sr & 0x301, 0x201u);
    // DIV1 by a zero divisor with Q = M = 0: a subtraction of 0 takes no borrow.
    c.sr = 0;
    c.r[1] = 0;
    c.r[2] = 0x40000000;
    exec(0x3214);
    // R2 is shifted left with T = 0 entering at the bottom, then 0 is subtracted.
    EXPECT_EQ(c.r[2], 0x80000000u);
    EXPECT_EQ(c.sr & 0x301, 0x001u); // Q = 0 = M, so T = 1
}

TEST_F(Sh2Semantics, MultipliesAndTheirCycles) {
    c.r[1] = 0xFFFFFFFE;
    c.r[2] = 3;
    // A marker: MUL.L writes MACL only, so MACH must still hold it afterwards.
    c.mach = 0x55;
    EXPECT_EQ(exec(0x0217), 2u); // MUL.L R1,R2
    EXPECT_EQ(c.macl, 0xFFFFFFFAu);
    EXPECT_EQ(c.mach, 0x55u);
    EXPECT_EQ(exec(0x221F), 1u); // MULS.W
    EXPECT_EQ(c.macl, 0xFFFFFFFAu);
    EXPECT_EQ(exec(0x221E), 1u); // MULU.W
    // Only the low 16 bits of R1 count, here as unsigned 0xFFFE; MULS.W above took the same bits
    // as -2.
    EXPECT_EQ(c.macl, 0xFFFEu * 3u);
    EXPECT_EQ(exec(0x321D), 2u); // DMULS.L
    EXPECT_EQ(c.mach, 0xFFFFFFFFu);
    EXPECT_EQ(c.macl, 0xFFFFFFFAu);
    EXPECT_EQ(exec(0x3215), 2u); // DMULU.L
    // 0xFFFFFFFE * 3 is 0x2FFFFFFFA. The low half matches the signed product, so MACH is what
    // tells the two apart.
    EXPECT_EQ(c.mach, 2u);
    EXPECT_EQ(c.macl, 0xFFFFFFFAu);
}

// s is the S bit, x the operand at @R2 and y the one at @R1. MACH and MACL are given before and
// after the instruction.
struct MacCase {
    const char* name;
    uint16_t word; // MAC.W @R1+,@R2+ (0x421F) or MAC.L @R1+,@R2+ (0x021F)
    uint32_t s, mach, macl, x, y;
    uint32_t mach_out, macl_out;
};

TEST_F(Sh2Semantics, MacSaturation) {
    // With S set, MAC.W saturates MACL to 32 bits and leaves MACH alone: 0x7FFFFFF0 + 4 * 8 stops
    // at 0x7FFFFFFF. MAC.L takes the low 16 bits of MACH as unsigned, adds the product and clamps
    // to 48 signed bits, with the upper half of MACH written as 0. So MACH 0xFFFF8000 with product
    // -1 gives 0x7FFF:FFFFFFFF.
    const MacCase cases[] = {
        {"mac.w s1 saturates up", 0x421F, 1, 0x1234, 0x7FFFFFF0, 4, 8, 0x1234, 0x7FFFFFFF},
        {"mac.w s1 saturates down", 0x421F, 1, 0, 0x80000010, 0xFFFF, 0x20, 0, 0x80000000},
        {"mac.w s1 plain", 0x421F, 1, 7, 100, 0xFFFF, 3, 7, 97},
        {"mac.w s0 64-bit", 0x421F, 0, 0, 0xFFFFFFFF, 1, 1, 1, 0},
        {"mac.w s0 negative", 0x421F, 0, 0, 0, 0xFFFF, 1, 0xFFFFFFFF, 0xFFFFFFFF},
        {"mac.l s0", 0x021F, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 1, 0},
        {"mac.l s1 above", 0x021F, 1, 0x7FFF, 0xFFFFFFFF, 1, 1, 0x7FFF, 0xFFFFFFFF},
        {"mac.l s1 below", 0x021F, 1, 0, 0, 0x80000000, 0x7FFFFFFF, 0x8000, 0},
        {"mac.l s1 negative mach counts as positive", 0x021F, 1, 0xFFFF8000, 0, 0xFFFFFFFF, 1,
         0x7FFF, 0xFFFFFFFF},
        {"mac.l s1 mach low half only", 0x021F, 1, 0xFFFFFFFF, 5, 0, 0, 0x7FFF, 0xFFFFFFFF},
        {"mac.l s1 in range", 0x021F, 1, 0, 0xFFFFFFFF, 1, 1, 1, 0},
    };
    for (const MacCase& k : cases) {
        c.sr = 0xF0 | (k.s << 1);
        c.mach = k.mach;
        c.macl = k.macl;
        c.r[1] = 0x06000400; // Rm
        c.r[2] = 0x06000500; // Rn
        if (k.word == 0x421F) {
            // Memory is big-endian, so the word at a long-aligned address is the upper half.
            h.put32(0x06000500, k.x << 16);
            h.put32(0x06000400, k.y << 16);
        } else {
            h.put32(0x06000500, k.x);
            h.put32(0x06000400, k.y);
        }
        EXPECT_EQ(exec(k.word), 3u) << k.name;
        EXPECT_EQ(c.mach, k.mach_out) << k.name;
        EXPECT_EQ(c.macl, k.macl_out) << k.name;
        const uint32_t step = k.word == 0x421F ? 2 : 4;
        EXPECT_EQ(c.r[1], 0x06000400 + step) << k.name;
        EXPECT_EQ(c.r[2], 0x06000500 + step) << k.name;
    }
}

TEST_F(Sh2Semantics, MacWithOneRegisterReadsConsecutiveOperands) {
    h.put32(0x06000600, 0x00030005); // words 3 and 5
    h.put32(0x06000604, 7);
    h.put32(0x06000608, 11);
    c.sr = 0xF0;
    c.r[3] = 0x06000600;
    // The two reads each advance R3, by 4 in total, so the operands are 3 and 5.
    exec(0x433F); // MAC.W @R3+,@R3+
    EXPECT_EQ(c.macl, 15u);
    EXPECT_EQ(c.r[3], 0x06000604u);
    // Otherwise the 15 would be accumulated into the next result.
    c.mach = c.macl = 0;
    exec(0x033F); // MAC.L @R3+,@R3+
    EXPECT_EQ(c.macl, 77u);
    EXPECT_EQ(c.r[3], 0x0600060Cu);
}

TEST_F(Sh2Semantics, ByteLogicOnGbrAndTas) {
    c.gbr = 0x06000700;
    c.r[0] = 1;
    h.put32(0x06000700, 0x11F022FF);
    // The address is GBR + R0 = 0x06000701, the byte 0xF0, and 0xF0 & 0x0F is 0.
    EXPECT_EQ(exec(0xCD0F), 3u); // AND.B #0x0F,@(R0,GBR)
    EXPECT_EQ(h.get32(0x06000700), 0x110022FFu);
    EXPECT_EQ(exec(0xCC0F), 3u); // TST.B #0x0F,@(R0,GBR)
    EXPECT_EQ(t(), 1u);
    EXPECT_EQ(exec(0xCF81), 3u); // OR.B #0x81,@(R0,GBR)
    EXPECT_EQ(exec(0xCE01), 3u); // XOR.B #0x01,@(R0,GBR)
    // From 0, OR with 0x81 gives 0x81 and XOR with 0x01 gives 0x80; the neighbouring bytes keep
    // their values.
    EXPECT_EQ(h.get32(0x06000700), 0x118022FFu);
    EXPECT_EQ(c.ea, 0x06000701u);
    c.r[4] = 0x06000702;
    h.put32(0x06000700, 0xFFFF00FF);
    EXPECT_EQ(exec(0x441B), 4u); // TAS.B @R4
    EXPECT_EQ(t(), 1u);
    EXPECT_EQ(h.get32(0x06000700), 0xFFFF80FFu);
    // The first TAS.B set bit 7, so the byte is now 0x80 and T reports it as not zero.
    exec(0x441B);
    EXPECT_EQ(t(), 0u);
}

TEST_F(Sh2Semantics, ControlRegistersAndTheirCycles) {
    c.r[1] = 0xFFFFFFFF;
    c.irq_check = 0;
    EXPECT_EQ(exec(0x410E), 1u); // LDC R1,SR
    // Only M, Q, the four mask bits, S and T exist in SR; the other bits written as 1 are dropped.
    EXPECT_EQ(c.sr, 0x3F3u);
    // Loading SR may lower the interrupt mask, so pending requests have to be evaluated again.
    EXPECT_EQ(c.irq_check, 1);
    c.r[15] = 0x06000800;
    c.gbr = 0xABCD;
    EXPECT_EQ(exec(0x4F13), 2u); // STC.L GBR,@-R15
    EXPECT_EQ(h.get32(0x060007FC), 0xABCDu);
    EXPECT_EQ(c.ea, 0x060007FCu);
    c.pr = 0x1357;
    EXPECT_EQ(exec(0x4F22), 1u); // STS.L PR,@-R15
    EXPECT_EQ(exec(0x4F26), 1u); // LDS.L @R15+,PR
    EXPECT_EQ(c.pr, 0x1357u);
    // R15 is back at 0x060007FC after the PR push and pop, so this replaces the stored GBR with
    // the SR value to be popped.
    h.put32(0x060007FC, 0xFFFFFF00);
    c.irq_check = 0;
    EXPECT_EQ(exec(0x4F07), 3u); // LDC.L @R15+,SR
    EXPECT_EQ(c.sr, 0x300u);
    EXPECT_EQ(c.r[15], 0x06000800u);
    EXPECT_EQ(c.irq_check, 1);
    exec(0x0102); // STC SR,R1
    EXPECT_EQ(c.r[1], 0x300u);
    exec(0x0028); // CLRMAC
    EXPECT_EQ(c.mach | c.macl, 0u);
}

} // namespace
