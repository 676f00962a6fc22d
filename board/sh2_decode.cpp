// The decode rule for SH-2 instruction words and the table it produces, built at compile time.
#include "board/sh2_decode.h"

#include <array>

namespace {

// Operand fields that a form does not use stay 0. An op of 0 is meant for the control-flow kinds:
// the core dispatches on op when it is nonzero and on 128 + kind otherwise, so kinds 0-2 must
// carry a nonzero op.
constexpr Sh2DecodeEntry make(uint8_t kind, uint8_t op, uint8_t a = 0, uint8_t b = 0, uint8_t c = 0,
                              int16_t disp = 0) {
    return Sh2DecodeEntry{kind, op, a, b, c, disp};
}

constexpr Sh2DecodeEntry op_entry(uint8_t op, uint8_t a = 0, uint8_t b = 0, uint8_t c = 0) {
    return make(kSh2Plain, op, a, b, c);
}

// Kind 17 with op 0 gives dispatch key 145, the core's illegal-instruction exception.
constexpr Sh2DecodeEntry kIllegal = make(kSh2Illegal, 0);

// The result counts instructions, not bytes: 0xFE becomes -2, and the core's A + 4 + 2 * disp then
// leads back to the branch itself at A.
constexpr int16_t sign_extend8(unsigned v) {
    return static_cast<int16_t>(static_cast<int8_t>(v & 0xFF));
}

// Bit 11 is the sign: 0xFFE gives 0xFFE - 0x1000 = -2, and the range is -2048 to 2047.
constexpr int16_t sign_extend12(unsigned v) {
    return static_cast<int16_t>((v & 0x800) ? static_cast<int>(v & 0xFFF) - 0x1000
                                            : static_cast<int>(v & 0xFFF));
}

// Group 0000: the register-indexed moves by the low nibble, the rest by the low six bits.
constexpr Sh2DecodeEntry decode_group0(unsigned n, unsigned m, unsigned lo, unsigned k6) {
    const uint8_t a = static_cast<uint8_t>(m), b = static_cast<uint8_t>(n);
    // These eight nibbles need the full m field as a register, so they are settled first; none of
    // the six-bit cases below ends in one of them.
    switch (lo) {
    case 0x4: return op_entry(2, a, b);
    case 0x5: return op_entry(3, a, b);
    case 0x6: return op_entry(4, a, b);
    case 0x7: return op_entry(5, a, b);
    case 0xC: return op_entry(9, a, b);
    case 0xD: return op_entry(10, a, b);
    case 0xE: return op_entry(11, a, b);
    case 0xF: return op_entry(12, a, b);
    default: break;
    }
    // One-register forms carry Rn in a, not in b as the two-register forms above do. Bits 6-7 of
    // the word are not looked at, so words differing only there decode alike.
    const uint8_t rn = static_cast<uint8_t>(n);
    switch (k6) {
    case 0x02: return op_entry(1, rn);
    case 0x03: return make(kSh2Bsrf, 0, rn);
    case 0x08: return op_entry(6);
    case 0x09: return op_entry(7);
    case 0x0A: return op_entry(8, rn);
    case 0x0B: return make(kSh2Rts, 0);
    case 0x12: return op_entry(13, rn);
    case 0x18: return op_entry(14);
    case 0x19: return op_entry(15);
    case 0x1A: return op_entry(16, rn);
    case 0x1B: return make(kSh2Sleep, 0);
    case 0x22: return op_entry(17, rn);
    case 0x23: return make(kSh2Braf, 0, rn);
    case 0x28: return op_entry(18);
    case 0x29: return op_entry(19, rn);
    case 0x2A: return op_entry(20, rn);
    case 0x2B: return make(kSh2Rte, 0);
    default: return kIllegal;
    }
}

// Group 0100: MAC.W by the low nibble, the one-register forms by the low six bits.
constexpr Sh2DecodeEntry decode_group4(unsigned n, unsigned m, unsigned lo, unsigned k6) {
    // Tested before the six-bit switch because bits 4-5 belong to m here; 0x0F, 0x1F, 0x2F and
    // 0x3F are all this one operation.
    if (lo == 0xF)
        return op_entry(63, static_cast<uint8_t>(m), static_cast<uint8_t>(n));
    const uint8_t rn = static_cast<uint8_t>(n);
    uint8_t op = 0;
    switch (k6) {
    case 0x00: op = 51; break;
    case 0x01: op = 52; break;
    case 0x02: op = 53; break;
    case 0x03: op = 54; break;
    case 0x04: op = 55; break;
    case 0x05: op = 56; break;
    case 0x06: op = 57; break;
    // Marked as writing SR but still given an operation id, so it is dispatched like a plain
    // operation and is accepted in a delay slot, where kinds up to kSh2WritesSr may run.
    case 0x07: return make(kSh2WritesSr, 58, rn);
    case 0x08: op = 59; break;
    case 0x09: op = 60; break;
    case 0x0A: op = 61; break;
    case 0x0B: return make(kSh2Jsr, 0, rn);
    case 0x0E: return make(kSh2WritesSr, 62, rn);
    case 0x10: op = 64; break;
    case 0x11: op = 65; break;
    case 0x12: op = 66; break;
    case 0x13: op = 67; break;
    case 0x15: op = 68; break;
    case 0x16: op = 69; break;
    case 0x17: op = 70; break;
    case 0x18: op = 71; break;
    case 0x19: op = 72; break;
    case 0x1A: op = 73; break;
    case 0x1B: op = 74; break;
    case 0x1E: op = 75; break;
    case 0x20: op = 76; break;
    case 0x21: op = 77; break;
    case 0x22: op = 78; break;
    case 0x23: op = 79; break;
    case 0x24: op = 80; break;
    case 0x25: op = 81; break;
    case 0x26: op = 82; break;
    case 0x27: op = 83; break;
    case 0x28: op = 84; break;
    case 0x29: op = 85; break;
    case 0x2A: op = 86; break;
    case 0x2B: return make(kSh2Jmp, 0, rn);
    case 0x2E: op = 87; break;
    default: return kIllegal;
    }
    return op_entry(op, rn);
}

// The top four bits pick the group, and each group decides which fields go into a, b and c. That
// order is a contract with the semantic routines, which read the fields by position. For example,
// 0x312C has n = 1, m = 2 and low nibble 0xC, giving op 47 with a = 2 and b = 1.
constexpr Sh2DecodeEntry decode(unsigned w) {
    const unsigned n = (w >> 8) & 0xF, m = (w >> 4) & 0xF, d4 = w & 0xF, lo = w & 0xF;
    const unsigned k6 = w & 0x3F;
    const uint8_t i8 = static_cast<uint8_t>(w & 0xFF);
    const uint8_t un = static_cast<uint8_t>(n), um = static_cast<uint8_t>(m);
    const uint8_t ud = static_cast<uint8_t>(d4);
    switch (w >> 12) {
    case 0x0: return decode_group0(n, m, lo, k6);
    case 0x1: return op_entry(21, um, ud, un);
    case 0x2: {
        // Operation ids start at 1, so 0 is free to mark a low nibble with no instruction.
        constexpr uint8_t ids[16] = {22, 23, 24, 0, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36};
        return ids[lo] ? op_entry(ids[lo], um, un) : kIllegal;
    }
    case 0x3: {
        constexpr uint8_t ids[16] = {37, 0, 38, 39, 40, 41, 42, 43, 44, 0, 45, 46, 47, 48, 49, 50};
        return ids[lo] ? op_entry(ids[lo], um, un) : kIllegal;
    }
    case 0x4: return decode_group4(n, m, lo, k6);
    case 0x5: return op_entry(88, um, ud, un);
    // All sixteen low nibbles are valid here and their ids run on from 89 to 104, so the ids must
    // stay consecutive.
    case 0x6: return op_entry(static_cast<uint8_t>(89 + lo), um, un);
    // The immediate is stored as a raw byte; the semantic routine extends its sign.
    case 0x7: return op_entry(105, i8, un);
    case 0x8:
        // In this group n selects the instruction, so the register comes from m.
        switch (n) {
        // The first two forms put the displacement in a and the register in b; the next two have
        // them the other way round.
        case 0x0: return op_entry(106, ud, um);
        case 0x1: return op_entry(107, ud, um);
        case 0x4: return op_entry(108, um, ud);
        case 0x5: return op_entry(109, um, ud);
        case 0x8: return op_entry(110, i8);
        case 0x9: return make(kSh2Bt, 0, 0, 0, 0, sign_extend8(w));
        case 0xB: return make(kSh2Bf, 0, 0, 0, 0, sign_extend8(w));
        case 0xD: return make(kSh2BtS, 0, 0, 0, 0, sign_extend8(w));
        case 0xF: return make(kSh2BfS, 0, 0, 0, 0, sign_extend8(w));
        default: return kIllegal;
        }
    case 0x9: return make(kSh2PcRelative, 111, i8, un);
    case 0xA: return make(kSh2Bra, 0, 0, 0, 0, sign_extend12(w));
    case 0xB: return make(kSh2Bsr, 0, 0, 0, 0, sign_extend12(w));
    case 0xC:
        // 0x3 and 0x7 must leave before the table look-up: their zeros in ids would otherwise
        // produce a plain entry with op 0, a key the core has no case for.
        if (n == 0x3)
            return make(kSh2Trapa, 0, i8);
        if (n == 0x7)
            return make(kSh2PcRelative, 118, i8);
        {
            constexpr uint8_t ids[16] = {112, 113, 114, 0,   115, 116, 117, 0,
                                         119, 120, 121, 122, 123, 124, 125, 126};
            return op_entry(ids[n], i8);
        }
    case 0xD: return make(kSh2PcRelative, 127, i8, un);
    case 0xE: return op_entry(128, i8, un);
    default: return kIllegal;
    }
}

// The index is wider than 16 bits on purpose: a uint16_t would wrap from 65535 to 0 and the loop
// would never end.
constexpr std::array<Sh2DecodeEntry, 65536> build_table() {
    std::array<Sh2DecodeEntry, 65536> t{};
    for (unsigned w = 0; w < 65536; ++w)
        t[w] = decode(w);
    return t;
}

// Five bytes, one byte of padding and an aligned 16-bit displacement make eight, so the table
// takes 512 KiB.
static_assert(sizeof(Sh2DecodeEntry) == 8, "a decode entry is eight bytes");

} // namespace

// Applies the rule directly without touching the table, which makes it usable for checking the
// table's contents.
Sh2DecodeEntry sh2_decode_word(uint16_t word) {
    return decode(word);
}

// The extern declaration in the header gives this constant external linkage; constexpr alone would
// keep it private to this source file and the core could not link to it.
constexpr std::array<Sh2DecodeEntry, 65536> sh2_decode_table = build_table();
