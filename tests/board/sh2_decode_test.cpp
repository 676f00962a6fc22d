// The decode table against its rule: counts by kind, the id order, and the listed words.
#include <gtest/gtest.h>

#include "board/sh2_decode.h"

namespace {

// The expected counts add up to 65536, one kind for each possible word. They follow from the free
// bits: 4096 for a 12-bit branch displacement, 256 for an 8-bit one, and 64 where a 4-bit register
// field and two ignored bits are free. The 8448 PC-relative words are the 0x9xxx and 0xDxxx groups
// plus 0xC7xx.
TEST(Sh2Decode, CountsByKind) {
    int counts[kSh2KindCount] = {};
    for (const Sh2DecodeEntry& e : sh2_decode_table) {
        // Must stop the test before the next line uses the kind as an index.
        ASSERT_LT(e.kind, kSh2KindCount);
        counts[e.kind]++;
    }
    const int expected[kSh2KindCount] = {38016, 8448, 128, 256, 256, 256, 256, 4096, 4096,
                                         64,    64,   64,  64,  64,  64,  256, 64,   9024};
    for (int k = 0; k < kSh2KindCount; ++k)
        EXPECT_EQ(counts[k], expected[k]) << "kind " << k;
}

// Ids start at 1, so the array has one extra slot and slot 0 stays unused. The marker is -1
// because 0 could itself be a lowest word.
TEST(Sh2Decode, OperationIdsFollowTheirLowestWordAndMatchTheirKinds) {
    // Ids are numbered in ascending order of the lowest word decoding to each operation.
    int lowest[kSh2OpCount + 1];
    for (int& v : lowest)
        v = -1;
    for (int w = 0; w < 65536; ++w) {
        const Sh2DecodeEntry& e = sh2_decode_table[w];
        // Relies on the enum order: kinds up to kSh2WritesSr carry an operation id and no
        // displacement. The kinds after it are identified by kind alone, so their id must be 0.
        // Since w only rises, the first word seen for an id is its lowest.
        if (e.kind <= kSh2WritesSr) {
            ASSERT_GE(e.op, 1);
            ASSERT_LE(e.op, kSh2OpCount);
            ASSERT_EQ(e.disp, 0);
            if (lowest[e.op] < 0)
                lowest[e.op] = w;
        } else {
            ASSERT_EQ(e.op, 0) << std::hex << w;
        }
        if (e.kind == kSh2Illegal) {
            ASSERT_EQ(e.a | e.b | e.c, 0) << std::hex << w;
            ASSERT_EQ(e.disp, 0);
        }
        // In the order listed: the word load (0x9xxx), the address calculation (0xC7xx) and the
        // long load (0xDxxx).
        if (e.kind == kSh2PcRelative) {
            ASSERT_TRUE(e.op == 111 || e.op == 118 || e.op == 127) << int(e.op);
        }
        // The two loads of SR, from memory with post-increment (58) and from a register (62).
        if (e.kind == kSh2WritesSr) {
            ASSERT_TRUE(e.op == 58 || e.op == 62) << int(e.op);
        }
    }
    // An id without any word would keep -1, so that is ruled out before neighbours are compared.
    for (int id = 1; id <= kSh2OpCount; ++id) {
        ASSERT_GE(lowest[id], 0) << "id " << id << " never decoded";
        if (id > 1) {
            EXPECT_LT(lowest[id - 1], lowest[id]) << "id " << id;
        }
    }
}

// Compares the stored table with sh2_decode_word for every word. The counter is an int because a
// 16-bit one would wrap to 0 and never reach 65536.
TEST(Sh2Decode, TableEqualsTheRule) {
    for (int w = 0; w < 65536; ++w) {
        const Sh2DecodeEntry r = sh2_decode_word(static_cast<uint16_t>(w));
        const Sh2DecodeEntry& t = sh2_decode_table[w];
        ASSERT_TRUE(r.kind == t.kind && r.op == t.op && r.a == t.a && r.b == t.b && r.c == t.c &&
                    r.disp == t.disp)
            << std::hex << w;
    }
}

// One table row: a word and every field its decoded entry must have.
struct ListedWord {
    uint16_t word;
    uint8_t kind, op, a, b, c;
    int16_t disp;
};

// Operands run from source to destination: 0x1234 stores R3 at displacement 4 from R2 and decodes
// to a = 3, b = 4, c = 2. Immediates stay raw bytes, so 0x7F80 keeps 0x80, whereas branch
// displacements are sign-extended and left unscaled: 0x8BFE gives -2 and 0xA800 gives -2048.
TEST(Sh2Decode, ListedWords) {
    const ListedWord cases[] = {
        {0x0000, kSh2Illegal, 0, 0, 0, 0, 0},
        {0xF000, kSh2Illegal, 0, 0, 0, 0, 0},
        {0xFFFF, kSh2Illegal, 0, 0, 0, 0, 0},
        {0x0002, kSh2Plain, 1, 0, 0, 0, 0},   // STC SR,R0
        {0x00C2, kSh2Plain, 1, 0, 0, 0, 0},   // bits 7-6 ignored
        {0x4F00, kSh2Plain, 51, 15, 0, 0, 0}, // SHLL R15
        {0x4F80, kSh2Plain, 51, 15, 0, 0, 0},
        {0x0F08, kSh2Plain, 6, 0, 0, 0, 0}, // CLRT, register field not stored
        {0x4F1F, kSh2Plain, 63, 1, 15, 0, 0},
        {0x4E3F, kSh2Plain, 63, 3, 14, 0, 0},
        {0x402F, kSh2Plain, 63, 2, 0, 0, 0},
        {0x4030, kSh2Illegal, 0, 0, 0, 0, 0},
        {0x8BFE, kSh2Bf, 0, 0, 0, 0, -2},
        {0xA800, kSh2Bra, 0, 0, 0, 0, -2048},
        {0xB7FF, kSh2Bsr, 0, 0, 0, 0, 2047},
        {0x7F80, kSh2Plain, 105, 0x80, 15, 0, 0},
        {0x80A5, kSh2Plain, 106, 5, 10, 0, 0},
        {0x8459, kSh2Plain, 108, 5, 9, 0, 0},
        {0x1234, kSh2Plain, 21, 3, 4, 2, 0},
        {0x5123, kSh2Plain, 88, 2, 3, 1, 0},
        {0x0A23, kSh2Braf, 0, 10, 0, 0, 0},
        {0x0B03, kSh2Bsrf, 0, 11, 0, 0, 0},
        {0x4C2B, kSh2Jmp, 0, 12, 0, 0, 0},
        {0x4D0B, kSh2Jsr, 0, 13, 0, 0, 0},
        {0x000B, kSh2Rts, 0, 0, 0, 0, 0},
        {0x002B, kSh2Rte, 0, 0, 0, 0, 0},
        {0x001B, kSh2Sleep, 0, 0, 0, 0, 0},
        {0xC3FF, kSh2Trapa, 0, 0xFF, 0, 0, 0},
        {0xC7F0, kSh2PcRelative, 118, 0xF0, 0, 0, 0},
        {0x9A12, kSh2PcRelative, 111, 0x12, 10, 0, 0},
        {0xDB34, kSh2PcRelative, 127, 0x34, 11, 0, 0},
        {0x4307, kSh2WritesSr, 58, 3, 0, 0, 0},
        {0x430E, kSh2WritesSr, 62, 3, 0, 0, 0},
        {0x8D7F, kSh2BtS, 0, 0, 0, 0, 127},
        {0x8F80, kSh2BfS, 0, 0, 0, 0, -128},
        {0x8980, kSh2Bt, 0, 0, 0, 0, -128},
        {0x88FF, kSh2Plain, 110, 0xFF, 0, 0, 0},
        {0xCDAB, kSh2Plain, 124, 0xAB, 0, 0, 0},
        {0xE1FF, kSh2Plain, 128, 0xFF, 1, 0, 0},
        {0x6AB3, kSh2Plain, 92, 11, 10, 0, 0},
    };
    // These checks do not stop at the first mismatch, so one run shows each wrong field of each
    // word.
    for (const ListedWord& c : cases) {
        const Sh2DecodeEntry& e = sh2_decode_table[c.word];
        EXPECT_EQ(e.kind, c.kind) << std::hex << c.word;
        EXPECT_EQ(e.op, c.op) << std::hex << c.word;
        EXPECT_EQ(e.a, c.a) << std::hex << c.word;
        EXPECT_EQ(e.b, c.b) << std::hex << c.word;
        EXPECT_EQ(e.c, c.c) << std::hex << c.word;
        EXPECT_EQ(e.disp, c.disp) << std::hex << c.word;
    }
    // Words that are not instructions: the whole 0xFxxx group (no floating point) and more.
    for (int w = 0xF000; w <= 0xFFFF; ++w)
        ASSERT_EQ(sh2_decode_table[w].kind, kSh2Illegal) << std::hex << w;
    // Gaps inside groups that do hold instructions, such as 0x8A00 between BT (0x89xx) and BF
    // (0x8Bxx). A rule that tested too few bits would take them for a neighbour.
    for (uint16_t w : {0x2003, 0x3001, 0x3009, 0x8200, 0x8300, 0x8600, 0x8700, 0x8A00, 0x8C00,
                       0x8E00, 0x400C, 0x400D, 0x4014, 0x401C, 0x4030, 0x403E, 0x0001, 0x0010})
        EXPECT_EQ(sh2_decode_table[w].kind, kSh2Illegal) << std::hex << w;
}

} // namespace
