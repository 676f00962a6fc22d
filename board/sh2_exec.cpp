// The SH-2 execution core: reset, the run loop, one step with delayed branches and their slots,
// exceptions, interrupt evaluation and sleep. Every instruction is fetched through the bus, looked
// up in the decode table and dispatched once; the semantic routines are inlined into the switch.
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "board/board.h"
#include "board/bus.h"
#include "board/sh2_cpu.h"
#include "board/sh2_decode.h"
#include "board/sh2_ops_list.h"

#if defined(__GNUC__)
#define SH2_LIKELY(x) __builtin_expect(!!(x), 1)
#define SH2_UNLIKELY(x) __builtin_expect(!!(x), 0)
#define SH2_NOINLINE __attribute__((noinline))
#define SH2_UNREACHABLE() __builtin_unreachable()
#else
#define SH2_UNREACHABLE() return kStop
#define SH2_LIKELY(x) (x)
#define SH2_UNLIKELY(x) (x)
#define SH2_NOINLINE
#endif

static_assert(std::is_standard_layout_v<Board>, "the board record is a plain record");
static_assert(offsetof(Board, cpu) == 0, "the processor is the board's first member");

namespace {

constexpr uint32_t kStop = 0xFFFFFFFF;
constexpr uint32_t kVectorIllegal = 4;
constexpr uint32_t kVectorNmi = 11;
constexpr uint32_t kVectorIrqBase = 64;

uint32_t g_stop_pc = 0;

// The processor is the first member of its board.
Board& board_of(Sh2Cpu& cpu) {
    return *reinterpret_cast<Board*>(&cpu);
}

SH2_INLINE uint32_t fetch(Board& m, uint32_t address) {
    return bus_fast_read16(m, address);
}

// Pushes SR and the return address on the R15 stack and returns the handler's address.
SH2_NOINLINE uint32_t exception_entry(Sh2Cpu& c, Board& m, uint32_t return_address,
                                      uint32_t vector) {
    c.r[15] -= 4;
    bus_fast_write32(m, c.r[15], c.sr);
    c.r[15] -= 4;
    bus_fast_write32(m, c.r[15], return_address);
    return bus_fast_read32(m, c.vbr + 4 * vector);
}

// Runs one ordinary operation; insn_pc is the instruction's address + 2 (what pc-relative forms
// see in pc).
SH2_INLINE void run_operation(Sh2Cpu& c, Board& m, Sh2DecodeEntry e, uint32_t insn_pc) {
    switch (e.op) {
#define SH2_CASE(id, fn, pcrel)                                                                    \
    case id:                                                                                       \
        if (pcrel)                                                                                 \
            c.pc = insn_pc;                                                                        \
        fn(c, m, e);                                                                               \
        break;
        SH2_OPERATIONS(SH2_CASE)
#undef SH2_CASE
    default: break;
    }
}

// The delay slot of a branch at A whose target is already decided.
SH2_INLINE uint32_t delay_slot(Sh2Cpu& c, Board& m, uint32_t slot_word, uint32_t a,
                               uint32_t target) {
    const Sh2DecodeEntry s = sh2_decode_table[slot_word];
    if (SH2_LIKELY(s.kind <= kSh2WritesSr)) {
        run_operation(c, m, s, a + 4);
        c.cycles += 1;
        return target;
    }
    // A branch, TRAPA, SLEEP or an illegal word in a slot abandons the branch.
    c.cycles += 5;
    return exception_entry(c, m, a + 2, kVectorIllegal);
}

SH2_NOINLINE uint32_t rte_restore(Sh2Cpu& c, Board& m) {
    const uint32_t target = bus_fast_read32(m, c.r[15]);
    c.sr = bus_fast_read32(m, c.r[15] + 4) & kSrWritable;
    c.r[15] += 8;
    c.irq_check = 1;
    return target;
}

SH2_NOINLINE uint32_t sleep_step(Sh2Cpu& c, uint32_t a) {
    c.cycles += 3;
    if (c.sleep_state == 2) {
        c.sleep_state = 0;
        return a + 2;
    }
    c.sleep_state = 1;
    return a;
}

// The dispatch key: the operation id for ordinary instructions, 128 + kind for the others.
SH2_INLINE unsigned dispatch_key(Sh2DecodeEntry e) {
    return e.op ? e.op : 128u + e.kind;
}

// One instruction (with its delay slot) at A; returns the next address or kStop. The delayed
// kinds read the slot word first, then decide the target and their effects, and leave the
// switch to the one shared delay-slot execution at the end.
SH2_INLINE uint32_t step(Sh2Cpu& c, Board& m, uint32_t a) {
    const Sh2DecodeEntry e = sh2_decode_table[fetch(m, a)];
    const uint32_t n = a + 2;
    const uint32_t relative = a + 4 + 2 * static_cast<int32_t>(e.disp);
    uint32_t slot = 0, target = 0;
    switch (dispatch_key(e)) {
#define SH2_CASE(id, fn, pcrel)                                                                    \
    case id:                                                                                       \
        if (pcrel)                                                                                 \
            c.pc = n;                                                                              \
        fn(c, m, e);                                                                               \
        c.cycles += 1;                                                                             \
        return n;
        SH2_OPERATIONS(SH2_CASE)
#undef SH2_CASE
    case 128 + kSh2Bt:
        if (c.sr & kSrT) {
            c.cycles += 3;
            return relative;
        }
        c.cycles += 1;
        return n;
    case 128 + kSh2Bf:
        if (!(c.sr & kSrT)) {
            c.cycles += 3;
            return relative;
        }
        c.cycles += 1;
        return n;
    case 128 + kSh2BtS:
        slot = fetch(m, n);
        if (!(c.sr & kSrT)) {
            c.cycles += 1;
            return n;
        }
        target = relative;
        break;
    case 128 + kSh2BfS:
        slot = fetch(m, n);
        if (c.sr & kSrT) {
            c.cycles += 1;
            return n;
        }
        target = relative;
        break;
    case 128 + kSh2Bra:
        slot = fetch(m, n);
        target = relative;
        break;
    case 128 + kSh2Bsr:
        slot = fetch(m, n);
        target = relative;
        c.pr = a + 4;
        break;
    case 128 + kSh2Braf:
        slot = fetch(m, n);
        target = c.r[e.a] + a + 4;
        break;
    case 128 + kSh2Bsrf:
        slot = fetch(m, n);
        target = c.r[e.a] + a + 4;
        c.pr = a + 4;
        break;
    case 128 + kSh2Jmp:
        slot = fetch(m, n);
        target = c.r[e.a];
        break;
    case 128 + kSh2Jsr:
        slot = fetch(m, n);
        target = c.r[e.a];
        c.pr = a + 4;
        break;
    case 128 + kSh2Rts:
        slot = fetch(m, n);
        target = c.pr;
        break;
    case 128 + kSh2Rte:
        slot = fetch(m, n);
        target = rte_restore(c, m);
        c.cycles += 2;
        break;
    case 128 + kSh2Trapa:
        c.ea = c.vbr + 4u * e.a;
        c.cycles += 8;
        return exception_entry(c, m, n, e.a);
    case 128 + kSh2Sleep: return sleep_step(c, a);
    case 128 + kSh2Illegal: c.cycles += 6; return exception_entry(c, m, a, kVectorIllegal);
    default: // no other key exists: op is 1-128 exactly when kind is 0-2
        SH2_UNREACHABLE();
    }
    c.cycles += 2;
    return delay_slot(c, m, slot, a, target);
}

// Takes an accepted interrupt of the given level through the vector.
void accept(Sh2Cpu& c, Board& m, int32_t level, uint32_t vector) {
    c.pc = exception_entry(c, m, c.pc, vector);
    const uint32_t mask = level > 15 ? 15u : static_cast<uint32_t>(level);
    c.sr = (c.sr & ~kSrI) | (mask << kSrMaskShift);
    if (c.sleep_state == 1)
        c.sleep_state = 2;
}

// Evaluates the pending requests; returns true when one was accepted.
bool evaluate_interrupts(Sh2Cpu& c, Board& m) {
    c.irq_check = 0;
    if (c.nmi_pending) {
        c.nmi_pending = 0;
        accept(c, m, 15, kVectorNmi);
        return true;
    }
    const int32_t mask = static_cast<int32_t>((c.sr & kSrI) >> kSrMaskShift);
    const int32_t onchip = c.onchip_level;
    const uint32_t lines = c.irq_lines;
    if (lines == 0) {
        if (onchip < 0 || onchip <= mask)
            return false;
        c.onchip_level = -1;
        accept(c, m, onchip, c.onchip_vector);
        return true;
    }
    const int32_t highest = 31 - std::countl_zero(lines);
    const int32_t level = highest > onchip ? highest : onchip;
    if (level <= mask)
        return false;
    if (level == onchip) {
        // An on-chip request wins a tie with a line of the same level; the line stays pending.
        c.onchip_level = -1;
        accept(c, m, onchip, c.onchip_vector);
        return true;
    }
    if (!(c.held_lines & (1u << level)))
        c.irq_lines &= ~(1u << level);
    accept(c, m, level, kVectorIrqBase + static_cast<uint32_t>(level) / 2);
    return true;
}

// True when the top of the loop has something to do: an interrupt evaluation, sleep or halt.
// The flag bytes sleep_state, irq_check and halted follow nmi_pending and are read as one word.
SH2_INLINE bool rare_work(const Sh2Cpu& c) {
    static_assert(offsetof(Sh2Cpu, sleep_state) == offsetof(Sh2Cpu, nmi_pending) + 1 &&
                      offsetof(Sh2Cpu, irq_check) == offsetof(Sh2Cpu, nmi_pending) + 2 &&
                      offsetof(Sh2Cpu, halted) == offsetof(Sh2Cpu, nmi_pending) + 3,
                  "the four flag bytes are adjacent");
    constexpr uint8_t mask_bytes[4] = {0, 0xFF, 0xFF, 0xFF};
    constexpr uint32_t mask = std::bit_cast<uint32_t>(mask_bytes);
    uint32_t flags;
    std::memcpy(&flags, &c.nmi_pending, 4);
    return (flags & mask) != 0;
}

// The rare work at the top of a run-loop iteration. Returns 1 to go on with the step, 0 when the
// target is consumed (sleep or halt) and -1 when the program stopped.
SH2_NOINLINE int top_of_loop(Sh2Cpu& c, Board& m, uint64_t target) {
    bool accepted = false;
    if (c.irq_check)
        accepted = evaluate_interrupts(c, m);
    if (!accepted && c.sleep_state == 1) {
        c.cycles = target;
        return 0;
    }
    if (c.halted) {
        c.cycles = target;
        return 0;
    }
    if (c.pc == kStop) {
        g_stop_pc = c.pc;
        return -1;
    }
    return 1;
}

} // namespace

