// Differential test (a): random straight-line blocks of data-processing, shift, multiply, MAC,
// DIV0/DIV1, carry-chain, load/store and short branch instructions, encoded directly, run on the
// core and under qemu-sh4eb in one static executable; every block's registers, T, MACH, MACL,
// GBR and Q XOR M, and its scratch memory, are compared. Fixed seeds.
//
// Where the SH-2 rules this core follows differ from qemu's, the generator keeps clear of the
// difference (each is covered by the directed tests instead):
// - MAC.W is not generated (qemu reads 32-bit words and uses their low half).
// - MAC.L and MAC.W run with S = 0 only (user mode cannot set S; qemu also does not saturate
//   MAC.L), and MAC.L always with Rm != Rn (qemu reads the same operand twice).
// - ADDV only with Rm = Rn (qemu writes the sum to Rm).
// - SUBV is not generated (qemu gets T wrong when the operands' signs differ).
// - DIV1 divides only by R12-R14, which the blocks never change and which start non-zero (qemu
//   takes a false borrow when subtracting a zero divisor).
// - ROTL and ROTR are always followed by an instruction that sets T (qemu clears T instead of
//   setting it to the bit that wrapped around).
// - Word and long accesses are always aligned (qemu does not align misaligned ones down).
// - STC SR and LDC SR are not generated (privileged under qemu); Q and M are compared as
//   Q XOR M, which a final DIV1 probe makes visible.
// - Nothing in a delay slot is PC-relative.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/board/sh2_diff_util.h"

namespace {

using namespace sh2diff;

struct Rng {
    uint64_t s;
    uint32_t next() {
        s += 0x9E3779B97F4A7C15ull;
        uint64_t z = s;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<uint32_t>((z ^ (z >> 31)) >> 16);
    }
    unsigned below(unsigned n) { return next() % n; }
    uint32_t value() {
        static const uint32_t special[] = {0,          1,          0xFFFFFFFF, 0x80000000,
                                           0x7FFFFFFF, 0x00008000, 0xFFFF7FFF, 0x000000FF,
                                           0x00010000, 2,          0xFFFFFFFE, 0x12345678};
        switch (below(4)) {
        case 0: return special[below(12)];
        case 1: return below(256) - 128u;
        default: return next() ^ (next() << 16);
        }
    }
};

constexpr int kBlocks = 250;
constexpr uint32_t kScratchBytes = 768;
constexpr uint32_t kPointerHome = 320;
constexpr int kInWords = 20;  // mach, macl, gbr, q source, m source, r0-r14
constexpr int kOutWords = 20; // probe, T, gbr, mach, macl, r0-r14

// Registers: r0-r7 take results; r8 is the byte pointer, r9 the word pointer, r10 and r11
// long pointers; r12-r14 are read only (the DIV1 divisors); r15 is the harness's.
struct BlockGen {
    Rng& rng;
    std::vector<uint16_t>& out;

    unsigned d() { return rng.below(8); }
    unsigned any() { return rng.below(15); }
    unsigned lp() { return 10 + rng.below(2); }
    void w(unsigned word) { out.push_back(static_cast<uint16_t>(word)); }
    static unsigned rr(unsigned base, unsigned n, unsigned m) { return base | n << 8 | m << 4; }

