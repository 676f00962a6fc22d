// SH7604 on-chip modules: the register file, the free-running timer and the divider.
#pragma once

#include <cstdint>

struct OnChip {
    uint8_t regs[512];
    int64_t frt_next_event;
};
