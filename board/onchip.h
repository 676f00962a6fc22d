// SH7604 on-chip modules: the register file, the free-running timer and the divider.
#pragma once

#include <cstdint>

struct Board;

struct OnChip {
    uint8_t regs[512]; // byte n is address 0xFFFFFE00 + n
    int64_t frt_next_event;
};

// Accesses to 0xFFFFFE00-0xFFFFFFFF; size is 1, 2 or 4 bytes, the address aligned to it.
uint32_t onchip_read(Board& board, uint32_t address, int size);
void onchip_write(Board& board, uint32_t address, uint32_t value, int size);
// Serves the free-running timer once the cycle counter has reached frt_next_event.
void frt_service(Board& board);