    // One instruction word with no control flow and nothing PC-relative (fit for a delay slot
    // or the word a BT/BF skips).
    void single() {
        static const uint16_t two_write[] = {0x6003, 0x2009, 0x200A, 0x200B, 0x200D, 0x3008,
                                             0x300A, 0x300C, 0x300E, 0x6007, 0x6008, 0x6009,
                                             0x600A, 0x600B, 0x600C, 0x600D, 0x600E, 0x600F};
        static const uint16_t two_read[] = {0x2008, 0x200C, 0x200E, 0x200F, 0x3000, 0x3002, 0x3003,
                                            0x3006, 0x3007, 0x3005, 0x300D, 0x0007, 0x2007};
        static const uint16_t one_write[] = {0x4000, 0x4001, 0x4020, 0x4021, 0x4024,
                                             0x4025, 0x4008, 0x4009, 0x4018, 0x4019,
                                             0x4028, 0x4029, 0x4010, 0x0029};
        static const uint16_t none[] = {0x0008, 0x0018, 0x0028, 0x0009, 0x0019};
        switch (rng.below(20)) {
        case 0:
        case 1:
        case 2: w(rr(two_write[rng.below(18)], d(), any())); break;
        case 3:
        case 4: w(rr(two_read[rng.below(13)], any(), any())); break;
        case 5:
        case 6: w(rr(one_write[rng.below(14)], d(), 0)); break;
        case 7: w(rr(rng.below(2) ? 0x4011 : 0x4015, any(), 0)); break;
        case 8: w(none[rng.below(5)]); break;
        case 9: {
            static const uint16_t imm[] = {0xE000, 0x7000};
            w(imm[rng.below(2)] | d() << 8 | rng.below(256));
            break;
        }
        case 10: {
            static const uint16_t imm[] = {0x8800, 0xC800, 0xC900, 0xCA00, 0xCB00};
            w(imm[rng.below(5)] | rng.below(256));
            break;
        }
        case 11: {
            static const uint16_t sts[] = {0x000A, 0x001A, 0x0012};
            if (rng.below(2))
                w(rr(sts[rng.below(3)], d(), 0));
            else
                w(rr(rng.below(2) ? 0x400A : 0x401A, any(), 0)); // LDS Rm,MACH/MACL
            break;
        }
        case 12: {
            const unsigned n = d();
            w(rr(0x300F, n, n)); // ADDV Rn,Rn
            break;
        }
        case 13: w(rr(0x3004, d(), 12 + rng.below(3))); break; // DIV1
        case 14: {                                             // @Rn, @Rm, @-Rn, @Rm+
            const unsigned size = rng.below(3);
            const unsigned p = size == 0 ? 8 : size == 1 ? 9 : lp();
            switch (rng.below(4)) {
            case 0: w(rr(0x2000 + size, p, any())); break;
            case 1: w(rr(0x6000 + size, d(), p)); break;
            case 2: w(rr(0x2004 + size, p, any())); break;
            default: w(rr(0x6004 + size, d(), p)); break;
            }
            break;
        }
        case 15: // @(disp,Rn)
            switch (rng.below(6)) {
            case 0: w(rr(0x1000, lp(), any()) | rng.below(16)); break;
            case 1: w(rr(0x5000, d(), lp()) | rng.below(16)); break;
            case 2: w(0x8000 | 8 << 4 | rng.below(16)); break;
            case 3: w(0x8100 | 9 << 4 | rng.below(16)); break;
            case 4: w(0x8400 | 8 << 4 | rng.below(16)); break;
            default: w(0x8500 | 9 << 4 | rng.below(16)); break;
            }
            break;
        case 16: { // @(disp,GBR); GBR is the scratch base
            const unsigned size = rng.below(3);
            const unsigned disp = rng.below(size == 0 ? 256 : size == 1 ? 128 : 64);
            w((rng.below(2) ? 0xC000 : 0xC400) + (size << 8) + disp);
            break;
        }
        case 17: w(rr(0x401B, 8, 0)); break; // TAS.B @R8
        case 18: {
            const unsigned n = lp();
            w(rr(0x000F, n, n == 10 ? 11 : 10)); // MAC.L
            break;
        }
        default: {
            static const uint16_t stack[] = {0x4002, 0x4012, 0x4013, 0x4006, 0x4016};
            w(rr(stack[rng.below(5)], lp(), 0));
            break;
        }
        }
    }

