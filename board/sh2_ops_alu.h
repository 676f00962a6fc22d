// SH-2 semantic routines: register moves, arithmetic, comparisons, logic, shifts and rotates.
// Each takes the processor, the board and the instruction's decode entry; register operands are
// in a (Rm, or the single register) and b (Rn) unless noted.
#pragma once

#include "board/sh2_ops_base.h"

// Both macros expand to register lvalues and rely on the parameter names c and e from SH2_OP. They
// may name the same register, so a routine that needs Rm after writing Rn must copy it first.
#define RM c.r[e.a]
#define RN c.r[e.b]

// ---- moves -----------------------------------------------------------------------------------

SH2_OP(op_mov) {
    RN = RM;
}
SH2_OP(op_mov_imm) {
    RN = sh2_sext8(e.a);
}
SH2_OP(op_movt) {
    c.r[e.a] = sh2_t(c);
}
SH2_OP(op_swap_b) {
    // Only the low two bytes trade places: 0x11223344 becomes 0x11224433.
    RN = (RM & 0xFFFF0000u) | ((RM & 0xFFu) << 8) | ((RM >> 8) & 0xFFu);
}
SH2_OP(op_swap_w) {
    RN = (RM << 16) | (RM >> 16);
}
// Takes the middle 32 bits of the pair Rm:Rn: Rm = 0x11112222 and Rn = 0x33334444 give 0x22223333.
SH2_OP(op_xtrct) {
    RN = (RM << 16) | (RN >> 16);
}
SH2_OP(op_extu_b) {
    RN = RM & 0xFFu;
}
SH2_OP(op_extu_w) {
    RN = RM & 0xFFFFu;
}
SH2_OP(op_exts_b) {
    RN = sh2_sext8(RM);
}
SH2_OP(op_exts_w) {
    RN = sh2_sext16(RM);
}

// ---- arithmetic ------------------------------------------------------------------------------

SH2_OP(op_add) {
    RN += RM;
}
SH2_OP(op_add_imm) {
    RN += sh2_sext8(e.a);
}
SH2_OP(op_sub) {
    RN -= RM;
}
SH2_OP(op_neg) {
    RN = 0u - RM;
}
SH2_OP(op_addc) {
    // The 64-bit sum keeps the carry in bit 32: 0xFFFFFFFF + 0 + T of 1 leaves Rn = 0 and T = 1.
    const uint64_t sum = static_cast<uint64_t>(RN) + RM + sh2_t(c);
    RN = static_cast<uint32_t>(sum);
    sh2_set_t(c, (sum >> 32) != 0);
}
SH2_OP(op_subc) {
    const uint64_t diff = static_cast<uint64_t>(RN) - RM - sh2_t(c);
    RN = static_cast<uint32_t>(diff);
    // A borrow wraps the 64-bit difference and sets its top bit: 0 - 0 - 1 leaves Rn = 0xFFFFFFFF
    // and T = 1.
    sh2_set_t(c, (diff >> 63) != 0);
}
SH2_OP(op_negc) {
    const uint32_t t = sh2_t(c);
    // Copied because Rn may be the same register. Subtracting from zero borrows unless both Rm and
    // the old T are 0.
    const uint32_t rm = RM;
    RN = 0u - rm - t;
    sh2_set_t(c, rm != 0 || t != 0);
}
SH2_OP(op_addv) {
    const uint32_t rn = RN, rm = RM, sum = rn + rm;
    RN = sum;
    // Signed overflow needs operands of equal sign and a sum of the other sign, as in 0x7FFFFFFF +
    // 1 = 0x80000000.
    sh2_set_t(c, ((~(rn ^ rm) & (rn ^ sum)) >> 31) != 0);
}
SH2_OP(op_subv) {
    const uint32_t rn = RN, rm = RM, diff = rn - rm;
    RN = diff;
    // Here the operands must differ in sign and the result must differ in sign from Rn, as in
    // 0x80000000 - 1 = 0x7FFFFFFF.
    sh2_set_t(c, (((rn ^ rm) & (rn ^ diff)) >> 31) != 0);
}
SH2_OP(op_dt) {
    uint32_t& rn = c.r[e.a];
    // A count of 0 wraps to 0xFFFFFFFF and leaves T clear; only a count of 1 sets it.
    rn -= 1;
    sh2_set_t(c, rn == 0);
}

// ---- comparisons -----------------------------------------------------------------------------

