// Loading a ROM set into the board: the memory layouts, the fingerprint, and failed loads that
// leave nothing behind.
#include <gtest/gtest.h>

#include <zlib.h>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "board/board.h"
#include "romset/romset.h"
#include "romset/romset_table.h"
#include "tests/romset/romset_fixture.h"

namespace {

using namespace romset_test;

struct BoardFree {
    void operator()(Board* b) const {
        romset_free(*b);
        std::free(b);
    }
};
using BoardPtr = std::unique_ptr<Board, BoardFree>;

BoardPtr new_board() {
    return BoardPtr(static_cast<Board*>(std::calloc(1, sizeof(Board))));
}

void expect_nothing_loaded(const Board& b) {
    EXPECT_EQ(b.program, nullptr);
    EXPECT_EQ(b.graphics, nullptr);
    EXPECT_EQ(b.sound_rom, nullptr);
    EXPECT_EQ(b.sound, nullptr);
    EXPECT_EQ(romset_fingerprint(b), 0u);
}

const std::vector<uint8_t>& file(const std::vector<PackFile>& set, const std::string& name) {
    for (const PackFile& f : set)
        if (f.name == name)
            return f.data;
    static const std::vector<uint8_t> none;
    ADD_FAILURE() << name;
    return none;
}

// CRC-32 of L[2k], L[2k+1], H[2k], H[2k+1] for every k, straight from the files.
uint32_t fingerprint_of(const std::vector<PackFile>& set) {
    const std::vector<uint8_t>& h = file(set, "2prog_h.u21");
    const std::vector<uint8_t>& l = file(set, "1prog_l.u22");
    std::vector<uint8_t> stream;
    for (size_t k = 0; k < h.size() / 2; ++k) {
        stream.push_back(l[2 * k]);
        stream.push_back(l[2 * k + 1]);
        stream.push_back(h[2 * k]);
        stream.push_back(h[2 * k + 1]);
    }
    return static_cast<uint32_t>(crc32(0, stream.data(), static_cast<uInt>(stream.size())));
}

TEST(RomsetLoad, MemoryLayouts) {
    Scratch scratch;
    std::vector<PackFile> set = sample_set();
    PackImages in = sample_images();
    BoardPtr b = new_board();
    ASSERT_EQ(romset_load(*b, write_zip(scratch.dir, "set.zip", set).c_str()), 1) << b->message;
    ASSERT_NE(b->sound, nullptr);
    EXPECT_EQ(b->region, 1u << 24);

    // Program: native words as the SH-2 reads them; the upper 512 KiB zero.
    const std::vector<uint8_t>& h = file(set, "2prog_h.u21");
    const std::vector<uint8_t>& l = file(set, "1prog_l.u22");
    size_t bad = 0;
    for (size_t k = 0; k < kProgramBytes / 4; ++k) {
        uint32_t want = uint32_t(h[2 * k + 1]) << 24 | uint32_t(h[2 * k]) << 16 |
                        uint32_t(l[2 * k + 1]) << 8 | l[2 * k];
        bad += b->program[k] != want;
    }
    EXPECT_EQ(bad, 0u);
    for (size_t k = 0; k < in.program.size() / 4; k += 97) {
        const uint8_t* p = &in.program[4 * k];
        ASSERT_EQ(b->program[k],
                  uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
            << k;
    }
    for (size_t k = kProgramBytes / 4; k < kProgramBufferBytes / 4; ++k)
        bad += b->program[k] != 0;
    EXPECT_EQ(bad, 0u);

    // Graphics: the first 4 MiB zero; pair n at n x 0x400000, lanes 0-1 low file, 2-3 high.
    for (size_t i = 0; i < 0x400000; ++i)
        bad += b->graphics[i] != 0;
    EXPECT_EQ(bad, 0u);
    for (int n = 1; n <= kRomsetGraphicsPairs; ++n) {
        const std::vector<uint8_t>& lo = set[kRomsetFirstGraphics + 2 * (n - 1)].data;
        const std::vector<uint8_t>& hi = set[kRomsetFirstGraphics + 2 * (n - 1) + 1].data;
        const uint8_t* g = b->graphics + size_t(n) * 0x400000;
        for (size_t k = 0; k < lo.size() / 2; ++k)
            bad += g[4 * k] != lo[2 * k] || g[4 * k + 1] != lo[2 * k + 1] ||
                   g[4 * k + 2] != hi[2 * k] || g[4 * k + 3] != hi[2 * k + 1];
        EXPECT_EQ(bad, 0u) << "pair " << n;
    }
    EXPECT_EQ(std::memcmp(b->graphics + 0x400000, in.graphics[0].data(), in.graphics[0].size()), 0);
    EXPECT_EQ(std::memcmp(b->graphics + 0x2800000, in.graphics[9].data(), in.graphics[9].size()),
              0);

    // Sound: the 2 MiB file at the start, zero above.
    const std::vector<uint8_t>& snd = file(set, "snd0.u52");
    EXPECT_EQ(std::memcmp(b->sound_rom, snd.data(), snd.size()), 0);
    EXPECT_EQ(std::memcmp(b->sound_rom, in.sound.data(), in.sound.size()), 0);
    for (size_t i = snd.size(); i < kSoundRomBytes; ++i)
        bad += b->sound_rom[i] != 0;
    EXPECT_EQ(bad, 0u);

    // EEPROM: image byte i = file byte (i XOR 1).
    const std::vector<uint8_t>& ee = file(set, "eeprom-ashnwing.u44");
    for (size_t i = 0; i < 256; ++i)
        EXPECT_EQ(b->eeprom.data[i], ee[i ^ 1]) << i;
    EXPECT_EQ(std::memcmp(b->eeprom.data, in.eeprom.data(), in.eeprom.size()), 0);
}

TEST(RomsetLoad, FingerprintStableAndIndependentOfEntryOrder) {
    Scratch scratch;
    std::vector<PackFile> set = sample_set();
    std::vector<PackFile> reversed(set.rbegin(), set.rend());
    std::vector<PackFile> upper = set;
    for (PackFile& f : upper)
        for (char& c : f.name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const uint32_t want = fingerprint_of(set);
    EXPECT_NE(want, 0u);

    BoardPtr b = new_board();
    expect_nothing_loaded(*b);
    std::string plain = write_zip(scratch.dir, "plain.zip", set);
    for (const std::string& path : {plain, plain, write_zip(scratch.dir, "reversed.zip", reversed),
                                    write_zip(scratch.dir, "upper.zip", upper, "Ashnwing/")}) {
        ASSERT_EQ(romset_load(*b, path.c_str()), 1) << path << ": " << b->message;
        EXPECT_EQ(romset_fingerprint(*b), want) << path;
        EXPECT_EQ(b->fingerprint, want) << path;
    }

    // A different program is a different set.
    PackImages other = sample_images();
    other.program[7] ^= 1;
    std::vector<PackFile> other_set;
    std::string err;
    ASSERT_TRUE(pack_romset(other, other_set, err));
    ASSERT_EQ(romset_load(*b, write_zip(scratch.dir, "other.zip", other_set).c_str()), 1);
    EXPECT_NE(romset_fingerprint(*b), want);
    EXPECT_EQ(romset_fingerprint(*b), fingerprint_of(other_set));
}

// Flips one stored byte of the named entry inside the zip file, so that its directory record
// still passes verification but its data no longer matches its CRC-32.
void corrupt_entry(const std::string& zip_path, const std::vector<uint8_t>& data) {
    std::ifstream in(zip_path, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), {});
    in.close();
    std::vector<uint8_t> bytes(raw.begin(), raw.end());
    auto it =
        std::search(bytes.begin(), bytes.end(), data.begin() + 4096, data.begin() + 4096 + 64);
    ASSERT_NE(it, bytes.end());
    *it ^= 0x55;
    std::ofstream(zip_path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

TEST(RomsetLoad, FailedLoadsLeaveNothing) {
    Scratch scratch;
    std::vector<PackFile> set = sample_set();
    std::string good = write_zip(scratch.dir, "good.zip", set);
    BoardPtr b = new_board();

    struct Case {
        std::string path;
        std::string message;
    };
    std::string not_zip = (scratch.dir / "not.zip").string();
    std::ofstream(not_zip) << "text";
    std::string short_set = write_zip(scratch.dir, "short.zip", without(set, {"1h.u12"}));
    std::string bad_program = write_zip(scratch.dir, "bad_program.zip", set);
    corrupt_entry(bad_program, file(set, "1prog_l.u22"));
    std::vector<Case> cases = {
        {not_zip, "Cannot open \"" + not_zip + "\" as a zip archive."},
        {short_set, "Not the MAME 'ashnwing' set. Missing: 1h.u12"},
        {bad_program, "Could not read the program ROMs."},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(romset_load(*b, good.c_str()), 1) << b->message;
        EXPECT_NE(b->program, nullptr);
        EXPECT_EQ(romset_load(*b, c.path.c_str()), 0);
        EXPECT_STREQ(b->message, c.message.c_str());
        expect_nothing_loaded(*b);
    }
}

// Entries whose directory records pass Verify but whose data disagrees: a stream that inflates
// far past the stated size, or data that ends early. A program half that cannot be read fails
// the load and leaves nothing; any other such entry leaves its memory zero.
TEST(RomsetLoad, EntriesWhoseDataDisagreesWithTheRecords) {
    Scratch scratch;
    PackImages in;
    in.program = pattern(0x1000, 11);
    in.graphics[0] = pattern(0x1000, 12);
    in.sound = pattern(0x1000, 13);
    in.eeprom = pattern(kPackEepromLimit, 14);
    std::vector<PackFile> set;
    std::string err;
    ASSERT_TRUE(pack_romset(in, set, err)) << err;

    // The entry's records stay those of the real file; only its data changes.
    auto inflates_past = [](RawEntry& e, const std::vector<uint8_t>& real) {
        std::vector<uint8_t> more = real;
        more.resize(real.size() + (4u << 20), 0);
        e.body = deflate_raw(more);
    };
    auto ends_early = [](RawEntry& e, const std::vector<uint8_t>& real) {
        e.body = deflate_raw(std::vector<uint8_t>(real.begin(), real.begin() + 100));
    };
    enum Memory { kNone, kGraphicsPair1, kSound, kEeprom };
    struct Case {
        const char* file;
        void (*spoil)(RawEntry&, const std::vector<uint8_t>&);
        int result;
        Memory zero; // the memory the spoilt entry leaves zero
    };
    const Case cases[] = {
        {"2prog_h.u21", inflates_past, 0, kNone},        {"1prog_l.u22", ends_early, 0, kNone},
        {"1l.u4", inflates_past, 1, kGraphicsPair1},     {"1h.u12", ends_early, 1, kGraphicsPair1},
        {"snd0.u52", inflates_past, 1, kSound},          {"snd0.u52", ends_early, 1, kSound},
        {"eeprom-ashnwing.u44", ends_early, 1, kEeprom},
    };
    std::vector<RawEntry> honest;
    for (const PackFile& f : set)
        honest.push_back(raw_deflated(f.name, f.data));
    BoardPtr b = new_board();
    int n = 0;
    for (const Case& c : cases) {
        std::vector<RawEntry> entries = honest;
        for (size_t i = 0; i < set.size(); ++i)
            if (set[i].name == c.file)
                c.spoil(entries[i], set[i].data);
        std::string path =
            write_raw_zip(scratch.dir, "spoilt" + std::to_string(n++) + ".zip", entries);
        ASSERT_EQ(romset_verify(path.c_str(), nullptr, 0), 1) << c.file;
        EXPECT_EQ(romset_load(*b, path.c_str()), c.result) << c.file << ": " << b->message;
        if (c.result == 0) {
            EXPECT_STREQ(b->message, "Could not read the program ROMs.") << c.file;
            expect_nothing_loaded(*b);
            continue;
        }
        auto count_nonzero = [](const uint8_t* p, size_t size) {
            size_t count = 0;
            for (size_t i = 0; i < size; ++i)
                count += p[i] != 0;
            return count;
        };
        size_t pair1 = count_nonzero(b->graphics + 0x400000, 0x400000);
        size_t sound = count_nonzero(b->sound_rom, kSoundRomBytes);
        size_t eeprom = count_nonzero(b->eeprom.data, sizeof b->eeprom.data);
        EXPECT_EQ(pair1 == 0, c.zero == kGraphicsPair1) << c.file << " " << pair1;
        EXPECT_EQ(sound == 0, c.zero == kSound) << c.file << " " << sound;
        EXPECT_EQ(eeprom == 0, c.zero == kEeprom) << c.file << " " << eeprom;
        EXPECT_EQ(romset_fingerprint(*b), fingerprint_of(set)) << c.file;
    }
}

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
// Run in a fresh process whose address space is capped a little above what it already uses, so
// that one of the loader's buffers cannot be had: the load answers "out of memory" and keeps no
// buffer. (The address sanitizer reserves more address space than any such cap.)
void load_with_headroom(const std::string& path, size_t headroom) {
    Board* b = static_cast<Board*>(std::calloc(1, sizeof(Board)));
    if (!b)
        std::_Exit(2);
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    rlimit cap{};
    cap.rlim_cur = cap.rlim_max = pages * static_cast<size_t>(sysconf(_SC_PAGESIZE)) + headroom;
    if (pages == 0 || setrlimit(RLIMIT_AS, &cap) != 0)
        std::_Exit(2);
    int ok = romset_load(*b, path.c_str());
    bool clean = !b->program && !b->graphics && !b->sound_rom && !b->sound;
    std::_Exit(ok == 0 && std::strcmp(b->message, "out of memory") == 0 && clean ? 0 : 3);
}

TEST(RomsetLoad, OutOfMemoryKeepsNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A built cartridge, so that the process has made no large allocations before the cap.
    std::string path = std::string(AW_CARTS_DIR) + "/minimal.zip";
    // Room for the program image but not the graphics memory; then for both but not the sound
    // memory.
    for (size_t headroom : {size_t(8) << 20, size_t(47) << 20})
        EXPECT_EXIT(load_with_headroom(path, headroom), ::testing::ExitedWithCode(0), "")
            << headroom;
}
#endif

// A graphics entry that cannot be extracted leaves its pair zero; the load goes on.
TEST(RomsetLoad, UnreadableGraphicsPairStaysZero) {
    Scratch scratch;
    std::vector<PackFile> set = sample_set();
    std::string path = write_zip(scratch.dir, "bad_gfx.zip", set);
    corrupt_entry(path, file(set, "10h.u59"));
    BoardPtr b = new_board();
    ASSERT_EQ(romset_load(*b, path.c_str()), 1) << b->message;
    const uint8_t* pair = b->graphics + size_t(10) * 0x400000;
    size_t nonzero = 0;
    for (size_t i = 0; i < 0x400000; ++i)
        nonzero += pair[i] != 0;
    EXPECT_EQ(nonzero, 0u);
    EXPECT_EQ(std::memcmp(b->graphics + 0x400000, sample_images().graphics[0].data(), 0x1000), 0);
}

} // namespace
