// SH-2 semantic routines: the T-bit and no-operand instructions and the moves to and from the
// control (SR, GBR, VBR) and system (MACH, MACL, PR) registers. A write to SR keeps the bits of
// 0x3F3 and asks the core to re-evaluate interrupts. The register is in a for every form.
#pragma once

#include "board/sh2_ops_base.h"

#define RA c.r[e.a]

SH2_OP(op_clrt) {
    c.sr &= ~kSrT;
}
SH2_OP(op_sett) {
    c.sr |= kSrT;
}
SH2_OP(op_nop) {}

SH2_OP(op_stc_sr) {
    RA = c.sr;
}
SH2_OP(op_stc_gbr) {
    RA = c.gbr;
}
SH2_OP(op_stc_vbr) {
    RA = c.vbr;
}
SH2_OP(op_sts_mach) {
    RA = c.mach;
}
SH2_OP(op_sts_macl) {
    RA = c.macl;
}
SH2_OP(op_sts_pr) {
    RA = c.pr;
}

SH2_OP(op_ldc_sr) {
    c.sr = RA & kSrWritable;
    c.irq_check = 1;
}
SH2_OP(op_ldc_gbr) {
    c.gbr = RA;
}
SH2_OP(op_ldc_vbr) {
    c.vbr = RA;
}
SH2_OP(op_lds_mach) {
    c.mach = RA;
}
SH2_OP(op_lds_macl) {
    c.macl = RA;
}
SH2_OP(op_lds_pr) {
    c.pr = RA;
}

// STC.L / STS.L reg,@-Rn.
SH2_INLINE void sh2_push(Sh2Cpu& c, Board& m, uint32_t& rn, uint32_t value) {
    rn -= 4;
    sh2_wr32(m, c.ea = rn, value);
}
SH2_OP(op_stcl_sr) {
    sh2_push(c, m, RA, c.sr);
    c.cycles += 1;
}
SH2_OP(op_stcl_gbr) {
    sh2_push(c, m, RA, c.gbr);
    c.cycles += 1;
}
SH2_OP(op_stcl_vbr) {
    sh2_push(c, m, RA, c.vbr);
    c.cycles += 1;
}
SH2_OP(op_stsl_mach) {
    sh2_push(c, m, RA, c.mach);
}
SH2_OP(op_stsl_macl) {
    sh2_push(c, m, RA, c.macl);
}
SH2_OP(op_stsl_pr) {
    sh2_push(c, m, RA, c.pr);
}

// LDC.L / LDS.L @Rm+,reg: the long is loaded, then Rm advances.
SH2_INLINE uint32_t sh2_pop(Sh2Cpu& c, Board& m, uint32_t& rm) {
    const uint32_t v = sh2_rd32(m, c.ea = rm);
    rm += 4;
    return v;
}
SH2_OP(op_ldcl_sr) {
    const uint32_t v = sh2_pop(c, m, RA);
    c.sr = v & kSrWritable;
    c.irq_check = 1;
    c.cycles += 2;
}
SH2_OP(op_ldcl_gbr) {
    const uint32_t v = sh2_pop(c, m, RA);
    c.gbr = v;
    c.cycles += 2;
}
SH2_OP(op_ldcl_vbr) {
    const uint32_t v = sh2_pop(c, m, RA);
    c.vbr = v;
    c.cycles += 2;
}
SH2_OP(op_ldsl_mach) {
    c.mach = sh2_pop(c, m, RA);
}
SH2_OP(op_ldsl_macl) {
    c.macl = sh2_pop(c, m, RA);
}
SH2_OP(op_ldsl_pr) {
    c.pr = sh2_pop(c, m, RA);
}

#undef RA
