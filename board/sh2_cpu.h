// SH-2 processor state and the execution core's entry points.
#pragma once

#include <cstdint>

struct Board;

struct Sh2Cpu {
    uint32_t r[16];
    uint32_t pc;
    uint32_t pr;
    uint32_t sr;
    uint32_t gbr;
    uint32_t vbr;
    uint32_t mach;
    uint32_t macl;
    uint32_t ea;
    uint32_t spare;
    uint64_t cycles;
    uint64_t instructions;
    uint32_t irq_lines;
    int32_t onchip_level;
    uint32_t onchip_vector;
    uint8_t nmi_pending;
    uint8_t sleep_state;
    uint8_t irq_check;
    uint8_t halted;
    uint32_t held_lines;
};

// Raises (raised = true) or withdraws an external interrupt line; line L has level L.
void sh2_set_irq_line(Sh2Cpu& cpu, int line, bool raised);
// Sets the on-chip modules' interrupt request; level -1 withdraws it.
void sh2_set_onchip_irq(Sh2Cpu& cpu, int32_t level, uint32_t vector);
