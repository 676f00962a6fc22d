// SH-2 semantic routines: loads and stores in every addressing mode, the GBR-indexed byte logic
// and TAS.B. Byte and word loads are sign-extended; ea records the operand address where the
// addressing mode calls for it (not for post-increment loads and pre-decrement stores).
#pragma once

#include "board/sh2_ops_base.h"

#define RM c.r[e.a]
#define RN c.r[e.b]

// ---- @Rn / @Rm -------------------------------------------------------------------------------

SH2_OP(op_movb_store) {
    sh2_wr8(m, c.ea = RN, RM);
}
SH2_OP(op_movw_store) {
    sh2_wr16(m, c.ea = RN, RM);
}
SH2_OP(op_movl_store) {
    sh2_wr32(m, c.ea = RN, RM);
}
SH2_OP(op_movb_load) {
    RN = sh2_sext8(sh2_rd8(m, c.ea = RM));
}
SH2_OP(op_movw_load) {
    RN = sh2_sext16(sh2_rd16(m, c.ea = RM));
}
SH2_OP(op_movl_load) {
    RN = sh2_rd32(m, c.ea = RM);
}

// ---- @-Rn: the old Rm is stored, even when m = n ------------------------------------------------

SH2_OP(op_movb_dec) {
    const uint32_t v = RM;
    RN -= 1;
    sh2_wr8(m, RN, v);
}
SH2_OP(op_movw_dec) {
    const uint32_t v = RM;
    RN -= 2;
    sh2_wr16(m, RN, v);
}
SH2_OP(op_movl_dec) {
    const uint32_t v = RM;
    RN -= 4;
    sh2_wr32(m, RN, v);
}

// ---- @Rm+: no increment when m = n
// ---------------------------------------------------------------

SH2_OP(op_movb_inc) {
    const uint32_t v = sh2_sext8(sh2_rd8(m, RM));
    if (e.a != e.b)
        RM += 1;
    RN = v;
}
SH2_OP(op_movw_inc) {
    const uint32_t v = sh2_sext16(sh2_rd16(m, RM));
    if (e.a != e.b)
        RM += 2;
    RN = v;
}
SH2_OP(op_movl_inc) {
    const uint32_t v = sh2_rd32(m, RM);
    if (e.a != e.b)
        RM += 4;
    RN = v;
}

// ---- @(R0,Rn) / @(R0,Rm)
// -------------------------------------------------------------------------

SH2_OP(op_movb_store_r0) {
    sh2_wr8(m, c.ea = c.r[0] + RN, RM);
}
SH2_OP(op_movw_store_r0) {
    sh2_wr16(m, c.ea = c.r[0] + RN, RM);
}
SH2_OP(op_movl_store_r0) {
    sh2_wr32(m, c.ea = c.r[0] + RN, RM);
}
SH2_OP(op_movb_load_r0) {
    RN = sh2_sext8(sh2_rd8(m, c.ea = c.r[0] + RM));
}
SH2_OP(op_movw_load_r0) {
    RN = sh2_sext16(sh2_rd16(m, c.ea = c.r[0] + RM));
}
SH2_OP(op_movl_load_r0) {
    RN = sh2_rd32(m, c.ea = c.r[0] + RM);
}

// ---- @(disp,Rn) / @(disp,Rm)
// ---------------------------------------------------------------------

// MOV.L Rm,@(disp,Rn): a = m, b = disp, c = n.
SH2_OP(op_movl_store_disp) {
    sh2_wr32(m, c.ea = c.r[e.c] + 4u * e.b, c.r[e.a]);
}
// MOV.L @(disp,Rm),Rn: a = m, b = disp, c = n.
SH2_OP(op_movl_load_disp) {
    c.r[e.c] = sh2_rd32(m, c.ea = c.r[e.a] + 4u * e.b);
}
// MOV.B/W R0,@(disp,Rn): a = disp, b = n.
SH2_OP(op_movb_store_disp) {
    sh2_wr8(m, c.ea = c.r[e.b] + e.a, c.r[0]);
}
SH2_OP(op_movw_store_disp) {
    sh2_wr16(m, c.ea = c.r[e.b] + 2u * e.a, c.r[0]);
}
// MOV.B/W @(disp,Rm),R0: a = m, b = disp.
SH2_OP(op_movb_load_disp) {
    c.r[0] = sh2_sext8(sh2_rd8(m, c.ea = c.r[e.a] + e.b));
}
SH2_OP(op_movw_load_disp) {
    c.r[0] = sh2_sext16(sh2_rd16(m, c.ea = c.r[e.a] + 2u * e.b));
}

// ---- @(disp,GBR): a = disp ---------------------------------------------------------------------

SH2_OP(op_movb_store_gbr) {
    sh2_wr8(m, c.ea = c.gbr + e.a, c.r[0]);
}
SH2_OP(op_movw_store_gbr) {
    sh2_wr16(m, c.ea = c.gbr + 2u * e.a, c.r[0]);
}
SH2_OP(op_movl_store_gbr) {
    sh2_wr32(m, c.ea = c.gbr + 4u * e.a, c.r[0]);
}
SH2_OP(op_movb_load_gbr) {
    c.r[0] = sh2_sext8(sh2_rd8(m, c.ea = c.gbr + e.a));
}
SH2_OP(op_movw_load_gbr) {
    c.r[0] = sh2_sext16(sh2_rd16(m, c.ea = c.gbr + 2u * e.a));
}
SH2_OP(op_movl_load_gbr) {
    c.r[0] = sh2_rd32(m, c.ea = c.gbr + 4u * e.a);
}

// ---- PC-relative: c.pc holds the instruction address + 2; a = disp, b = n -----------------------

SH2_OP(op_movw_load_pc) {
    RN = sh2_sext16(sh2_rd16(m, c.ea = c.pc + 2u + 2u * e.a));
}
SH2_OP(op_movl_load_pc) {
    RN = sh2_rd32(m, c.ea = ((c.pc + 2u) & ~3u) + 4u * e.a);
}
SH2_OP(op_mova) {
    c.r[0] = c.ea = ((c.pc + 2u) & ~3u) + 4u * e.a;
}

// ---- byte logic on @(R0,GBR): a = imm ----------------------------------------------------------

SH2_OP(op_tst_b) {
    sh2_set_t(c, (sh2_rd8(m, c.ea = c.gbr + c.r[0]) & e.a) == 0);
    c.cycles += 2;
}
SH2_OP(op_and_b) {
    const uint32_t a = c.ea = c.gbr + c.r[0];
    sh2_wr8(m, a, sh2_rd8(m, a) & e.a);
    c.cycles += 2;
}
SH2_OP(op_xor_b) {
    const uint32_t a = c.ea = c.gbr + c.r[0];
    sh2_wr8(m, a, sh2_rd8(m, a) ^ e.a);
    c.cycles += 2;
}
SH2_OP(op_or_b) {
    const uint32_t a = c.ea = c.gbr + c.r[0];
    sh2_wr8(m, a, sh2_rd8(m, a) | e.a);
    c.cycles += 2;
}
// TAS.B @Rn (register in a): a read, then a write; nothing makes the pair indivisible.
SH2_OP(op_tas_b) {
    const uint32_t a = c.ea = c.r[e.a];
    const uint32_t v = sh2_rd8(m, a);
    sh2_set_t(c, v == 0);
    sh2_wr8(m, a, v | 0x80u);
    c.cycles += 3;
}

#undef RM
#undef RN
