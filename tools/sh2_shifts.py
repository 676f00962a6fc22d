#!/usr/bin/env python3
"""Rewrites the SH-3/SH-4 dynamic shifts (shad, shld) in a GCC assembly file into SH-2 code.

    sh2_shifts.py IN.s OUT.s

shld Rm,Rn shifts Rn left by Rm & 31 when Rm >= 0, else logically right by (~Rm & 31) + 1
(1 to 32); shad does the same with an arithmetic right shift. The replacement keeps every
register but Rn and the T bit as they were. When the shift count was loaded by the instruction
just before (mov #imm,Rm) the shift becomes a fixed sequence; otherwise a short loop over
saved scratch registers. A shift in a branch delay slot is moved in front of the branch when
the branch does not read Rn. Anything it cannot rewrite safely is an error, so the SH-2
assembler never sees a wrong program.
"""
import re
import sys

INSN = re.compile(r"^(\s*)([a-z][a-z0-9./]*)(?:\s+([^!]*?))?\s*(!.*)?$")
REG = re.compile(r"^r([0-9]|1[0-5])$")
LABEL = re.compile(r"^\s*[\w.$]+:")
DELAYED = {"bra", "bsr", "braf", "bsrf", "jmp", "jsr", "rts", "rte", "bt/s", "bf/s"}


class RewriteError(Exception):
    pass


def reg(text):
    m = REG.match(text.strip())
    if not m:
        raise RewriteError("unexpected shift operand %r" % text)
    return int(m.group(1))


def parse(line):
    """(mnemonic, operands) of an instruction line, or None for labels, directives, blanks."""
    if not line.strip() or line.lstrip().startswith(("!", ".")) or line.rstrip().endswith(":"):
        return None
    if LABEL.match(line):
        return None
    m = INSN.match(line)
    if not m:
        return None
    return m.group(2), (m.group(3) or "").strip()


class Rewriter:
    def __init__(self):
        self.count = 0

    def label(self, tag):
        return ".Lsh2s%d_%s" % (self.count, tag)

    def scratch(self, avoid, n):
        regs = [r for r in range(8) if r not in avoid]
        return ["r%d" % r for r in regs[:n]]

    def with_saved_t(self, rn, body):
        (b,) = self.scratch({rn}, 1)
        return ["mov.l %s,@-r15" % b, "movt %s" % b] + body + ["shlr %s" % b,
                                                                "mov.l @r15+,%s" % b]

    def constant(self, op, rn, imm):
        n = "r%d" % rn
        if imm >= 0:
            d = imm & 31
            out = []
            for step, insn in ((16, "shll16"), (8, "shll8"), (2, "shll2")):
                while d >= step:
                    out.append("%s %s" % (insn, n))
                    d -= step
            if d:
                out.append("add %s,%s" % (n, n))
            return out
        d = (~imm & 31) + 1
        if op == "shld":
            if d == 32:
                return ["mov #0,%s" % n]
            out = []
            for step, insn in ((16, "shlr16"), (8, "shlr8"), (2, "shlr2")):
                while d >= step:
                    out.append("%s %s" % (insn, n))
                    d -= step
            if d:
                out += self.with_saved_t(rn, ["shlr %s" % n])
            return out
        out = []
        if d >= 24:
            out += ["shlr16 %s" % n, "shlr8 %s" % n, "exts.b %s,%s" % (n, n)]
            d -= 24
        elif d >= 16:
            out += ["shlr16 %s" % n, "exts.w %s,%s" % (n, n)]
            d -= 16
        if d:
            out += self.with_saved_t(rn, ["shar %s" % n] * d)
        return out

    def generic(self, op, rm, rn):
        a, b, c = self.scratch({rm, rn}, 3)
        m, n = "r%d" % rm, "r%d" % rn
        left, right, done = self.label("l"), self.label("r"), self.label("d")
        loop_l, loop_r = self.label("ll"), self.label("rl")
        down = "shlr" if op == "shld" else "shar"
        return [
            "mov.l %s,@-r15" % a, "mov.l %s,@-r15" % b, "mov.l %s,@-r15" % c,
            "movt %s" % b,
            "mov #31,%s" % c,
            "cmp/pz %s" % m,
            "bt/s %s" % left,
            "mov %s,%s" % (m, a),
            # right: (~Rm & 31) + 1 steps, 32 giving zero or the sign everywhere
            "not %s,%s" % (a, a),
            "and %s,%s" % (c, a),
            "add #1,%s" % a,
            "%s:" % loop_r,
            "%s %s" % (down, n),
            "dt %s" % a,
            "bf %s" % loop_r,
            "bra %s" % done,
            "nop",
            "%s:" % left,
            "and %s,%s" % (c, a),
            "tst %s,%s" % (a, a),
            "bt %s" % done,
            "%s:" % loop_l,
            "add %s,%s" % (n, n),
            "dt %s" % a,
            "bf %s" % loop_l,
            "%s:" % done,
            "shlr %s" % b,
            "mov.l @r15+,%s" % c, "mov.l @r15+,%s" % b, "mov.l @r15+,%s" % a,
        ]

    def expand(self, op, operands, prev):
        parts = operands.split(",")
        if len(parts) != 2:
            raise RewriteError("unexpected operands %r" % operands)
        rm, rn = reg(parts[0]), reg(parts[1])
        if 15 in (rm, rn):
            raise RewriteError("shift involving r15")
        self.count += 1
        if prev and prev[0] == "mov":
            p = [x.strip() for x in prev[1].split(",")]
            if len(p) == 2 and p[0].startswith("#") and REG.match(p[1]) and reg(p[1]) == rm \
                    and rm != rn:
                try:
                    imm = int(p[0][1:], 0)
                except ValueError:
                    imm = None
                if imm is not None:
                    return self.constant(op, rn, imm)
        return self.generic(op, rm, rn)


