// Minimal processor entry points until the execution core is in place.
#include "board/sh2_cpu.h"

// Interrupt requests are only recorded in the processor state, and nothing here acts on them;
// sh2_run executes no instructions, it just raises the cycle counter to target, never lowering it.
void sh2_set_irq_line(Sh2Cpu& cpu, int line, bool raised) {
    if (raised)
        cpu.irq_lines |= 1u << line;
    else
        cpu.irq_lines &= ~(1u << line);
}

void sh2_set_onchip_irq(Sh2Cpu& cpu, int32_t level, uint32_t vector) {
    cpu.onchip_level = level;
    cpu.onchip_vector = vector;
}

void sh2_reset(Sh2Cpu& cpu) {
    cpu.sr = 0xF0;
}

int sh2_run(Sh2Cpu& cpu, uint64_t target) {
    if (cpu.cycles < target)
        cpu.cycles = target;
    return 0;
}

uint32_t sh2_stop_pc(const Sh2Cpu& cpu) {
    return cpu.pc;
}
