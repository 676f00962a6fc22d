// Shared helpers of the SH-2 semantic routines: status-register bits, operand extension and the
// memory accesses the routines make through the bus.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/bus.h"
#include "board/sh2_cpu.h"
#include "board/sh2_decode.h"

#if defined(__GNUC__)
#define SH2_INLINE inline __attribute__((always_inline))
#else
#define SH2_INLINE inline
#endif

// A semantic routine: the processor, the board and the instruction's decode entry.
#define SH2_OP(name)                                                                               \
    SH2_INLINE void name([[maybe_unused]] Sh2Cpu& c, [[maybe_unused]] Board& m,                    \
                         [[maybe_unused]] Sh2DecodeEntry e)

// Status register: T bit 0, S bit 1, interrupt mask I bits 4-7, Q bit 8, M bit 9.
constexpr uint32_t kSrT = 1u << 0;
constexpr uint32_t kSrS = 1u << 1;
constexpr uint32_t kSrMaskShift = 4;
constexpr uint32_t kSrI = 0xFu << kSrMaskShift;
constexpr uint32_t kSrQ = 1u << 8;
constexpr uint32_t kSrM = 1u << 9;
constexpr uint32_t kSrWritable = 0x3F3;

SH2_INLINE uint32_t sh2_t(const Sh2Cpu& c) {
    return c.sr & kSrT;
}
SH2_INLINE void sh2_set_t(Sh2Cpu& c, bool t) {
    c.sr = (c.sr & ~kSrT) | static_cast<uint32_t>(t);
}

SH2_INLINE uint32_t sh2_sext8(uint32_t v) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v)));
}
SH2_INLINE uint32_t sh2_sext16(uint32_t v) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v)));
}

// Memory accesses of the routines; the returned values are zero-extended.
SH2_INLINE uint32_t sh2_rd8(Board& m, uint32_t a) {
    return bus_fast_read8(m, a);
}
SH2_INLINE uint32_t sh2_rd16(Board& m, uint32_t a) {
    return bus_fast_read16(m, a);
}
SH2_INLINE uint32_t sh2_rd32(Board& m, uint32_t a) {
    return bus_fast_read32(m, a);
}
SH2_INLINE void sh2_wr8(Board& m, uint32_t a, uint32_t v) {
    bus_fast_write8(m, a, v);
}
SH2_INLINE void sh2_wr16(Board& m, uint32_t a, uint32_t v) {
    bus_fast_write16(m, a, v);
}
SH2_INLINE void sh2_wr32(Board& m, uint32_t a, uint32_t v) {
    bus_fast_write32(m, a, v);
}