    // A short sequence: one instruction, or R0 set up for an indexed access, a rotate with T
    // rewritten, a PC-relative load, or a short branch around or through one instruction.
    void item() {
        switch (rng.below(16)) {
        case 0: { // @(R0,Rn) and @(R0,Rm)
            const unsigned size = rng.below(3);
            const unsigned p = size == 0 ? 8 : size == 1 ? 9 : lp();
            w(0xE000 | (rng.below(32) << size));
            if (rng.below(2))
                w(rr(0x0004 + size, p, any()));
            else
                w(rr(0x000C + size, d(), p));
            break;
        }
        case 1: // byte logic on @(R0,GBR)
            w(0xE000 | rng.below(128));
            w(0xCC00 + (rng.below(4) << 8) + rng.below(256));
            break;
        case 2: {
            w(rr(rng.below(2) ? 0x4004 : 0x4005, d(), 0)); // ROTL / ROTR
            static const uint16_t set_t[] = {0x0008, 0x0018};
            if (rng.below(2))
                w(set_t[rng.below(2)]);
            else
                w(rr(0x3000, any(), any())); // CMP/EQ
            break;
        }
        case 3: { // PC-relative loads and MOVA
            static const uint16_t pcrel[] = {0x9000, 0xD000};
            if (rng.below(3))
                w(pcrel[rng.below(2)] | d() << 8 | rng.below(256));
            else
                w(0xC700 | rng.below(256));
            break;
        }
        case 4: // BT / BF over the next word
            w(rng.below(2) ? 0x8900 : 0x8B00);
            single();
            break;
        case 5: { // BRA, BT/S, BF/S to the word after the slot
            static const uint16_t delayed[] = {0xA000, 0x8D00, 0x8F00};
            w(delayed[rng.below(3)]);
            single();
            break;
        }
        default: single(); break;
        }
    }
};

struct Program {
    std::vector<uint8_t> image;
    uint32_t entry = 0;
    uint32_t result_address = 0; // the out records, then every block's scratch
    uint32_t result_size = 0;
    std::vector<std::pair<uint32_t, uint32_t>> block_code; // address, end of each random block
};

// Builds the whole program: for each block a prologue loading the in record, the block, an
// epilogue storing the out record, and a literal pool; then the write and exit calls.
Program build_program(uint64_t seed) {
    Rng rng{seed};
    const uint32_t in_base = kImageBase + 0x40000;
    const uint32_t out_base = in_base + kBlocks * kInWords * 4;
    const uint32_t scratch_base = out_base + kBlocks * kOutWords * 4;
    const uint32_t end = scratch_base + kBlocks * kScratchBytes + 0x400;
    Program p;
    p.image.assign(end - kImageBase, 0);
    p.entry = kImageBase + kCodeOffset;
    p.result_address = out_base;
    p.result_size = scratch_base + kBlocks * kScratchBytes - out_base;

    std::vector<uint16_t> code;
    uint32_t pc = p.entry;
    auto emit = [&](uint16_t word) {
        code.push_back(word);
        pc += 2;
    };
    // A MOV.L @(disp,PC),Rn whose literal goes into the next pool.
    struct Fixup {
        size_t index;
        uint32_t address;
        uint32_t value;
    };
    std::vector<Fixup> pool;
    auto load_reg = [&](unsigned reg, uint32_t value) {
        pool.push_back({code.size(), pc, value});
        emit(static_cast<uint16_t>(0xD000 | reg << 8));
    };
    auto load_r15 = [&](uint32_t value) { load_reg(15, value); };
    auto flush_pool = [&]() {
        const size_t bra = code.size();
        const uint32_t bra_address = pc;
        emit(0xA000);
        emit(0x0009);
        if (pc & 2)
            emit(0x0009);
        for (const Fixup& f : pool) {
            const uint32_t disp = (pc - ((f.address + 4) & ~3u)) / 4;
            code[f.index] = static_cast<uint16_t>(code[f.index] | disp);
            emit(static_cast<uint16_t>(f.value >> 16));
            emit(static_cast<uint16_t>(f.value));
        }
        pool.clear();
        code[bra] = static_cast<uint16_t>(0xA000 | ((pc - (bra_address + 4)) / 2));
    };

    for (int b = 0; b < kBlocks; ++b) {
        const uint32_t in = in_base + 4u * kInWords * b;
        const uint32_t scratch = scratch_base + kScratchBytes * b;
        uint32_t regs[15];
        for (int i = 0; i < 8; ++i)
            regs[i] = rng.value();
        regs[8] = scratch + kPointerHome + rng.below(64) - 32;
        regs[9] = scratch + kPointerHome + 2 * rng.below(32) - 32;
        regs[10] = scratch + kPointerHome + 4 * rng.below(16) - 32;
        regs[11] = scratch + kPointerHome + 4 * rng.below(16) - 32;
        for (int i = 12; i < 15; ++i) {
            regs[i] = rng.value();
            if (regs[i] == 0)
                regs[i] = 0x5A5A5A5A;
        }
        const uint32_t record[5] = {rng.value(), rng.value(), scratch, rng.value(), rng.value()};
        for (int i = 0; i < 5; ++i)
            put_be32(p.image, in - kImageBase + 4 * i, record[i]);
        for (int i = 0; i < 15; ++i)
            put_be32(p.image, in - kImageBase + 20 + 4 * i, regs[i]);
        for (uint32_t i = 0; i < kScratchBytes; i += 4)
            put_be32(p.image, scratch - kImageBase + i, rng.next() ^ (rng.next() << 16));

        load_r15(in);
        emit(0x4F06); // LDS.L @R15+,MACH
        emit(0x4F16); // LDS.L @R15+,MACL
        emit(0x4F17); // LDC.L @R15+,GBR
        emit(0x60F6); // MOV.L @R15+,R0
        emit(0x61F6); // MOV.L @R15+,R1
        emit(0x2017); // DIV0S R1,R0: Q and M from the two signs
        for (unsigned r = 0; r < 15; ++r)
            emit(static_cast<uint16_t>(0x60F6 | r << 8)); // MOV.L @R15+,Rr
        emit(rng.below(2) ? 0x0018 : 0x0008);             // SETT / CLRT

        std::vector<uint16_t> body;
        BlockGen gen{rng, body};
        const int items = 8 + static_cast<int>(rng.below(20));
        for (int i = 0; i < items; ++i)
            gen.item();
        const uint32_t body_start = pc;
        for (uint16_t word : body)
            emit(word);
        p.block_code.push_back({body_start, pc});

        load_r15(out_base + 4u * kOutWords * (b + 1));
        for (int r = 14; r >= 0; --r)
            emit(static_cast<uint16_t>(0x2F06 | r << 4)); // MOV.L Rr,@-R15
        emit(0x4F12);                                     // STS.L MACL,@-R15
        emit(0x4F02);                                     // STS.L MACH,@-R15
        emit(0x4F13);                                     // STC.L GBR,@-R15
        emit(0x0029);                                     // MOVT R0
        emit(0x2F06);
        emit(0x0008); // CLRT
        emit(0xE000); // MOV #0,R0
        emit(0xE101); // MOV #1,R1
        emit(0x3014); // DIV1 R1,R0: -1 when Q = M, else 1
        emit(0x2F06);
        flush_pool();
    }
    // write(1, results, size); exit(0)
    load_r15(0x060FFF00);
    emit(0xE304); // MOV #4,R3
    emit(0xE401); // MOV #1,R4
    load_reg(5, p.result_address);
    load_reg(6, p.result_size);
    emit(0xC313); // TRAPA #0x13
    emit(0xE301); // MOV #1,R3
    emit(0xE400); // MOV #0,R4
    emit(0xC313);
    flush_pool();
    EXPECT_LT(pc, in_base) << "code overflows into the records";
    for (size_t i = 0; i < code.size(); ++i)
        put_be16(p.image, kCodeOffset + 2 * i, code[i]);
    return p;
}

std::string describe(const Program& p, int block) {
    std::string s = "block " + std::to_string(block) + " code:";
    char buf[8];
    for (uint32_t a = p.block_code[block].first; a < p.block_code[block].second; a += 2) {
        const size_t o = a - kImageBase;
        std::snprintf(buf, sizeof buf, " %04X", (p.image[o] << 8) | p.image[o + 1]);
        s += buf;
    }
    return s;
}

TEST(Sh2DiffRandom, BlocksAgreeWithQemu) {
    if (!have_tool("qemu-sh4eb"))
        GTEST_SKIP() << "qemu-sh4eb is not installed";
    for (uint64_t seed : {0x5EED0001ull, 0x5EED0002ull, 0x5EED0003ull, 0x5EED0004ull}) {
        const Program p = build_program(seed);
        const std::string path =
            std::string(AW_BINARY_DIR) + "/sh2_diff_random_" + std::to_string(seed) + ".elf";
        ASSERT_TRUE(write_elf(path, p.image, p.entry));
        bool ok = false;
        const std::vector<uint8_t> reference = run_qemu(path, &ok);
        ASSERT_TRUE(ok) << "qemu-sh4eb failed on seed " << seed;
        ASSERT_EQ(reference.size(), p.result_size);
        std::remove(path.c_str());

        Sh2Harness h;
        ASSERT_TRUE(run_on_core(h, p.image, p.entry, 100000000)) << "seed " << seed;
        const std::vector<uint8_t> ours = core_bytes(h, p.result_address, p.result_size);

        static const char* const fields[kOutWords] = {
            "Q^M probe", "T",  "GBR", "MACH", "MACL", "R0",  "R1",  "R2",  "R3",  "R4",
            "R5",        "R6", "R7",  "R8",   "R9",   "R10", "R11", "R12", "R13", "R14"};
        int failures = 0;
        for (int b = 0; b < kBlocks && failures < 5; ++b) {
            for (int f = 0; f < kOutWords; ++f) {
                const size_t o = 4u * (kOutWords * b + f);
                const uint32_t want = get_be32(&reference[o]), got = get_be32(&ours[o]);
                if (want != got) {
                    ADD_FAILURE() << "seed " << seed << " " << fields[f] << ": qemu " << std::hex
                                  << want << ", core " << got << "; " << describe(p, b);
                    ++failures;
                }
            }
            const size_t s = 4u * kOutWords * kBlocks + kScratchBytes * b;
            for (uint32_t i = 0; i < kScratchBytes; i += 4) {
                const uint32_t want = get_be32(&reference[s + i]), got = get_be32(&ours[s + i]);
                if (want != got) {
                    ADD_FAILURE() << "seed " << seed << " scratch +" << i << ": qemu " << std::hex
                                  << want << ", core " << got << "; " << describe(p, b);
                    ++failures;
                    break;
                }
            }
        }
    }
}

} // namespace
