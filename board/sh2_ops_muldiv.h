// SH-2 semantic routines: multiplies, multiply-accumulate with its saturating forms, and the
// one-bit division steps DIV0U, DIV0S and DIV1.
#pragma once

#include "board/sh2_ops_base.h"

// Operands come from the registers picked by e.a and e.b, and products go to MACL or to the
// MACH:MACL pair. The accumulate routines fetch their operands through those registers, advance
// them, and add to what the pair already holds, so a fresh sum starts with op_clrmac. Division is
// spread over several calls: op_div0u or op_div0s prepares M, Q and T in SR, then each op_div1
// reads M and Q, shifts T into Rn and leaves a new Q and T for the next step.
#define RM c.r[e.a]
#define RN c.r[e.b]

SH2_OP(op_mul_l) {
    c.macl = RN * RM;
    c.cycles += 1;
}
SH2_OP(op_mulu_w) {
    c.macl = (RN & 0xFFFFu) * (RM & 0xFFFFu);
}
SH2_OP(op_muls_w) {
    // The int16_t casts drop the upper halves and restore the sign: 0xFFFF times 2 gives -2,
    // stored as 0xFFFFFFFE.
    c.macl = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(RN)) *
                                   static_cast<int32_t>(static_cast<int16_t>(RM)));
}
SH2_OP(op_dmulu_l) {
    const uint64_t p = static_cast<uint64_t>(RN) * RM;
    c.mach = static_cast<uint32_t>(p >> 32);
    c.macl = static_cast<uint32_t>(p);
    c.cycles += 1;
}
SH2_OP(op_dmuls_l) {
    const int64_t p = static_cast<int64_t>(static_cast<int32_t>(RN)) * static_cast<int32_t>(RM);
    c.mach = static_cast<uint32_t>(static_cast<uint64_t>(p) >> 32);
    c.macl = static_cast<uint32_t>(p);
    c.cycles += 1;
}
SH2_OP(op_clrmac) {
    c.mach = c.macl = 0;
}

// MAC.L @Rm+,@Rn+: Rn's operand first; with m = n the two longs are consecutive. With S = 1 the
// sum saturates to the 48-bit range, of which MACH keeps the upper 16 bits.
SH2_OP(op_mac_l) {
    const uint32_t vn = sh2_rd32(m, RN);
    RN += 4;
    const uint32_t vm = sh2_rd32(m, RM);
    RM += 4;
    const int64_t product =
        static_cast<int64_t>(static_cast<int32_t>(vn)) * static_cast<int32_t>(vm);
    const uint64_t uproduct = static_cast<uint64_t>(product);
    if (!(c.sr & kSrS)) {
        const uint64_t mac = ((static_cast<uint64_t>(c.mach) << 32) | c.macl) + uproduct;
        c.mach = static_cast<uint32_t>(mac >> 32);
        c.macl = static_cast<uint32_t>(mac);
    } else {
        const uint32_t low = c.macl + static_cast<uint32_t>(uproduct);
        // An unsigned sum that wrapped is smaller than either addend: 0xFFFFFFFF + 1 gives 0, so 1
        // carries into the high half.
        const uint32_t carry = low < c.macl ? 1u : 0u;
        const int32_t high = static_cast<int32_t>(static_cast<uint32_t>(uproduct >> 32) + carry +
                                                  (c.mach & 0xFFFFu));
        if (high < -0x8000) {
            c.mach = 0x00008000u;
            c.macl = 0;
        } else if (high > 0x7FFF) {
            c.mach = 0x00007FFFu;
            c.macl = 0xFFFFFFFFu;
        } else {
            c.mach = static_cast<uint32_t>(high);
            c.macl = low;
        }
    }
    c.cycles += 2;
}

// MAC.W @Rm+,@Rn+: 16 x 16 signed; with S = 1 only MACL accumulates, saturating at 32 bits.
SH2_OP(op_mac_w) {
    const uint32_t vn = sh2_rd16(m, RN);
    RN += 2;
    const uint32_t vm = sh2_rd16(m, RM);
    RM += 2;
    // The product always fits: the extreme, -32768 squared, is 0x40000000.
    const int32_t product = static_cast<int32_t>(static_cast<int16_t>(vn)) *
                            static_cast<int32_t>(static_cast<int16_t>(vm));
    if (!(c.sr & kSrS)) {
        const uint64_t mac = ((static_cast<uint64_t>(c.mach) << 32) | c.macl) +
                             static_cast<uint64_t>(static_cast<int64_t>(product));
        c.mach = static_cast<uint32_t>(mac >> 32);
        c.macl = static_cast<uint32_t>(mac);
    } else {
        const uint32_t old = c.macl;
        const uint32_t sum = old + static_cast<uint32_t>(product);
        uint32_t result = sum;
        // Overflow needs a changed sign and operands of equal sign. 0x7FFFFFFF + 1 is clamped to
        // 0x7FFFFFFF, while 1 + (-2) also changes sign but keeps its sum, 0xFFFFFFFF.
        if ((old ^ sum) >> 31) {
            if (product >= 0 && static_cast<int32_t>(old) >= 0)
                result = 0x7FFFFFFFu;
            else if (product < 0 && static_cast<int32_t>(old) < 0)
                result = 0x80000000u;
        }
        c.macl = result;
    }
    c.cycles += 2;
}

SH2_OP(op_div0u) {
    c.sr &= ~(kSrM | kSrQ | kSrT);
}
SH2_OP(op_div0s) {
    const uint32_t q = RN >> 31, mm = RM >> 31;
    // Q takes the dividend's sign, M the divisor's, and T is set when they differ: -6 by 3 gives Q
    // = 1, M = 0, T = 1.
    c.sr = (c.sr & ~(kSrM | kSrQ | kSrT)) | (q << 8) | (mm << 9) | (q ^ mm);
}
// One step of non-restoring division of Rn by Rm.
SH2_OP(op_div1) {
    const uint32_t old_q = (c.sr >> 8) & 1, mbit = (c.sr >> 9) & 1;
    const uint32_t sign = RN >> 31;
    const uint32_t divisor = RM;
    const uint32_t shifted = (RN << 1) | sh2_t(c);
    uint32_t result, flag;
    // A step that went below zero is not undone; the next one adds the divisor instead. After
    // DIV0U with T = 0, Rn = 1 and Rm = 3, 2 - 3 borrows and leaves Q = 1, T = 0; the next step
    // computes 0xFFFFFFFE + 3 = 1 with Q = 0, T = 1.
    if (old_q == mbit) {
        result = shifted - divisor;
        flag = result > shifted ? 1u : 0u; // borrow
    } else {
        result = shifted + divisor;
        flag = result < shifted ? 1u : 0u; // carry
    }
    RN = result;
    const uint32_t q = sign ^ flag ^ mbit;
    c.sr = (c.sr & ~(kSrQ | kSrT)) | (q << 8) | (q == mbit ? kSrT : 0u);
}

#undef RM
#undef RN
