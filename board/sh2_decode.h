// The SH-2 decode table: one fixed record for each of the 65,536 instruction words, giving the
// control-flow kind, the operation id and the operand fields already extracted.
#pragma once

#include <array>
#include <cstdint>

struct Sh2DecodeEntry {
    uint8_t kind; // Sh2Kind
    uint8_t op;   // operation id 1-128 for kinds 0-2, else 0
    uint8_t a;
    uint8_t b;
    uint8_t c;
    int16_t disp; // branch displacement in instruction units
};

enum Sh2Kind : uint8_t {
    kSh2Plain = 0,
    kSh2PcRelative = 1,
    kSh2WritesSr = 2,
    kSh2Bt = 3,
    kSh2Bf = 4,
    kSh2BtS = 5,
    kSh2BfS = 6,
    kSh2Bra = 7,
    kSh2Bsr = 8,
    kSh2Braf = 9,
    kSh2Bsrf = 10,
    kSh2Jmp = 11,
    kSh2Jsr = 12,
    kSh2Rts = 13,
    kSh2Rte = 14,
    kSh2Trapa = 15,
    kSh2Sleep = 16,
    kSh2Illegal = 17,
};

constexpr int kSh2KindCount = 18;
constexpr int kSh2OpCount = 128;

// The decode rule for one word.
Sh2DecodeEntry sh2_decode_word(uint16_t word);

// The table, equal to sh2_decode_word for every word; constant data built at compile time.
extern const std::array<Sh2DecodeEntry, 65536> sh2_decode_table;
