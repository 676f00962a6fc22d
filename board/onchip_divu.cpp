// SH7604 division unit: 32 / 32 and 64 / 32 signed divisions that complete at once when the
// dividend is written, with the overflow flag and saturated results.
#include "board/onchip.h"

namespace {

constexpr uint32_t kDvsr = 0x100;
constexpr uint32_t kDvdnt = 0x104;
constexpr uint32_t kDvcr = 0x108;
constexpr uint32_t kDvdnth = 0x110;
constexpr uint32_t kDvdntl = 0x114;

void overflow(OnChip& oc) {
    // No interrupt is requested, whatever OVFIE holds.
    oc.divu_ovf = 1;
    oc.divu_quotient = 0x7FFFFFFF;
    oc.divu_remainder = 0x7FFFFFFF;
}

void divide32(OnChip& oc, int32_t dividend) {
    int32_t d = oc.divu_divisor;
    if (d == 0 || (dividend == INT32_MIN && d == -1)) {
        overflow(oc);
        return;
    }
    oc.divu_quotient = dividend / d; // truncates toward zero
    oc.divu_remainder = dividend - oc.divu_quotient * d;
}

void divide64(OnChip& oc, uint32_t low) {
    int64_t d = oc.divu_divisor;
    int64_t dividend = static_cast<int64_t>(
        static_cast<uint64_t>(static_cast<uint32_t>(oc.divu_remainder)) << 32 | low);
    if (d == 0 || (dividend == INT64_MIN && d == -1)) {
        overflow(oc);
        return;
    }
    int64_t q = dividend / d;
    if (q < INT32_MIN || q > INT32_MAX) {
        overflow(oc);
        return;
    }
    oc.divu_quotient = static_cast<int32_t>(q);
    oc.divu_remainder = static_cast<int32_t>(dividend - q * d);
}

} // namespace

void divu_write(OnChip& oc, uint32_t offset, uint32_t w) {
    switch (offset) {
    case kDvsr: oc.divu_divisor = static_cast<int32_t>(w); break;
    case kDvdnt: divide32(oc, static_cast<int32_t>(w)); break;
    case kDvcr:
        // Writing 1 to bit 0 clears the overflow flag, 1 to bit 1 enables its interrupt.
        if (w & 1)
            oc.divu_ovf = 0;
        if (w & 2)
            oc.divu_ovfie = 1;
        break;
    case kDvdnth: oc.divu_remainder = static_cast<int32_t>(w); break;
    case kDvdntl: divide64(oc, w); break;
    default: // VCRDIV and the mirrors are storage only
        break;
    }
}

bool divu_read(const OnChip& oc, uint32_t offset, uint32_t& value) {
    switch (offset) {
    case 0x100: value = static_cast<uint32_t>(oc.divu_divisor); return true;
    case 0x104:
    case 0x114:
    case 0x11C: value = static_cast<uint32_t>(oc.divu_quotient); return true;
    case 0x110:
    case 0x118: value = static_cast<uint32_t>(oc.divu_remainder); return true;
    case 0x108: value = static_cast<uint32_t>(oc.divu_ovfie) * 2 + oc.divu_ovf; return true;
    default: return false;
    }
}
