// The execution core: reset, branch cycles and delay slots, exception frames, interrupt
// acceptance with held lines and the on-chip tie rule, sleep, and the stop address.
#include <gtest/gtest.h>

#include "board/sh2_decode.h"
#include "tests/board/sh2_harness.h"

namespace {

constexpr uint16_t kNop = 0x0009;
constexpr uint16_t kRte = 0x002B;
constexpr uint16_t kLoopForever = 0xAFFE; // BRA to itself (with the next word as its slot)
constexpr uint32_t kHandler = 0x800;

struct Sh2Exec : ::testing::Test {
    Sh2Harness h;
    Sh2Cpu& c = h.cpu;

    void SetUp() override {
        h.reset(0x400);
        for (uint32_t v = 0; v < 128; ++v)
            h.put32(4 * v, kHandler + 0x10 * (v & 0x3F)); // vector v -> 0x800 + 16 v (mod 64)
        for (uint32_t a = kHandler; a < kHandler + 0x400; a += 2)
            h.put16(a, kNop);
        h.code(0x400, {kLoopForever, kNop});
    }
    uint32_t vector_handler(uint32_t v) const { return kHandler + 0x10 * (v & 0x3F); }
    // Steps one instruction at address; returns the cycles it took, stores the next address.
    uint64_t step_at(uint32_t address, uint32_t* next) {
        const uint64_t before = c.cycles;
        *next = sh2_step(c, address);
        return c.cycles - before;
    }
};

TEST_F(Sh2Exec, ResetState) {
    h.board->cpu.held_lines = 0x1010;
    c.r[3] = 7;
    c.vbr = 0x100;
    h.put32(0, 0x00000420);
    h.put32(4, 0x0607FFF0);
    sh2_reset(c);
    EXPECT_EQ(c.sr, 0xF0u);
    EXPECT_EQ(c.vbr, 0u);
    EXPECT_EQ(c.pc, 0x420u);
    EXPECT_EQ(c.r[15], 0x0607FFF0u);
    EXPECT_EQ(c.r[3], 0u);
    EXPECT_EQ(c.onchip_level, -1);
    EXPECT_EQ(c.held_lines, 0x1010u);
    EXPECT_EQ(c.cycles, 0u);
}

struct BranchCase {
    const char* name;
    uint16_t branch;
    uint16_t slot;
    uint32_t t;
    uint32_t next; // relative to the branch at 0x1000
    uint64_t cycles;
    bool slot_ran; // the slot is ADD #1,R5
};

TEST_F(Sh2Exec, BranchTargetsAndCycles) {
    constexpr uint16_t kAddR5 = 0x7501;
    const BranchCase cases[] = {
        {"bt taken", 0x8902, kAddR5, 1, 0x1000 + 4 + 4, 3, false},
        {"bt not taken", 0x8902, kAddR5, 0, 0x1002, 1, false},
        {"bf taken backwards", 0x8BFE, kAddR5, 0, 0x1000, 3, false},
        {"bf not taken", 0x8BFE, kAddR5, 1, 0x1002, 1, false},
        {"bt/s taken", 0x8D02, kAddR5, 1, 0x1008, 3, true},
        {"bt/s not taken", 0x8D02, kAddR5, 0, 0x1002, 1, false},
        {"bf/s taken", 0x8F02, kAddR5, 0, 0x1008, 3, true},
        {"bra", 0xA010, kAddR5, 0, 0x1024, 3, true},
        {"bra with mul.l slot", 0xA010, 0x0217, 0, 0x1024, 4, false},
        {"braf r3", 0x0323, kAddR5, 0, 0x1004 + 0x100, 3, true},
        {"jmp r3", 0x432B, kAddR5, 0, 0x100, 3, true},
        {"rts", 0x000B, kAddR5, 0, 0x2222, 3, true},
    };
    for (const BranchCase& k : cases) {
        c.r[3] = 0x100;
        c.r[5] = 0;
        c.pr = 0x2222;
        c.sr = 0xF0 | k.t;
        h.code(0x1000, {k.branch, k.slot});
        uint32_t next = 0;
        EXPECT_EQ(step_at(0x1000, &next), k.cycles) << k.name;
        EXPECT_EQ(next, k.next) << k.name;
        EXPECT_EQ(c.r[5], k.slot_ran ? 1u : 0u) << k.name;
    }
}

TEST_F(Sh2Exec, SubroutineCallsSetPrBeforeTheSlot) {
    // BSR: PR = A + 4; the slot reads PR into R1 (STS PR,R1).
    h.code(0x1000, {0xB010, 0x012A});
    uint32_t next = 0;
    EXPECT_EQ(step_at(0x1000, &next), 3u);
    EXPECT_EQ(next, 0x1024u);
    EXPECT_EQ(c.pr, 0x1004u);
    EXPECT_EQ(c.r[1], 0x1004u);
    // JSR whose slot changes the jump register jumps to the value from before the slot.
    c.r[4] = 0x3000;
    h.code(0x1000, {0x440B, 0xE4FF});
    step_at(0x1000, &next);
    EXPECT_EQ(next, 0x3000u);
    EXPECT_EQ(c.r[4], 0xFFFFFFFFu);
    EXPECT_EQ(c.pr, 0x1004u);
    // BSRF Rm: target Rm + A + 4.
    c.r[2] = 0x20;
    h.code(0x1000, {0x0203, kNop});
    step_at(0x1000, &next);
    EXPECT_EQ(next, 0x1024u);
}

TEST_F(Sh2Exec, PcRelativeInstructionInADelaySlotUsesItsOwnAddress) {
    // BRA with MOV.L @(1,PC),R6 in the slot at 0x1002: reads ((0x1002 + 4) & ~3) + 4 = 0x1008.
    h.code(0x1000, {0xA010, 0xD601});
    h.put32(0x1008, 0xDEADBEEF);
    uint32_t next = 0;
    step_at(0x1000, &next);
    EXPECT_EQ(c.r[6], 0xDEADBEEFu);
}

TEST_F(Sh2Exec, IllegalSlotAbandonsTheBranch) {
    c.r[15] = 0x06001000;
    c.sr = 0x0F3;
    h.code(0x1000, {0xB010, 0xFFFF}); // BSR, illegal word in the slot
    uint32_t next = 0;
    EXPECT_EQ(step_at(0x1000, &next), 2u + 5u);
    EXPECT_EQ(next, vector_handler(4));
    EXPECT_EQ(c.pr, 0x1004u);
    EXPECT_EQ(c.r[15], 0x06000FF8u);
    EXPECT_EQ(h.get32(0x06000FF8), 0x1002u); // the slot's address
    EXPECT_EQ(h.get32(0x06000FFC), 0x0F3u);  // SR, 4 bytes above
    // A branch in a slot is forbidden too.
    h.code(0x1000, {0xA010, 0x000B});
    EXPECT_EQ(step_at(0x1000, &next), 2u + 5u);
    EXPECT_EQ(next, vector_handler(4));
}

TEST_F(Sh2Exec, TrapaIllegalAndRte) {
    c.r[15] = 0x06001000;
    c.sr = 0x0F1;
    h.code(0x1000, {0xC321}); // TRAPA #0x21
    uint32_t next = 0;
    EXPECT_EQ(step_at(0x1000, &next), 8u);
    EXPECT_EQ(next, vector_handler(0x21));
    EXPECT_EQ(c.ea, 4u * 0x21);
    EXPECT_EQ(c.sr, 0x0F1u);
    EXPECT_EQ(h.get32(0x06000FF8), 0x1002u);
    EXPECT_EQ(h.get32(0x06000FFC), 0x0F1u);
    // RTE with a slot that reads SR: the slot runs under the restored SR.
    h.put32(0x06000FFC, 0xFFFFFF0C);
    c.sr = 0xF0;
    c.irq_check = 0;
    h.code(0x2000, {kRte, 0x0302}); // RTE; STC SR,R3
    EXPECT_EQ(step_at(0x2000, &next), 5u);
    EXPECT_EQ(next, 0x1002u);
    EXPECT_EQ(c.sr, 0x300u);
    EXPECT_EQ(c.r[3], 0x300u);
    EXPECT_EQ(c.r[15], 0x06001000u);
    EXPECT_EQ(c.irq_check, 1);
    // An illegal word returns to itself through vector 4.
    h.code(0x1000, {0xF123});
    EXPECT_EQ(step_at(0x1000, &next), 6u);
    EXPECT_EQ(next, vector_handler(4));
    EXPECT_EQ(h.get32(0x06000FF8), 0x1000u);
}

TEST_F(Sh2Exec, RunCountsBranchAndSlotAsOneStep) {
    c.sr = 0xF0;
    EXPECT_EQ(sh2_run(c, 30), 0);
    EXPECT_EQ(c.cycles, 30u);
    EXPECT_EQ(c.instructions, 10u);
    EXPECT_EQ(c.pc, 0x400u);
}

TEST_F(Sh2Exec, HeldLineIsTakenAgainUntilTheHandlerClearsIt) {
    c.held_lines = 0x1010;
    c.sr = 0;
    h.code(vector_handler(66), {0x7801, kRte, kNop}); // line 4 -> vector 66
    sh2_set_irq_line(c, 4, true);
    EXPECT_EQ(sh2_run(c, 100), 0);
    EXPECT_GT(c.r[8], 2u);
    EXPECT_EQ(c.irq_lines, 1u << 4);
    // A handler that writes the acknowledge register runs once.
    c.r[8] = 0;
    c.r[0] = 0;
    c.r[9] = 0x0405FFDC;
    h.code(vector_handler(66), {0x2902, 0x7801, kRte, kNop});
    c.irq_check = 1;
    EXPECT_EQ(sh2_run(c, 200), 0);
    EXPECT_EQ(c.r[8], 1u);
    EXPECT_EQ(c.irq_lines, 0u);
    EXPECT_EQ(c.sr & 0xF0, 0u);
}

TEST_F(Sh2Exec, LineVectorsLevelsAndMasking) {
    c.r[15] = 0x06001000;
    const struct {
        int line;
        uint32_t vector;
    } cases[] = {{4, 66}, {12, 70}, {13, 70}, {1, 64}, {15, 71}};
    for (const auto& k : cases) {
        c.sr = 0x300;
        c.irq_lines = 0;
        c.held_lines = 0;
        c.pc = 0x400;
        c.cycles = 0;
        sh2_set_irq_line(c, k.line, true);
        EXPECT_EQ(c.irq_check, 1);
        sh2_run(c, 1);
        EXPECT_EQ(h.get32(c.r[15]), 0x400u) << k.line; // the interrupted pc
        EXPECT_EQ((c.sr >> 4) & 0xF, static_cast<uint32_t>(k.line)) << k.line;
        EXPECT_EQ(c.sr & 0x300, 0x300u);
        EXPECT_EQ(c.irq_lines, 0u) << k.line;
        EXPECT_EQ(c.pc, vector_handler(k.vector) + 2) << k.line; // its first instruction ran
        c.r[15] += 8;
    }
    // Masked: a line at or below I stays pending and is not retried until something changes.
    c.sr = 0x40;
    c.pc = 0x400;
    c.cycles = 0;
    sh2_set_irq_line(c, 4, true);
    sh2_run(c, 20);
    EXPECT_EQ(c.pc, 0x400u);
    EXPECT_EQ(c.irq_lines, 1u << 4);
    EXPECT_EQ(c.irq_check, 0);
    // Raising an already pending line changes nothing; lowering it just clears it.
    sh2_set_irq_line(c, 4, true);
    EXPECT_EQ(c.irq_check, 0);
    sh2_set_irq_line(c, 4, false);
    EXPECT_EQ(c.irq_lines, 0u);
}

TEST_F(Sh2Exec, OnchipRequestWinsATieAndTheLineStaysPending) {
    c.r[15] = 0x06001000;
    c.sr = 0xB0; // I = 11
    sh2_set_irq_line(c, 12, true);
    sh2_set_onchip_irq(c, 12, 0x45);
    sh2_run(c, 1);
    EXPECT_EQ(c.pc, vector_handler(0x45) + 2);
    EXPECT_EQ(c.onchip_level, -1);
    EXPECT_EQ(c.irq_lines, 1u << 12);
    EXPECT_EQ((c.sr >> 4) & 0xF, 12u);
    // A higher line beats the on-chip request.
    c.sr = 0;
    c.pc = 0x400;
    sh2_set_onchip_irq(c, 5, 0x45);
    sh2_run(c, c.cycles + 1);
    EXPECT_EQ(c.pc, vector_handler(70) + 2);
    EXPECT_EQ(c.onchip_level, 5);
    // Level 0 is no request.
    c.irq_lines = 0;
    c.sr = 0;
    c.pc = 0x400;
    sh2_set_onchip_irq(c, 0, 0x45);
    sh2_run(c, c.cycles + 1);
    EXPECT_EQ(c.pc, 0x400u);
}

TEST_F(Sh2Exec, SleepConsumesTheTargetUntilAnInterruptWakesIt) {
    c.sr = 0;
    h.code(0x400, {0x001B, 0x7701, kLoopForever, kNop}); // SLEEP; ADD #1,R7; loop
    h.code(vector_handler(66), {0x7801, kRte, kNop});
    EXPECT_EQ(sh2_run(c, 1000), 0);
    EXPECT_EQ(c.cycles, 1000u);
    EXPECT_EQ(c.sleep_state, 1);
    EXPECT_EQ(c.pc, 0x400u);
    EXPECT_EQ(c.r[7], 0u);
    sh2_set_irq_line(c, 4, true);
    EXPECT_EQ(sh2_run(c, 1100), 0);
    EXPECT_EQ(c.r[8], 1u);
    EXPECT_EQ(c.r[7], 1u);
    EXPECT_EQ(c.sleep_state, 0);
}

TEST_F(Sh2Exec, HaltedConsumesTheTargetAndARaisedLineClearsIt) {
    c.halted = 1;
    EXPECT_EQ(sh2_run(c, 500), 0);
    EXPECT_EQ(c.cycles, 500u);
    EXPECT_EQ(c.instructions, 0u);
    // An interrupt is still evaluated first: taken while halted, the core waits at its handler.
    c.sr = 0;
    c.r[15] = 0x06001000;
    sh2_set_onchip_irq(c, 5, 0x45);
    EXPECT_EQ(sh2_run(c, 600), 0);
    EXPECT_EQ(c.cycles, 600u);
    EXPECT_EQ(c.instructions, 0u);
    EXPECT_EQ(c.pc, vector_handler(0x45));
    EXPECT_EQ((c.sr >> 4) & 0xF, 5u);
    EXPECT_EQ(h.get32(0x06000FF8), 0x400u);
    sh2_set_irq_line(c, 2, true);
    EXPECT_EQ(c.halted, 0);
}

TEST_F(Sh2Exec, JumpToTheStopAddressStopsTheProgram) {
    c.r[1] = 0xFFFFFFFF;
    h.code(0x400, {0x7201, 0x412B, kNop}); // ADD #1,R2; JMP @R1
    EXPECT_EQ(sh2_run(c, 1000), -1);
    EXPECT_EQ(sh2_stop_pc(c), 0x402u);
    EXPECT_EQ(c.pc, 0x402u);
    EXPECT_EQ(c.r[2], 1u);
    EXPECT_EQ(c.instructions, 1u);
    // Running again stops at once.
    EXPECT_EQ(sh2_run(c, 2000), -1);
}

} // namespace