SH2_OP(op_cmp_eq) {
    sh2_set_t(c, RN == RM);
}
SH2_OP(op_cmp_hs) {
    sh2_set_t(c, RN >= RM);
}
// Unsigned, unlike op_cmp_gt: with Rn = 0xFFFFFFFF and Rm = 1 this sets T, while the signed form
// clears it.
SH2_OP(op_cmp_hi) {
    sh2_set_t(c, RN > RM);
}
SH2_OP(op_cmp_ge) {
    sh2_set_t(c, static_cast<int32_t>(RN) >= static_cast<int32_t>(RM));
}
SH2_OP(op_cmp_gt) {
    sh2_set_t(c, static_cast<int32_t>(RN) > static_cast<int32_t>(RM));
}
SH2_OP(op_cmp_pz) {
    sh2_set_t(c, static_cast<int32_t>(c.r[e.a]) >= 0);
}
SH2_OP(op_cmp_pl) {
    sh2_set_t(c, static_cast<int32_t>(c.r[e.a]) > 0);
}
SH2_OP(op_cmp_eq_imm) {
    sh2_set_t(c, c.r[0] == sh2_sext8(e.a));
}
SH2_OP(op_cmp_str) {
    // Equal bytes become zero in the XOR, so T is set when at least one byte position matches.
    const uint32_t x = RN ^ RM;
    sh2_set_t(c, (x & 0xFF000000u) == 0 || (x & 0x00FF0000u) == 0 || (x & 0x0000FF00u) == 0 ||
                     (x & 0x000000FFu) == 0);
}

// ---- logic -----------------------------------------------------------------------------------

SH2_OP(op_and) {
    RN &= RM;
}
SH2_OP(op_or) {
    RN |= RM;
}
SH2_OP(op_xor) {
    RN ^= RM;
}
SH2_OP(op_not) {
    RN = ~RM;
}
SH2_OP(op_tst) {
    sh2_set_t(c, (RN & RM) == 0);
}
SH2_OP(op_and_imm) {
    // The immediate is zero-extended, unlike in the add and compare forms, so bits 8-31 of R0 are
    // cleared.
    c.r[0] &= e.a;
}
SH2_OP(op_or_imm) {
    c.r[0] |= e.a;
}
SH2_OP(op_xor_imm) {
    c.r[0] ^= e.a;
}
SH2_OP(op_tst_imm) {
    sh2_set_t(c, (c.r[0] & e.a) == 0);
}

// ---- shifts and rotates (one register, in a) ---------------------------------------------------

SH2_OP(op_shll) {
    uint32_t& rn = c.r[e.a];
    // T takes the outgoing bit, so it must be read before the shift.
    sh2_set_t(c, (rn >> 31) != 0);
    rn <<= 1;
}
SH2_OP(op_shlr) {
    uint32_t& rn = c.r[e.a];
    sh2_set_t(c, (rn & 1) != 0);
    rn >>= 1;
}
SH2_OP(op_shar) {
    uint32_t& rn = c.r[e.a];
    sh2_set_t(c, (rn & 1) != 0);
    // The signed shift copies bit 31 down: 0x80000002 becomes 0xC0000001.
    rn = static_cast<uint32_t>(static_cast<int32_t>(rn) >> 1);
}
SH2_OP(op_rotl) {
    uint32_t& rn = c.r[e.a];
    const uint32_t out = rn >> 31;
    rn = (rn << 1) | out;
    sh2_set_t(c, out != 0);
}
SH2_OP(op_rotr) {
    uint32_t& rn = c.r[e.a];
    const uint32_t out = rn & 1;
    rn = (rn >> 1) | (out << 31);
    sh2_set_t(c, out != 0);
}
SH2_OP(op_rotcl) {
    uint32_t& rn = c.r[e.a];
    const uint32_t out = rn >> 31;
    // The old T enters at bit 0, so it must be used before the next line replaces it with the
    // outgoing bit.
    rn = (rn << 1) | sh2_t(c);
    sh2_set_t(c, out != 0);
}
SH2_OP(op_rotcr) {
    uint32_t& rn = c.r[e.a];
    const uint32_t out = rn & 1;
    rn = (rn >> 1) | (sh2_t(c) << 31);
    sh2_set_t(c, out != 0);
}
// The shifts by 2, 8 and 16 leave T unchanged.
SH2_OP(op_shll2) {
    c.r[e.a] <<= 2;
}
SH2_OP(op_shll8) {
    c.r[e.a] <<= 8;
}
SH2_OP(op_shll16) {
    c.r[e.a] <<= 16;
}
SH2_OP(op_shlr2) {
    c.r[e.a] >>= 2;
}
SH2_OP(op_shlr8) {
    c.r[e.a] >>= 8;
}
SH2_OP(op_shlr16) {
    c.r[e.a] >>= 16;
}

#undef RM
#undef RN
