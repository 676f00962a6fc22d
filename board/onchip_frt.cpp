// SH7604 free-running timer: a 16-bit counter derived from the cycle count on demand, two
// compare registers, the match and overflow flags, and the cycle at which the next flag can
// change, which the frame driver runs the processor up to.
#include "board/board.h"
#include "board/onchip.h"

namespace {

// FTCSR bits.
constexpr uint8_t kOcfa = 0x08;
constexpr uint8_t kOcfb = 0x04;
constexpr uint8_t kOvf = 0x02;
constexpr uint8_t kCclra = 0x01;

// Clock select to a shift of the cycle count: /8, /32, /128; 0 = external clock (stands still).
unsigned clock_shift(const OnChip& oc) {
    static constexpr unsigned kShift[4] = {3, 5, 7, 0};
    return kShift[oc.frt_tcr & 3];
}

uint16_t& selected_ocr(OnChip& oc) {
    return (oc.frt_tocr & 0x10) ? oc.frt_ocrb : oc.frt_ocra;
}

} // namespace

void frt_catch_up(OnChip& oc, uint64_t cycles) {
    unsigned s = clock_shift(oc);
    uint64_t k = (cycles - oc.frt_last_update) >> s;
    if (k == 0)
        return;
    // The cycles shifted out are dropped, so frequent accesses make the counter run slow.
    if (s != 0)
        oc.frt_frc = static_cast<uint16_t>(oc.frt_frc + k);
    oc.frt_last_update = cycles;
}

uint8_t frt_read_byte(OnChip& oc, uint32_t offset, uint64_t cycles) {
    frt_catch_up(oc, cycles);
    switch (offset) {
    case 0x10: return oc.frt_tier;
    case 0x11: return oc.frt_ftcsr;
    case 0x12: return static_cast<uint8_t>(oc.frt_frc >> 8);
    case 0x13: return static_cast<uint8_t>(oc.frt_frc);
    case 0x14: return static_cast<uint8_t>(selected_ocr(oc) >> 8);
    case 0x15: return static_cast<uint8_t>(selected_ocr(oc));
    case 0x16: return oc.frt_tcr & 0x83;
    default: return (oc.frt_tocr & 0x13) | 0xE0;
    }
}

void frt_write_byte(OnChip& oc, uint32_t offset, uint8_t v, uint64_t cycles) {
    frt_catch_up(oc, cycles);
    switch (offset) {
    case 0x10: oc.frt_tier = v; break;
    case 0x11:
        // The four flags can only be cleared (by writing 0); CCLRA and bits 4-6 take the value.
        oc.frt_ftcsr = static_cast<uint8_t>((v & 0x71) | (v & oc.frt_ftcsr & 0x8E));
        break;
    case 0x12: oc.frt_frc = static_cast<uint16_t>((oc.frt_frc & 0x00FF) | v << 8); break;
    case 0x13: oc.frt_frc = static_cast<uint16_t>((oc.frt_frc & 0xFF00) | v); break;
    case 0x14: {
        uint16_t& r = selected_ocr(oc);
        r = static_cast<uint16_t>((r & 0x00FF) | v << 8);
        break;
    }
    case 0x15: {
        uint16_t& r = selected_ocr(oc);
        r = static_cast<uint16_t>((r & 0xFF00) | v);
        break;
    }
    case 0x16: oc.frt_tcr = v & 0x83; break;
    default: oc.frt_tocr = v & 0x13; break;
    }
}

void frt_reschedule(OnChip& oc, uint64_t cycles) {
    oc.frt_next_event = -1;
    const uint8_t f = oc.frt_ftcsr;
    const uint32_t frc = oc.frt_frc;
    const uint32_t to_a = (oc.frt_ocra - frc) & 0xFFFF;
    const uint32_t to_b = (oc.frt_ocrb - frc) & 0xFFFF;
    // Match B cannot come on its own while its flag is set or while the counter is cleared at
    // an earlier match A.
    const bool b_hidden = (f & kOcfb) || (oc.frt_ocrb < oc.frt_ocra && (f & kCclra));
    uint32_t d;
    if (f & kOcfa) {
        if (b_hidden) {
            if (f & (kCclra | kOvf))
                return;
            d = 0xFFFFF;
        } else {
            d = to_b;
        }
    } else {
        d = to_a;
        if (!b_hidden && to_b < d)
            d = to_b;
    }
    if (!(f & (kCclra | kOvf)) && 65536 - frc < d)
        d = 65536 - frc;
    unsigned s = clock_shift(oc);
    if (s == 0)
        return;
    oc.frt_last_update = cycles;
    oc.frt_next_event = static_cast<int64_t>(cycles + (static_cast<uint64_t>(d) << s));
}

void frt_service(Board& board) {
    OnChip& oc = board.onchip;
    uint64_t cycles = board.cpu.cycles;
    frt_catch_up(oc, cycles);
    if (oc.frt_frc == oc.frt_ocrb)
        oc.frt_ftcsr |= kOcfb;
    if (oc.frt_frc == 0)
        oc.frt_ftcsr |= kOvf;
    if (oc.frt_frc == oc.frt_ocra) {
        oc.frt_ftcsr |= kOcfa;
        // Clearing on match A does not count as an overflow.
        if (oc.frt_ftcsr & kCclra)
            oc.frt_frc = 0;
    }
    frt_update_request(board);
    frt_reschedule(oc, cycles);
}