def branch_reads(op, operands):
    m = re.findall(r"r(1[0-5]|[0-9])\b", operands)
    return {int(x) for x in m} if op in ("jmp", "jsr", "braf", "bsrf") else set()


ROOM = "room for the SH-2 form"


def has_room(lines, index):
    """Whether the compiler plugin reserved room after the shift at lines[index] (directly, or
    after the branch whose delay slot it fills)."""
    return any(ROOM in line for line in lines[index + 1:index + 5])


def rewrite(lines, warn=None):
    rw = Rewriter()
    out = []
    prev = None       # last instruction (mnemonic, operands), None after a label
    prev_index = -1   # its index in out
    for lineno, line in enumerate(lines, 1):
        stripped = line.rstrip("\n")
        parsed = parse(stripped)
        if parsed is None:
            if LABEL.match(stripped):
                prev = None
            out.append(stripped)
            continue
        op, operands = parsed
        if op in ("shad", "shld"):
            if warn and not has_room(lines, lineno - 1):
                warn("line %d: no room reserved after this shift; the compiler's branches and "
                     "constant pools may end up out of range" % lineno)
            try:
                if prev and prev[0] in DELAYED:
                    rn = reg(operands.split(",")[1])
                    if rn in branch_reads(*prev):
                        raise RewriteError("shift in the delay slot of a branch reading r%d" % rn)
                    seq = rw.expand(op, operands, None)
                    branch = out.pop(prev_index)
                    out += ["\t" + s if not s.endswith(":") else s for s in seq]
                    out.append(branch)
                    out.append("\tnop")
                    prev = ("nop", "")
                    prev_index = len(out) - 1
                    continue
                seq = rw.expand(op, operands, prev)
            except RewriteError as e:
                raise RewriteError("line %d: %s" % (lineno, e))
            out += ["\t" + s if not s.endswith(":") else s for s in seq]
            prev = None
            prev_index = -1
            continue
        out.append(stripped)
        prev = parsed
        prev_index = len(out) - 1
    return out


def main():
    args = sys.argv[1:]
    check_room = "--no-room-check" not in args
    args = [a for a in args if a != "--no-room-check"]
    if len(args) != 2:
        sys.stderr.write("usage: sh2_shifts.py [--no-room-check] IN.s OUT.s\n")
        return 2
    with open(args[0]) as f:
        lines = f.readlines()
    try:
        warn = lambda m: sys.stderr.write("%s: warning: %s\n" % (args[0], m))
        out = rewrite(lines, warn if check_room else None)
    except RewriteError as e:
        sys.stderr.write("%s: %s\n" % (args[0], e))
        return 1
    tmp = args[1] + ".tmp"
    with open(tmp, "w") as f:
        f.write("\n".join(out) + "\n")
    import os
    os.replace(tmp, args[1])
    return 0


if __name__ == "__main__":
    sys.exit(main())
