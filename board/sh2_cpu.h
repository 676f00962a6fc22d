// SH-2 processor state and the execution core's entry points.
#pragma once

#include <cstdint>

struct Board;

// The processor of a board: the core reaches memory through the board that holds it as its first
// member, so an Sh2Cpu is only ever run inside a Board.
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

// Power-on reset of the processor: registers cleared (held_lines kept), SR = 0xF0, PC and R15
// from the reset vectors at addresses 0 and 4.
void sh2_reset(Sh2Cpu& cpu);
// Runs until cycles reaches target. Returns 0, or -1 when the program stopped (its next
// instruction address is 0xFFFFFFFF; sh2_stop_pc tells where).
int sh2_run(Sh2Cpu& cpu, uint64_t target);
// Executes the one instruction (with its delay slot) at address; returns the address of the next
// instruction to run, or 0xFFFFFFFF to stop.
uint32_t sh2_step(Sh2Cpu& cpu, uint32_t address);
uint32_t sh2_stop_pc(const Sh2Cpu& cpu);
