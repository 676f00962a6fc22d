// Verification of ROM set archives: every message, the accepted variants and the rule for
// naming another game.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "romset/romset.h"
#include "romset/romset_table.h"
#include "tests/romset/romset_fixture.h"

namespace {

using namespace romset_test;

// The buffer starts filled with 'x', so a missing terminator or a message left unwritten shows up
// in the text. Success returns "OK:" plus whatever was written, so comparing with plain "OK:" also
// checks that the message is empty. err_size must be at least 1, because the buffer is read back
// as a C string.
std::string verify(const std::string& path, size_t err_size = 512) {
    std::vector<char> err(err_size, 'x');
    int ok = romset_verify(path.c_str(), err.data(), err.size());
    std::string text(err.data());
    return ok ? "OK:" + text : text;
}

// Names in table order, each with a space in front, so the result can follow "Missing:" directly.
std::string all_names() {
    std::string s;
    for (const RomsetFile& f : kRomsetFiles)
        s += std::string(" ") + f.name;
    return s;
}

// One archive and the answer wanted for it. build runs only when its case is reached, and expected
// is in the form verify() returns, with the "OK:" prefix on success.
struct MessageCase {
    const char* label;
    std::function<std::vector<PackFile>()> build;
    std::string expected;
};

TEST(RomsetVerify, Messages) {
    Scratch scratch;
    const std::filesystem::path& dir = scratch.dir;
    const std::string head = "Not the MAME 'ashnwing' set.";
    std::vector<MessageCase> cases = {
        {"complete", [] { return sample_set(); }, "OK:"},
        {"missing sound, wrong first graphics",
         [] {
             // 1l.u4 stands before snd0.u52 in the table, yet snd0.u52 is named first: the missing
             // files form one list and the mismatched ones a second list after it.
             std::vector<PackFile> s = without(sample_set(), {"snd0.u52"});
             entry(s, "1l.u4").data[0] ^= 1;
             return s;
         },
         head + " Missing: snd0.u52 Wrong size/CRC: 1l.u4"},
        {"program ROM of the wrong size",
         [] {
             std::vector<PackFile> s = sample_set();
             // A file of the wrong length is named once, under the heading that size and CRC
             // mismatches share.
             entry(s, "2prog_h.u21").data.resize(0x40000);
             return s;
         },
         head + " Wrong size/CRC: 2prog_h.u21"},
        {"two wrong CRCs, in table order",
         [] {
             std::vector<PackFile> s = sample_set();
             // Flipping a single bit keeps the size and is certain to change a CRC-32, so these
             // two entries can fail on the CRC alone.
             entry(s, "eeprom-ashnwing.u44").data[3] ^= 0x80;
             entry(s, "1prog_l.u22").data[100] ^= 0x80;
             return s;
         },
         head + " Wrong size/CRC: 1prog_l.u22 eeprom-ashnwing.u44"},
        {"two missing",
         [] {
             // The names are passed in the opposite order to the message, which follows the table.
             return without(sample_set(), {"10h.u59", "2prog_h.u21"});
         },
         head + " Missing: 2prog_h.u21 10h.u59"},
        {"none of the 24, no probe",
         [] {
             return std::vector<PackFile>{{"readme.txt", {'h', 'i'}}};
         },
         head + " Missing:" + all_names()},
        {"empty archive", [] { return std::vector<PackFile>{}; }, head + " Missing:" + all_names()},
    };
    int n = 0;
    for (const MessageCase& c : cases) {
        std::string path = write_zip(dir, "case" + std::to_string(n++) + ".zip", c.build());
        EXPECT_EQ(verify(path), c.expected) << c.label;
    }
}

TEST(RomsetVerify, UnopenableArchives) {
    Scratch scratch;
    const std::filesystem::path& dir = scratch.dir;
    std::string text = (dir / "notes.zip").string();
    std::ofstream(text) << "this is not a zip archive\n";
    std::string absent = (dir / "absent.zip").string();

    EXPECT_EQ(verify(text), "Cannot open \"" + text + "\" as a zip archive.");
    EXPECT_EQ(verify(absent), "Cannot open \"" + absent + "\" as a zip archive.");
    EXPECT_EQ(verify(""), "Cannot open \"\" as a zip archive.");
    char err[64];
    // A null path gives the same message as an empty one, with nothing between the quotes.
    EXPECT_EQ(romset_verify(nullptr, err, sizeof err), 0);
    EXPECT_STREQ(err, "Cannot open \"\" as a zip archive.");
    // For a folder only the result is checked; the wording of the message is left open.
    EXPECT_EQ(romset_verify(dir.string().c_str(), err, sizeof err), 0); // a folder
}

// Messages are cut to the caller's buffer and always terminated; no buffer is fine too.
TEST(RomsetVerify, MessageCutToBuffer) {
    Scratch scratch;
    const std::filesystem::path& dir = scratch.dir;
    std::string path = write_zip(dir, "empty.zip", {});
    std::string full = "Not the MAME 'ashnwing' set. Missing:" + all_names();
    // The size counts the terminator, so size - 1 characters remain: 1 leaves an empty string and
    // 20 leaves "Not the MAME 'ashnw".
    for (size_t size : {1, 2, 20, 100})
        EXPECT_EQ(verify(path, size), full.substr(0, size - 1)) << size;
    EXPECT_EQ(romset_verify(path.c_str(), nullptr, 0), 0);

    // A cut path never ends in part of a character: "Cannot open \"" is 13 bytes, then a
    // one-byte "a" and two-, three- and four-byte characters.
    struct Utf8Case {
        const char* character;
        size_t size;
        // The terminator takes one byte and the text before the first repeated character takes 14.
        // With a two-byte character, size 18 leaves room for 17 bytes: 14 + 2 = 16 fit and the odd
        // byte is dropped. Size 512 leaves 511, of which 497 are for characters, so 248 fit and 14
        // + 496 = 510 remain.
        size_t kept; // bytes of the text that remain
    };
    const Utf8Case utf8_cases[] = {
        {"\xC3\xA9", 512, 510},       {"\xC3\xA9", 17, 16},         {"\xC3\xA9", 18, 16},
        {"\xE2\x82\xAC", 18, 17},     {"\xE2\x82\xAC", 19, 17},     {"\xE2\x82\xAC", 20, 17},
        {"\xF0\x9F\x90\xA6", 21, 18}, {"\xF0\x9F\x90\xA6", 22, 18}, {"\xF0\x9F\x90\xA6", 19, 18},
    };
    for (const Utf8Case& c : utf8_cases) {
        std::string long_path = "a";
        // Even two-byte characters make the path 601 bytes long, more than the largest buffer
        // here, so the cut always falls inside the path and never in the words after it.
        for (int i = 0; i < 300; ++i)
            long_path += c.character;
        std::string text = "Cannot open \"" + long_path + "\" as a zip archive.";
        EXPECT_EQ(verify(long_path, c.size), text.substr(0, c.kept)) << c.character << c.size;
    }
}

TEST(RomsetVerify, AcceptedVariants) {
    Scratch scratch;
    const std::filesystem::path& dir = scratch.dir;
    std::vector<PackFile> set = sample_set();

    EXPECT_EQ(verify(write_zip(dir, "folder.zip", set, "ashnwing/")), "OK:");
    EXPECT_EQ(verify(write_zip(dir, "deep.zip", set, "roms/arcade/ashnwing/")), "OK:");

    std::vector<PackFile> upper = set;
    for (PackFile& f : upper)
        for (char& c : f.name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Guards the test itself: had the names stayed in lower case, the next check would pass
    // without testing anything.
    EXPECT_EQ(upper[0].name, "2PROG_H.U21");
    EXPECT_EQ(verify(write_zip(dir, "upper.zip", upper)), "OK:");

    std::vector<PackFile> extra = set;
    // An extra entry in front shifts all the others by one, so files have to be found by name and
    // not by position.
    extra.insert(extra.begin(), {"readme.txt", {'x'}});
    extra.push_back({"3prog_h.u21", {'y'}}); // a probe name among a real set changes nothing
    EXPECT_EQ(verify(write_zip(dir, "extra.zip", extra)), "OK:");
}

// Archives no zip tool writes: Verify reads only the directory, so the entries carry no data,
// just records stating each file's size and CRC-32.
TEST(RomsetVerify, HostileArchives) {
    Scratch scratch;
    // Builds one entry per table row with the size and CRC-32 the table expects but an empty body,
    // then lets edit change the list before it is returned.
    auto records = [](auto&& edit) {
        std::vector<RawEntry> out;
        for (const RomsetFile& f : kRomsetFiles)
            out.push_back({f.name, {}, false, f.crc, f.size});
        edit(out);
        return out;
    };
    // from must equal a name in the set exactly, case included; otherwise the set stays as it was
    // and nothing is reported.
    auto rename = [](std::vector<RawEntry>& set, const char* from, std::string to) {
        for (RawEntry& e : set)
            if (e.name == from)
                e.name = std::move(to);
    };
    const std::string head = "Not the MAME 'ashnwing' set.";
    struct Case {
        const char* label;
        std::vector<RawEntry> entries;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"folder records, a folder named like a file, a path that climbs",
         records([&](std::vector<RawEntry>& set) {
             set.insert(set.begin(), {"ashnwing/", {}, false, 0, 0});
             // This record comes before the real snd0.u52. As the first match wins, taking it for
             // the file would give a size mismatch instead of "OK:".
             set.insert(set.begin(), {"snd0.u52/", {}, false, 0, 0});
             rename(set, "eeprom-ashnwing.u44", "../../eeprom-ashnwing.u44");
         }),
         "OK:"},
        {"a NUL inside a name: not the file it starts like",
         records([&](std::vector<RawEntry>& set) {
             // The explicit length is needed: 11 characters, the NUL and ".bak" make 16. Without
             // it the string would end at the NUL and equal the real name.
             rename(set, "2prog_h.u21", std::string("2prog_h.u21\0.bak", 16));
         }),
         head + " Missing: 2prog_h.u21"},
        {"a backslash is part of the base name", records([&](std::vector<RawEntry>& set) {
             rename(set, "1prog_l.u22", "roms\\1prog_l.u22");
         }),
         head + " Missing: 1prog_l.u22"},
        {"huge declared sizes", records([&](std::vector<RawEntry>& set) {
             // Rows 21 and 22 are 10h.u59 and snd0.u52. Their CRCs stay right, so the stated size
             // alone must be enough to reject them.
             set[21].size = 0xFFFFFFFEu; // all ones would call for a 64-bit record
             set[22].size = 0;
         }),
         head + " Wrong size/CRC: 10h.u59 snd0.u52"},
        {"a duplicate after the real file is ignored", records([&](std::vector<RawEntry>& set) {
             // The name matches when case is ignored, but size and CRC are both wrong, so "OK:"
             // shows that this later entry was not checked.
             set.push_back({"SND0.U52", {}, false, 0, 1u << 30});
         }),
         "OK:"},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string path =
            write_raw_zip(scratch.dir, "raw" + std::to_string(n++) + ".zip", c.entries);
        EXPECT_EQ(verify(path), c.expected) << c.label;
    }
}

// The first entry with a matching base name is the one checked, wherever it sits.
TEST(RomsetVerify, FirstMatchingEntryWins) {
    Scratch scratch;
    const std::filesystem::path& dir = scratch.dir;
    std::vector<PackFile> set = sample_set();
    std::vector<PackFile> bad_first = set;
    // The folder and the upper case do not stop this three-byte entry from matching, and the
    // correct snd0.u52 further on does not make up for it.
    bad_first.insert(bad_first.begin(), {"old/SND0.U52", {1, 2, 3}});
    EXPECT_EQ(verify(write_zip(dir, "bad_first.zip", bad_first)),
              "Not the MAME 'ashnwing' set. Wrong size/CRC: snd0.u52");
    std::vector<PackFile> good_first = set;
    // The same stray contents placed last: the real file is met first and the set passes.
    good_first.push_back({"old/snd0.u52", {1, 2, 3}});
    EXPECT_EQ(verify(write_zip(dir, "good_first.zip", good_first)), "OK:");
}

TEST(RomsetVerify, OtherGamesByProbe) {
    Scratch scratch;
    const std::filesystem::path& dir = scratch.dir;
    auto looks_like = [](const char* title) {
        return std::string("This looks like ") + title +
               ", not Ashen Wings. Select the MAME 'ashnwing' set.";
    };
    for (int i = 0; i < kRomsetProbeCount; ++i) {
        // The probe file holds two arbitrary bytes, so the name alone decides which game is
        // reported.
        std::vector<PackFile> files = {{"gfx.bin", {0}}, {kRomsetProbes[i].name, {1, 2}}};
        EXPECT_EQ(verify(write_zip(dir, "probe" + std::to_string(i) + ".zip", files)),
                  looks_like(kRomsetProbes[i].title))
            << kRomsetProbes[i].name;
    }
    // Probes are tried in table order, not archive order, and match by base name in any case.
    std::vector<PackFile> two = {{"TIDEWARDEN_H.U21", {1}}, {"sub/IronLark_PRG.u21", {2}}};
    // The entry for the first table row comes second in the archive, yet its title is the one
    // reported.
    EXPECT_EQ(verify(write_zip(dir, "two.zip", two)), looks_like(kRomsetProbes[0].title));

    // One expected file present: never another game, whatever probes sit beside it.
    std::vector<PackFile> mixed = {
        {"tidewarden_h.u21", {1}}, {"3prog_h.u21", {2}}, {"eeprom-ashnwing.u44", {3}}};
    std::string msg = verify(write_zip(dir, "mixed.zip", mixed));
    // rfind with position 0 can match only at the very start, so this is a prefix test; the rest
    // of the long list of missing files is not compared.
    EXPECT_EQ(msg.rfind("Not the MAME 'ashnwing' set. Missing: 2prog_h.u21 1prog_l.u22", 0), 0u)
        << msg;
    // The EEPROM entry has the wrong contents but still counts as present, which is enough to rule
    // out the other-game message.
    EXPECT_NE(msg.find(" Wrong size/CRC: eeprom-ashnwing.u44"), std::string::npos) << msg;
}

// The wrong-set table: six rows, three titles (one, three and two rows), none of them this
// game's and no probe one of this set's files.
TEST(RomsetVerify, ProbeTableShape) {
    std::vector<std::string> titles;
    std::vector<int> rows;
    for (const RomsetProbe& p : kRomsetProbes) {
        // A new count starts whenever the title differs from the row before, so rows sharing a
        // title must be adjacent. A title split in two would add an extra count and fail the
        // comparison with 1, 3, 2.
        if (titles.empty() || titles.back() != p.title) {
            titles.push_back(p.title);
            rows.push_back(0);
        }
        ++rows.back();
        // Compared without case because archive names are matched that way; a probe differing from
        // a set file only in case would still be the same name.
        for (const RomsetFile& f : kRomsetFiles)
            EXPECT_STRCASENE(p.name, f.name);
    }
    EXPECT_EQ(rows, (std::vector<int>{1, 3, 2}));
    for (const std::string& t : titles)
        EXPECT_NE(t, "Ashen Wings");
}

} // namespace
