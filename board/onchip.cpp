// SH7604 on-chip register file: routes reads and writes of 0xFFFFFE00-0xFFFFFFFF to the
// free-running timer, the division unit or plain storage, derives the FRT's interrupt request
// from the interrupt controller's registers. (The bus prints the on-chip write trace.)
#include "board/onchip.h"

#include <cstring>

#include "board/board.h"
#include "board/snapshot_stream.h"

namespace {

constexpr uint32_t kFrtFirst = 0x10;
constexpr uint32_t kFrtLast = 0x17;
constexpr uint32_t kIprb = 0x60; // bits 8-11: FRT level (low nibble of this byte)
constexpr uint32_t kVcrc = 0x66; // byte 0x66: FICV, byte 0x67: FOCV
constexpr uint32_t kVcrd = 0x68; // byte 0x68: FOVV
constexpr uint32_t kDivuFirst = 0x100;
constexpr uint32_t kDivuLast = 0x11F;

bool is_frt(uint32_t offset) {
    return offset >= kFrtFirst && offset <= kFrtLast;
}

uint32_t file_word(const OnChip& oc, uint32_t offset) {
    const uint8_t* p = &oc.regs[offset & 0x1FC];
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// The 32-bit word at an aligned offset as a 32-bit read sees it.
uint32_t read_word(OnChip& oc, uint32_t offset, uint64_t cycles) {
    if (offset == 0x10 || offset == 0x14) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < 4; ++i)
            v = v << 8 | frt_read_byte(oc, offset + i, cycles);
        return v;
    }
    if (offset == 0x18)
        return 0;
    uint32_t v;
    if (offset >= kDivuFirst && offset <= kDivuLast && divu_read(oc, offset, v))
        return v;
    return file_word(oc, offset);
}

} // namespace

void onchip_reset(OnChip& oc) {
    std::memset(&oc, 0, sizeof oc);
    oc.frt_next_event = -1;
}

uint32_t onchip_read(Board& board, uint32_t address, int size) {
    OnChip& oc = board.onchip;
    uint32_t offset = address & 0x1FF;
    uint64_t cycles = board.cpu.cycles;
    if (size == 4)
        return read_word(oc, offset & 0x1FC, cycles);
    if (offset < 0x100) {
        // Byte by byte: FRT bytes from the timer, the rest from the register file.
        uint32_t v = 0;
        for (int i = 0; i < size; ++i) {
            uint32_t o = offset + static_cast<uint32_t>(i);
            v = v << 8 | (is_frt(o) ? frt_read_byte(oc, o, cycles) : oc.regs[o]);
        }
        return v;
    }
    // Above 0xFFFFFEFF narrower reads are taken from the 32-bit read of the containing word.
    uint32_t word = read_word(oc, offset & 0x1FC, cycles);
    uint32_t lane = offset & 3;
    if (size == 2)
        return (word >> (lane & 2 ? 0 : 16)) & 0xFFFF;
    return (word >> ((3 - lane) * 8)) & 0xFF;
}

void onchip_write(Board& board, uint32_t address, uint32_t value, int size) {
    OnChip& oc = board.onchip;
    uint32_t offset = address & 0x1FF;
    uint64_t cycles = board.cpu.cycles;

    if (is_frt(offset)) {
        // Each byte, most significant first, at consecutive offsets.
        for (int i = 0; i < size; ++i) {
            uint8_t v = static_cast<uint8_t>(value >> ((size - 1 - i) * 8));
            frt_write_byte(oc, (offset + static_cast<uint32_t>(i)) & 0x1FF, v, cycles);
        }
        frt_reschedule(oc, cycles);
        // An event now due before the running slice ends must end the slice.
        if (oc.frt_next_event >= 0 && board.slice_end != 0 &&
            static_cast<uint64_t>(oc.frt_next_event) < board.slice_end)
            board.slice_end = static_cast<uint64_t>(oc.frt_next_event);
        frt_update_request(board);
        return;
    }

    for (int i = 0; i < size; ++i)
        oc.regs[(offset + static_cast<uint32_t>(i)) & 0x1FF] =
            static_cast<uint8_t>(value >> ((size - 1 - i) * 8));

    uint32_t word_offset = offset & 0x1FC;
    uint32_t w = file_word(oc, word_offset);
    if (word_offset == kIprb || word_offset == (kVcrc & 0x1FC) || word_offset == kVcrd)
        frt_update_request(board);
    else if (word_offset >= kDivuFirst && word_offset <= kDivuLast)
        divu_write(oc, word_offset, w);
}

void frt_update_request(Board& board) {
    const OnChip& oc = board.onchip;
    Sh2Cpu& cpu = board.cpu;
    uint8_t r = oc.frt_ftcsr & oc.frt_tier;
    int32_t level = oc.regs[kIprb] & 0x0F;
    if ((r & 0x8E) != 0 && level != 0) {
        cpu.onchip_level = level;
        if (r & 0x80)
            cpu.onchip_vector = oc.regs[kVcrc] & 0x7Fu;
        else if (r & 0x0C)
            cpu.onchip_vector = oc.regs[kVcrc + 1] & 0x7Fu;
        else
            cpu.onchip_vector = oc.regs[kVcrd] & 0x7Fu;
    } else {
        cpu.onchip_level = 0;
        cpu.onchip_vector = 0xFFFFFFFF;
    }
    cpu.irq_check = 1;
}

void onchip_snapshot(SnapshotStream& s, OnChip& oc) {
    snap_raw(s, oc.regs, sizeof oc.regs);
    snap_i32(s, oc.divu_divisor);
    snap_i32(s, oc.divu_quotient);
    snap_i32(s, oc.divu_remainder);
    snap_u8(s, oc.divu_ovf);
    snap_u8(s, oc.divu_ovfie);
    snap_u8(s, oc.frt_tier);
    snap_u8(s, oc.frt_ftcsr);
    snap_u8(s, oc.frt_tcr);
    snap_u8(s, oc.frt_tocr);
    snap_u16(s, oc.frt_frc);
    snap_u16(s, oc.frt_ocra);
    snap_u16(s, oc.frt_ocrb);
    snap_u64(s, oc.frt_last_update);
    snap_i64(s, oc.frt_next_event);
}