void sh2_set_irq_line(Sh2Cpu& cpu, int line, bool raised) {
    const uint32_t bit = 1u << (line & 31);
    if (!raised) {
        cpu.irq_lines &= ~bit;
        return;
    }
    cpu.halted = 0;
    if (cpu.irq_lines & bit)
        return;
    cpu.irq_lines |= bit;
    cpu.irq_check = 1;
}

void sh2_set_onchip_irq(Sh2Cpu& cpu, int32_t level, uint32_t vector) {
    cpu.onchip_level = level;
    cpu.onchip_vector = vector;
    cpu.irq_check = 1;
}

void sh2_reset(Sh2Cpu& cpu) {
    const uint32_t held = cpu.held_lines;
    cpu = Sh2Cpu{};
    cpu.held_lines = held;
    cpu.onchip_level = -1;
    cpu.sr = 0xF0;
    Board& m = board_of(cpu);
    cpu.pc = bus_fast_read32(m, 0);
    cpu.r[15] = bus_fast_read32(m, 4);
}

uint32_t sh2_step(Sh2Cpu& cpu, uint32_t address) {
    return step(cpu, board_of(cpu), address);
}

namespace {

// The run loop: one fetch, one table look-up and one switch per instruction; pc and the step
// count live in locals, everything a bus access may look at (pc, cycles) in the record.
int run_loop(Sh2Cpu& cpu, Board& m, uint64_t target) {
    uint64_t steps = 0;
    int result = 0;
    uint32_t pc = cpu.pc;
    while (cpu.cycles < target) {
        if (SH2_UNLIKELY(rare_work(cpu))) {
            cpu.pc = pc;
            result = top_of_loop(cpu, m, target);
            pc = cpu.pc; // an accepted interrupt moved it, also when the core then halts
            if (result <= 0)
                break;
        }
        cpu.pc = pc;
        const uint32_t next = step(cpu, m, pc);
        if (SH2_UNLIKELY(next == kStop)) {
            cpu.pc = pc;
            g_stop_pc = pc;
            result = -1;
            break;
        }
        pc = next;
        steps += 1;
    }
    if (result >= 0)
        cpu.pc = pc;
    cpu.instructions += steps;
    return result < 0 ? -1 : 0;
}

} // namespace

int sh2_run(Sh2Cpu& cpu, uint64_t target) {
    if (cpu.pc == kStop) {
        g_stop_pc = cpu.pc;
        return -1;
    }
    return run_loop(cpu, board_of(cpu), target);
}

uint32_t sh2_stop_pc(const Sh2Cpu&) {
    return g_stop_pc;
}
