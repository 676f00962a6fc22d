// SH7604 on-chip register file.
#include "board/onchip.h"

#include "board/board.h"

uint32_t onchip_read(Board& board, uint32_t address, int size) {
    uint32_t offset = address & 0x1FF;
    uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | board.onchip.regs[(offset + i) & 0x1FF];
    return value;
}

void onchip_write(Board& board, uint32_t address, uint32_t value, int size) {
    uint32_t offset = address & 0x1FF;
    for (int i = size - 1; i >= 0; --i, value >>= 8)
        board.onchip.regs[(offset + i) & 0x1FF] = static_cast<uint8_t>(value);
}

void frt_service(Board& board) {
    board.onchip.frt_next_event = -1;
}
