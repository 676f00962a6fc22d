#!/usr/bin/env python3
"""Writes the assembly of the shift rewrite check: SH-4 shad/shld instructions in every shape
the rewrite handles (count in a register, count loaded just before, in a branch delay slot,
Rm = Rn, r0 on either side), each between two dumps of r0-r14 and T.

    gen_shift_check.py OUT.s

The file goes through sh2_shifts.py like compiled C. It defines
    uint32_t* shift_reg_checks(uint32_t* dumps, uint32_t* cases)
which writes two 16-word dumps (r0-r14, T) per case and one case word per case, and returns
the end of the case words. Case word: bit 24 = shad, bit 23 = count loaded just before, bit 22
= in a delay slot, bits 8-15 = that count, bits 4-7 = Rm, bits 0-3 = Rn.
"""
import sys


def cases():
    out = []
    generic = [(1, 2, 5, 0x12345678), (1, 2, -7, 0x87654321), (1, 2, -32, 0x87654321),
               (1, 2, 0x40, 0x1234), (1, 2, -33, 0x80000000), (1, 2, 31, 0xFFFFFFFF),
               (1, 2, -1, 0x80000001), (1, 2, 0, 0xCAFEF00D), (3, 3, 3, 0), (3, 3, -2, 0),
               (1, 0, -4, 0x80000010), (0, 4, 9, 0x00F0000F), (6, 7, -20, 0xF0F0F0F0),
               (13, 14, 12, 0x0ABCDEF0), (2, 1, -31, 0xFFFF0000)]
    t = 0
    for op in ("shld", "shad"):
        for rm, rn, count, value in generic:
            out.append(dict(op=op, rm=rm, rn=rn, count=count, value=value, t=t, kind="reg"))
            t ^= 1
        for imm in (0, 1, 2, 5, 16, 17, 24, 31, -1, -2, -5, -8, -9, -16, -17, -24, -25,
                    -31, -32):
            for rn in (2, 0):
                out.append(dict(op=op, rm=1, rn=rn, count=imm, value=0x9ABCDEF1, t=t,
                                kind="const"))
                t ^= 1
        for rm, rn, count, value in generic[:6]:
            out.append(dict(op=op, rm=rm, rn=rn, count=count, value=value, t=t, kind="delay"))
            t ^= 1
    return out


SAVE_ORDER = list(range(8, 15))


def dump_routines(k):
    lines = ["\tbra .Lskip%d" % k, "\tnop", "\t.align 2",
             # dump: stores r0-r14 and T, keeps every register and T
             ".Ldump%d:" % k,
             "\tmov.l r0,@-r15", "\tmov.l r1,@-r15", "\tmovt r0",
             "\tmov.l .Lout%d,r1" % k, "\tmov.l @r1,r1", "\tmov.l r0,@(60,r1)"]
    for r in range(2, 15):
        lines.append("\tmov.l r%d,@(%d,r1)" % (r, 4 * r))
    lines += ["\tmov.l @r15,r0", "\tmov.l r0,@(4,r1)", "\tmov.l @(4,r15),r0", "\tmov.l r0,@r1",
              "\tmov r1,r0", "\tadd #64,r0", "\tmov.l .Lout%d,r1" % k, "\tmov.l r0,@r1",
              "\tadd #-4,r0", "\tmov.l @r0,r0", "\tshlr r0",
              "\tmov.l @r15+,r1", "\trts", "\tmov.l @r15+,r0",
              "\t.align 2", ".Lout%d:" % k, "\t.long out_ptr",
              # setregs: r0-r14 to known values
              ".Lset%d:" % k]
    for r in range(15):
        lines.append("\tmov.l .Lsv%d_%d,r%d" % (k, r, r))
    lines += ["\trts", "\tnop", "\t.align 2"]
    for r in range(15):
        lines.append(".Lsv%d_%d:" % (k, r))
        lines.append("\t.long 0x%08X" % (0xA0000000 | (r << 16) | (r * 0x11)))
    lines.append(".Lskip%d:" % k)
    return lines


def case_lines(i, c, k):
    m, n = "r%d" % c["rm"], "r%d" % c["rn"]
    word = ((c["op"] == "shad") << 24 | (c["kind"] == "const") << 23 |
            (c["kind"] == "delay") << 22 | (c["count"] & 0xFF) << 8 | c["rm"] << 4 | c["rn"])
    lines = ["\tbsr .Lset%d" % k, "\tnop"]
    if c["kind"] != "const":
        lines.append("\tmov.l .Lc%d_m,%s" % (i, m))
    if c["rn"] != c["rm"]:  # with Rm = Rn the count is also the value
        lines.append("\tmov.l .Lc%d_n,%s" % (i, n))
    lines += ["\tbra .Lc%d_go" % i, "\tnop", "\t.align 2",
              ".Lc%d_m:" % i, "\t.long 0x%08X" % (c["count"] & 0xFFFFFFFF),
              ".Lc%d_n:" % i, "\t.long 0x%08X" % c["value"],
              ".Lc%d_go:" % i, "\t%s" % ("sett" if c["t"] else "clrt"),
              "\tbsr .Ldump%d" % k, "\tnop"]
    if c["kind"] == "const":
        lines += ["\tmov #%d,%s" % (c["count"], m), "\t%s %s,%s" % (c["op"], m, n)]
    elif c["kind"] == "delay":
        lines += ["\tbra .Lc%d_after" % i, "\t%s %s,%s" % (c["op"], m, n), "\tnop",
                  ".Lc%d_after:" % i]
    else:
        lines.append("\t%s %s,%s" % (c["op"], m, n))
    lines += ["\tbsr .Ldump%d" % k, "\tnop",
              "\tmov.l .Lc%d_w,r0" % i, "\tmov.l .Lc%d_p,r1" % i, "\tmov.l @r1,r2",
              "\tmov.l r0,@r2", "\tadd #4,r2", "\tmov.l r2,@r1",
              "\tbra .Lc%d_end" % i, "\tnop", "\t.align 2",
              ".Lc%d_w:" % i, "\t.long 0x%08X" % word, ".Lc%d_p:" % i, "\t.long case_ptr",
              ".Lc%d_end:" % i]
    return lines


def main():
    lines = ["\t.text", "\t.align 2", "\t.global shift_reg_checks", "shift_reg_checks:",
             "\tsts.l pr,@-r15"]
    for r in SAVE_ORDER:
        lines.append("\tmov.l r%d,@-r15" % r)
    lines += ["\tmov.l .Lvars,r0", "\tmov.l r4,@r0", "\tmov.l r5,@(4,r0)",
              "\tbra .Lstart", "\tnop", "\t.align 2", ".Lvars:", "\t.long out_ptr", ".Lstart:"]
    group = -1
    for i, c in enumerate(cases()):
        if i % 6 == 0:
            group += 1
            lines += dump_routines(group)
        lines += case_lines(i, c, group)
    lines += ["\tmov.l .Lcp,r0", "\tmov.l @r0,r0"]
    for r in reversed(SAVE_ORDER):
        lines.append("\tmov.l @r15+,r%d" % r)
    lines += ["\tlds.l @r15+,pr", "\trts", "\tnop", "\t.align 2", ".Lcp:", "\t.long case_ptr",
              "\t.data", "\t.align 2", "out_ptr:", "\t.long 0", "case_ptr:", "\t.long 0"]
    with open(sys.argv[1], "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