namespace {

// Random words everywhere the program can reach: whatever they do (exceptions through random
// vectors, jumps anywhere, accesses to every region), the core keeps to its rules and never
// leaves the board's memories. Run under the sanitizers this is the memory-safety check.
TEST(Sh2ExecRandom, RandomProgramsStayWithinTheBoard) {
    Sh2Harness h;
    uint64_t s = 0xC0DEC0DE;
    auto next = [&s]() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s);
    };
    // Mostly real instructions, some illegal words; vectors into the program ROM.
    auto word = [&]() {
        for (;;) {
            const uint16_t w = static_cast<uint16_t>(next());
            if (sh2_decode_table[w].kind != kSh2Illegal || next() % 64 == 0)
                return static_cast<uint32_t>(w);
        }
    };
    for (int round = 0; round < 6; ++round) {
        for (uint32_t i = 0; i < kProgramBufferBytes / 4; ++i)
            h.board->program[i] = word() << 16 | word();
        for (uint32_t i = 0; i < kWorkRamBytes / 4; ++i)
            h.board->work_ram[i] = i % 2 ? next() : word() << 16 | word();
        for (uint32_t v = 0; v < 128; ++v)
            h.board->program[v] = next() & 0x000FFFFE;
        h.board->program[1] = 0x06080000;
        h.cpu.held_lines = 0x1010;
        sh2_reset(h.cpu);
        for (int slice = 0; slice < 20; ++slice) {
            const uint64_t target = h.cpu.cycles + 20000;
            if (slice % 5 == 4)
                sh2_set_irq_line(h.cpu, 4, true);
            const int rc = sh2_run(h.cpu, target);
            ASSERT_TRUE(rc == 0 || rc == -1);
            if (rc == -1)
                break;
            EXPECT_GE(h.cpu.cycles, target);
            EXPECT_EQ(h.cpu.sr & ~0x3F3u, 0u);
        }
        EXPECT_GT(h.cpu.instructions, 10000u) << "round " << round;
    }
}

} // namespace
