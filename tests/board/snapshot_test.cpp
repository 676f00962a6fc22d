/*
 * Tests saving a board to a byte image, checking such an image and loading it back, and the stream
 * underneath. The fixture fills a board with recognisable values; the tests save it, compare the
 * layout, load it into a second board, or damage a copy and expect a given message. An image is a
 * 20-byte header, a chain of sections (4-byte tag, 4-byte length, payload) and a closing 4-byte
 * CRC, with numbers stored low byte first. The tests edit images at fixed offsets, so a format
 * change must be carried into them.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/frame.h"
#include "board/snapshot.h"
#include "board/snapshot_stream.h"
#include "board_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the image into a vector and releases the buffer with free, since snapshot_save hands
// ownership to its caller.
Bytes save(const Board& b) {
    size_t n = 0;
    uint8_t* p = snapshot_save(b, &n);
    EXPECT_NE(p, nullptr);
    Bytes out(p, p + n);
    std::free(p);
    return out;
}

// Overwrites in place, low byte first: 0x1234ABCD becomes CD AB 34 12. The four bytes must already
// exist.
void put32(Bytes& d, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        d[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t get32(const Bytes& d, size_t at) {
    // The top byte is widened to unsigned before the shift; as a promoted int, a value of 0x80 or
    // more would shift into the sign bit.
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

void put64(Bytes& d, size_t at, uint64_t v) {
    put32(d, at, static_cast<uint32_t>(v));
    put32(d, at + 4, static_cast<uint32_t>(v >> 32));
}

// The CRC covers everything before its own four bytes. Cases that edit an image call this last, so
// that the checksum is not what rejects them. Needs at least 4 bytes, or the size subtraction
// wraps.
void fix_crc(Bytes& d) {
    put32(d, d.size() - 4,
          static_cast<uint32_t>(crc32(0, d.data(), static_cast<uInt>(d.size() - 4))));
}

// Offset of a section's tag, walking the section chain from the header.
size_t find_section(const Bytes& d, const char* tag) {
    size_t at = 20;
    while (at + 8 <= d.size() - 4) {
        if (std::memcmp(&d[at], tag, 4) == 0)
            return at;
        at += 8 + get32(d, at + 4);
    }
    // 0 means not found; it cannot be a section's offset, as the chain starts at 20.
    return 0;
}

struct SnapshotTest : ::testing::Test {
    BoardPtr b = make_board();
    // Memory handed to sound_create; as a member it outlives the sound chip, which TearDown
    // destroys first.
    std::vector<uint8_t> sound_mem = std::vector<uint8_t>(kSoundRomBytes);
    void SetUp() override {
        b->fingerprint = 0x1234ABCD;
        b->sound = sound_create(sound_mem.data(), kSoundRomBytes, board_sound_hooks(*b));
        ASSERT_NE(b->sound, nullptr);
        board_reset(*b);
        // The values from here on are written after board_reset, so the reset cannot overwrite
        // them.
        b->cpu.r[3] = 0xDEADBEEF;
        b->cpu.pc = 0x06001000;
        b->work_ram[0x100] = 0xCAFEF00D;
        b->palette_ram[7] = 0x11223300;
        b->vregs[2] = 0x10203040;
        b->onchip.frt_ocra = 0x4321;
        b->onchip.frt_next_event = 12345;
        b->onchip.regs[0x60] = 0x0A;
        b->eeprom.data[9] = 0x99;
        b->eeprom.ready_time = 777;
        b->region = 2u << 24;
        b->debug_switch = 1;
        // Clocks as a running board keeps them, a few cycles into frame 42.
        b->frame_counter = 42;
        // Cycles, frame counter and samples must agree with one another, or snapshot_check rejects
        // the image and every test that expects success fails.
        b->cpu.cycles = frame_end_cycle(41) + 5;
        b->samples_produced = samples_due(frame_end_cycle(41));
        b->video.frame[100] = 0x00FF8800;
        b->video.sprite_count = 3;
        b->video.sprites[2].x = -5;
        b->video.sprites[2].alpha = 7;
        b->video.sprites[1023].tile = 0x7FFFF;
        b->video.scratch[1000] = 9;
    }
    void TearDown() override { sound_destroy(b->sound); }
    // Turns the result into one comparable string. The buffer starts as "untouched", so a
    // rejection that writes no message shows up as that word.
    std::string check(const Bytes& d) {
        char msg[300] = "untouched";
        int ok = snapshot_check(*b, d.empty() ? nullptr : d.data(), d.size(), msg, sizeof msg);
        return ok ? "OK" : msg;
    }
};

TEST_F(SnapshotTest, LayoutHasEverySectionWithItsSize) {
    Bytes d = save(*b);
    EXPECT_EQ(std::memcmp(d.data(), "ASHWCORE", 8), 0);
    EXPECT_EQ(get32(d, 8), 1u);
    EXPECT_EQ(get32(d, 12), 0x1234ABCDu);
    EXPECT_EQ(get32(d, 16), 0u);
    struct Sec {
        const char* tag;
        uint32_t size;
    };
    size_t at = 20;
    // Sections must come in this order. Only the YMF size is computed: 28 fixed bytes plus
    // whatever the chip reports for its own state.
    for (Sec s : {Sec{"SH2 ", 136}, Sec{"ONCH", 552}, Sec{"RAM ", 1048576}, Sec{"VRAM", 86560},
                  Sec{"VID ", 377860}, Sec{"EEPR", 294},
                  Sec{"YMF ", static_cast<uint32_t>(28 + sound_save(b->sound, nullptr, 0))},
                  Sec{"MISC", 13}}) {
        ASSERT_LE(at + 8, d.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d[at]), 4), s.tag);
        EXPECT_EQ(get32(d, at + 4), s.size) << s.tag;
        at += 8 + get32(d, at + 4);
    }
    // The last section must end exactly where the CRC begins, with no stray bytes between.
    EXPECT_EQ(at, d.size() - 4);
    EXPECT_EQ(check(d), "OK");
    EXPECT_EQ(save(*b), d) << "a check changes nothing";
}

TEST_F(SnapshotTest, LoadIntoAnotherBoardRestoresStateAndSavesTheSameBytes) {
    Bytes d = save(*b);
    BoardPtr other = make_board();
    // A board with another fingerprint would refuse the image.
    other->fingerprint = b->fingerprint;
    std::vector<uint8_t> other_mem(kSoundRomBytes);
    other->sound = sound_create(other_mem.data(), kSoundRomBytes, board_sound_hooks(*other));
    board_reset(*other);
    // This and the dirty flag start out opposite to what is expected below, so the load itself
    // must have changed them.
    other->input_word = 0xFF;
    other->eeprom.dirty = 0;
    char msg[128] = "";
    ASSERT_EQ(snapshot_load(*other, d.data(), d.size(), msg, sizeof msg), 1) << msg;
    EXPECT_EQ(other->cpu.r[3], 0xDEADBEEFu);
    EXPECT_EQ(other->work_ram[0x100], 0xCAFEF00Du);
    // The RAM word 0x11223300 holds the colour in its upper 24 bits; the cache entry is that value
    // shifted down by 8 with 0xFF on top.
    EXPECT_EQ(other->palette_cache[7], 0xFF112233u) << "palette cache rebuilt";
    EXPECT_EQ(other->onchip.frt_next_event, 12345) << "restored, not recomputed";
    EXPECT_EQ(other->eeprom.data[9], 0x99);
    EXPECT_EQ(other->frame_counter, 42u);
    EXPECT_EQ(other->video.frame[100], 0x00FF8800u);
    EXPECT_EQ(other->video.sprite_count, 3);
    EXPECT_EQ(other->video.sprites[2].x, -5);
    EXPECT_EQ(other->video.sprites[2].alpha, 7);
    EXPECT_EQ(other->video.sprites[1023].tile, 0x7FFFFu) << "unused records are kept too";
    EXPECT_EQ(other->video.scratch[1000], 9);
    EXPECT_EQ(other->input_word, 0u);
    EXPECT_EQ(other->eeprom.dirty, 1);
    // Saving again also compares the saved fields not checked one by one above.
    EXPECT_EQ(save(*other), d);
    sound_destroy(other->sound);
}

TEST_F(SnapshotTest, EveryRejectionHasItsMessageAndLeavesTheBoardAlone) {
    const Bytes good = save(*b);
    // Each edit works on a fresh copy of the good image, so cases do not build on each other.
    auto mutate = [&](auto f) {
        Bytes d = good;
        f(d);
        return d;
    };
    // Just long enough to pass the length test: the 20-byte header and a valid CRC, but no
    // sections.
    Bytes header24(good.begin(), good.begin() + 20);
    header24.resize(24);
    fix_crc(header24);
    struct Case {
        const char* name;
        Bytes data;
        const char* message;
    };
    // A message of "OK" marks an image that must be accepted. The magic case leaves the CRC stale
    // yet expects the magic message, so the magic has to be tested before the checksum. Byte 1000
    // is in the RAM payload, which starts at 20 + 144 + 560 + 8 = 732.
    const Case cases[] = {
        {"empty", {}, "state file is truncated"},
        {"23 bytes", Bytes(good.begin(), good.begin() + 23), "state file is truncated"},
        {"24 bytes", header24, "state has an unexpected layout or is truncated"},
        {"magic", mutate([](Bytes& d) { d[0] = 'X'; }), "not a Ashen Wings save state"},
        {"flipped byte in RAM", mutate([](Bytes& d) { d[1000] ^= 1; }),
         "state is damaged (checksum mismatch)"},
        {"flipped CRC", mutate([](Bytes& d) { d.back() ^= 0x80; }),
         "state is damaged (checksum mismatch)"},
        {"version 2", mutate([](Bytes& d) {
             put32(d, 8, 2);
             fix_crc(d);
         }),
         "state format version 2 is not supported (expected 1)"},
        {"fingerprint", mutate([](Bytes& d) {
             put32(d, 12, 0x1234ABCE);
             fix_crc(d);
         }),
         "state was made with a different ROM set"},
        {"byte inserted before CRC", mutate([](Bytes& d) {
             d.insert(d.end() - 4, 0);
             fix_crc(d);
         }),
         "state has an unexpected layout or is truncated"},
        {"cut inside the RAM section", mutate([](Bytes& d) {
             // Keeps the tag, the length and 4992 payload bytes, then adds four bytes to hold a
             // new CRC.
             d.resize(find_section(d, "RAM ") + 5000);
             d.resize(d.size() + 4);
             fix_crc(d);
         }),
         "state has an unexpected layout or is truncated"},
        {"section length beyond the input", mutate([](Bytes& d) {
             put32(d, find_section(d, "VID ") + 4, 0xFFFFFFFF);
             fix_crc(d);
         }),
         "state has an unexpected layout or is truncated"},
        {"sound chip length beyond the input", mutate([](Bytes& d) {
             // Skips the 8-byte section header; the chip's byte count is the last of the 28 fixed
             // bytes, at payload offset 24.
             put32(d, find_section(d, "YMF ") + 8 + 24, 0xFFFFFFFF);
             fix_crc(d);
         }),
         "state has an unexpected layout or is truncated"},
        {"tag", mutate([](Bytes& d) {
             d[find_section(d, "EEPR")] = 'X';
             fix_crc(d);
         }),
         "state has an unexpected layout or is truncated"},
        {"sound chip bytes", mutate([](Bytes& d) {
             // Grows the chip's state by one byte and raises both lengths to match, so the section
             // chain stays intact and only the chip's own size is wrong.
             size_t ymf = find_section(d, "YMF ");
             put32(d, ymf + 4, get32(d, ymf + 4) + 1);
             put32(d, ymf + 8 + 24, get32(d, ymf + 8 + 24) + 1);
             d.insert(d.begin() + static_cast<long>(ymf + 8 + 28), 0);
             fix_crc(d);
         }),
         "state has an unexpected sound chip layout"},
        // Clocks that disagree would make the next frame run for hours.
        {"frame counter far ahead of the cycle counter", mutate([](Bytes& d) {
             // The frame counter is the last 8 of the 13 payload bytes, hence offset 5.
             put64(d, find_section(d, "MISC") + 8 + 5, 1000000);
             fix_crc(d);
         }),
         "state has an unexpected layout or is truncated"},
        {"frame counter beyond any session", mutate([](Bytes& d) {
             put64(d, find_section(d, "MISC") + 8 + 5, ~uint64_t{0});
             fix_crc(d);
         }),
         "state has an unexpected layout or is truncated"},
        {"cycle counter far ahead of the frame counter", mutate([](Bytes& d) {
             // The cycle counter sits at byte 100 of the SH2 payload; the frame counter still says
             // 42.
             put64(d, find_section(d, "SH2 ") + 8 + 100, frame_end_cycle(1000));
             fix_crc(d);
         }),
         "state has an unexpected layout or is truncated"},
        {"samples produced far behind", mutate([](Bytes& d) {
             put64(d, find_section(d, "YMF ") + 8 + 16, 0);
             fix_crc(d);
         }),
         "state has an unexpected layout or is truncated"},
        {"samples produced far ahead", mutate([](Bytes& d) {
             put64(d, find_section(d, "YMF ") + 8 + 16, uint64_t{1} << 40);
             fix_crc(d);
         }),
         "state has an unexpected layout or is truncated"},
        {"sound timer long overdue", mutate([](Bytes& d) {
             put64(d, find_section(d, "YMF ") + 8, 1000);
             fix_crc(d);
         }),
         "state has an unexpected layout or is truncated"},
        {"sound timer due within the frame", mutate([](Bytes& d) {
             // The board stands 5 cycles past that frame end, so the timer is due 95 cycles ahead,
             // which is plausible.
             put64(d, find_section(d, "YMF ") + 8, frame_end_cycle(41) + 100);
             fix_crc(d);
         }),
         "OK"},
        {"reserved word is ignored", mutate([](Bytes& d) {
             put32(d, 16, 0xFFFFFFFF);
             fix_crc(d);
         }),
         "OK"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check(c.data), c.message) << c.name;
        // Accepted images are not loaded here, as that would change the board the remaining cases
        // compare against.
        if (std::string(c.message) == "OK")
            continue;
        // Check and load must give the same message, and equal saves before and after show that a
        // refused load wrote nothing that is saved.
        Bytes before = save(*b);
        char msg[300] = "";
        EXPECT_EQ(snapshot_load(*b, c.data.empty() ? nullptr : c.data.data(), c.data.size(), msg,
                                sizeof msg),
                  0)
            << c.name;
        EXPECT_STREQ(msg, c.message) << c.name;
        EXPECT_EQ(save(*b), before) << c.name;
    }
}

TEST_F(SnapshotTest, SoundChipBytesTheChipRefusesFailTheLoadButNotTheCheck) {
    Bytes d = save(*b);
    // The chip's own state starts after the glue's 8 bytes with a tag of its own.
    d[find_section(d, "YMF ") + 8 + 28 + 8] ^= 0xFF;
    // With a matching CRC the altered byte gets as far as the chip, which alone can refuse it.
    fix_crc(d);
    EXPECT_EQ(check(d), "OK") << "the check stops short of the sound chip";
    const Bytes before = save(*b);
    char msg[300] = "";
    EXPECT_EQ(snapshot_load(*b, d.data(), d.size(), msg, sizeof msg), 0);
    EXPECT_STREQ(msg, "sound chip state could not be restored");
    EXPECT_EQ(save(*b), before) << "neither the board nor the chip changed";
}

TEST_F(SnapshotTest, MessagesAreCutToTheCallersBuffer) {
    char msg[8];
    EXPECT_EQ(snapshot_check(*b, nullptr, 0, msg, sizeof msg), 0);
    // Seven characters and the terminator fill the 8 bytes. A null buffer of size 0 must be
    // accepted too.
    EXPECT_STREQ(msg, "state f");
    EXPECT_EQ(snapshot_check(*b, nullptr, 0, nullptr, 0), 0);
}

TEST(SnapshotStreamTest, GrowsByDoublingAndReadsYieldZerosAfterAnError) {
    SnapshotStream w;
    snap_open_write(w, 0);
    std::vector<uint32_t> words(0x50000 / 4, 0x01020304);
    snap_words(w, words.data(), words.size());
    // 0x50000 bytes do not fit in 0x40000, so doubling ends at 0x80000.
    EXPECT_EQ(w.capacity, 0x80000u);
    uint64_t big = 0x1122334455667788ull;
    snap_u64(w, big);
    EXPECT_EQ(w.data[0x50000], 0x88);
    EXPECT_EQ(w.data[0x50004], 0x44);

    SnapshotStream r;
    // The reader works directly on the writer's bytes, so w may be released only after the last
    // read.
    snap_open_read(r, w.data, 6, 0);
    uint32_t a = 7;
    uint32_t c = 7;
    snap_u32(r, a);
    snap_u32(r, c); // only 2 bytes left
    EXPECT_EQ(a, 0x01020304u);
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(r.error, kSnapTruncated);
    uint8_t x = 9;
    // One byte would still fit in the two that were left, and it is not zero in the data; reading
    // 0 shows that the error sticks.
    snap_u8(r, x);
    EXPECT_EQ(x, 0);
    snap_release(w);
}

TEST(SnapshotStreamTest, SectionLengthIsPatchedAndChecked) {
    SnapshotStream w;
    snap_open_write(w, 16);
    size_t m = snap_begin(w, "TEST");
    uint16_t v = 0xBEEF;
    snap_u16(w, v);
    snap_end(w, m);
    // Tag 4, length 4 and payload 2 bytes; snap_end then fills in the length, which counts the
    // payload only.
    ASSERT_EQ(w.size, 10u);
    EXPECT_EQ(w.data[4], 2);

    for (uint8_t stored : {2, 3}) {
        w.data[4] = stored;
        SnapshotStream r;
        snap_open_read(r, w.data, w.size, 0);
        size_t rm = snap_begin(r, "TEST");
        uint16_t got = 0;
        snap_u16(r, got);
        snap_end(r, rm);
        // The value reads correctly even with the wrong length 3, so the mismatch must surface in
        // snap_end; after an earlier error the read would give 0.
        EXPECT_EQ(got, 0xBEEF);
        EXPECT_EQ(r.error, stored == 2 ? kSnapOk : kSnapLayout);
    }
    snap_release(w);
}

} // namespace
