// The SH-2's view of the board: address folding, the memory map and the I/O ports.
//
// The six public operations work on the current board (bus_set_board). The inline bus_fast_*
// forms take the board explicitly; the core uses them so that work RAM and the program ROM are
// reached with one range test and one array access. Everything else goes to the out-of-line
// slow path in bus.cpp.
#pragma once

#include <cstdint>

#include "board/board.h"

// The board every bus operation works on; set by the board reset and at the start of a frame.
void bus_set_board(Board* board);
Board* bus_board();

// Closes the I/O trace file and forgets both trace decisions, so that the next traced access
// looks at AW_TRACE_IO, AW_TRACE_FRAMES and AW_TRACE_ONCHIP again (tests and tools).
void bus_trace_restart();

uint8_t bus_read8(uint32_t address);
uint16_t bus_read16(uint32_t address);
uint32_t bus_read32(uint32_t address);
void bus_write8(uint32_t address, uint8_t value);
void bus_write16(uint32_t address, uint16_t value);
void bus_write32(uint32_t address, uint32_t value);

// Any access of size 1, 2 or 4 bytes; reads return the value in the low bits.
uint32_t bus_slow_read(Board& board, uint32_t address, int size);
void bus_slow_write(Board& board, uint32_t address, uint32_t value, int size);

// After folding, an address belongs to work RAM when (address AND kBusRegionMask) equals
// 0x06000000 and to the program ROM when it equals 0: the mask keeps the bits that must be
// clear for the address to fold (31, 30, 28) and the region bits 26-20, and drops the mirror
// bits 29 and 27.
constexpr uint32_t kBusRegionMask = 0xD7F00000;
constexpr uint32_t kBusWorkRamBase = 0x06000000;

#if defined(__GNUC__)
#define BUS_INLINE inline __attribute__((always_inline))
#else
#define BUS_INLINE inline
#endif

// Bit position of the byte or halfword at address inside its big-endian 32-bit word.
constexpr unsigned bus_lane_shift8(uint32_t address) {
    return (~address & 3u) << 3;
}
constexpr unsigned bus_lane_shift16(uint32_t address) {
    return (~address & 2u) << 3;
}

BUS_INLINE uint32_t bus_fast_read32(Board& board, uint32_t address) {
    const uint32_t region = address & kBusRegionMask;
    if (region == kBusWorkRamBase)
        return board.work_ram[(address & 0xFFFFC) >> 2];
    if (region == 0)
        return board.program[(address & 0xFFFFC) >> 2];
    return bus_slow_read(board, address, 4);
}

BUS_INLINE uint32_t bus_fast_read16(Board& board, uint32_t address) {
    const uint32_t region = address & kBusRegionMask;
    if (region == kBusWorkRamBase)
        return (board.work_ram[(address & 0xFFFFC) >> 2] >> bus_lane_shift16(address)) & 0xFFFF;
    if (region == 0)
        return (board.program[(address & 0xFFFFC) >> 2] >> bus_lane_shift16(address)) & 0xFFFF;
    return bus_slow_read(board, address, 2);
}

BUS_INLINE uint32_t bus_fast_read8(Board& board, uint32_t address) {
    const uint32_t region = address & kBusRegionMask;
    if (region == kBusWorkRamBase)
        return (board.work_ram[(address & 0xFFFFC) >> 2] >> bus_lane_shift8(address)) & 0xFF;
    if (region == 0)
        return (board.program[(address & 0xFFFFC) >> 2] >> bus_lane_shift8(address)) & 0xFF;
    return bus_slow_read(board, address, 1);
}

BUS_INLINE void bus_fast_write32(Board& board, uint32_t address, uint32_t value) {
    if ((address & kBusRegionMask) == kBusWorkRamBase)
        board.work_ram[(address & 0xFFFFC) >> 2] = value;
    else
        bus_slow_write(board, address, value, 4);
}

BUS_INLINE void bus_fast_write16(Board& board, uint32_t address, uint32_t value) {
    if ((address & kBusRegionMask) == kBusWorkRamBase) {
        uint32_t& word = board.work_ram[(address & 0xFFFFC) >> 2];
        const unsigned shift = bus_lane_shift16(address);
        word = (word & ~(0xFFFFu << shift)) | ((value & 0xFFFFu) << shift);
    } else {
        bus_slow_write(board, address, value & 0xFFFF, 2);
    }
}

BUS_INLINE void bus_fast_write8(Board& board, uint32_t address, uint32_t value) {
    if ((address & kBusRegionMask) == kBusWorkRamBase) {
        uint32_t& word = board.work_ram[(address & 0xFFFFC) >> 2];
        const unsigned shift = bus_lane_shift8(address);
        word = (word & ~(0xFFu << shift)) | ((value & 0xFFu) << shift);
    } else {
        bus_slow_write(board, address, value & 0xFF, 1);
    }
}
