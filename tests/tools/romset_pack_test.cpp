// The cartridge packer: the CRC patch reaches any target, and images too big for their files
// are refused rather than cut.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "tools/romset_pack.h"

namespace {

// Exercises the packer in memory, without writing a zip. The first test patches buffers of several
// sizes and checks them with zlib's crc32(), including a four-byte buffer that is nothing but
// patch. The others run pack_romset() on a tiny program and on oversized images.
TEST(RomsetPack, ForcedCrcReachesTarget) {
    const uint32_t targets[] = {0, 0xFFFFFFFF, 0x12345678, 0x46E85DA9, 0xFC5EADE8};
    for (size_t size : {4, 5, 7, 256, 4099}) {
        std::vector<uint8_t> data(size);
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<uint8_t>(i * 31 + size);
        // The same buffer is patched again for each target; the old patch doesn't matter, because
        // the CRC state is taken from the bytes before it.
        for (uint32_t target : targets) {
            pack_force_crc(data.data(), data.size(), target);
            EXPECT_EQ(crc32(0, data.data(), static_cast<uInt>(size)), target)
                << size << " " << std::hex << target;
            // Only the last four bytes change.
            for (size_t i = 0; i + 4 < size; ++i)
                ASSERT_EQ(data[i], static_cast<uint8_t>(i * 31 + size));
        }
    }
}

TEST(RomsetPack, EveryFileGetsItsSizeAndCrc) {
    PackImages in;
    // Everything but the program stays empty, so the other files are zeros plus their CRC patch.
    in.program = {0x00, 0x00, 0x01, 0x00, 0x06, 0x10, 0x00, 0x00};
    std::vector<PackFile> files;
    std::string err;
    ASSERT_TRUE(pack_romset(in, files, err)) << err;
    ASSERT_EQ(files.size(), static_cast<size_t>(kRomsetFileCount));
    for (int i = 0; i < kRomsetFileCount; ++i) {
        EXPECT_EQ(files[i].name, kRomsetFiles[i].name);
        EXPECT_EQ(files[i].data.size(), kRomsetFiles[i].size);
        EXPECT_EQ(crc32(0, files[i].data.data(), static_cast<uInt>(files[i].data.size())),
                  kRomsetFiles[i].crc)
            << files[i].name;
    }
    // SH-2 bytes 0-3 (00 00 01 00): the high file holds 00 00, the low file 00 01.
    EXPECT_EQ(files[kRomsetProgramLow].data[0], 0x00);
    EXPECT_EQ(files[kRomsetProgramLow].data[1], 0x01);
    // SH-2 bytes 4 and 5 (06 10) land swapped at offsets 3 and 2 of the high file.
    EXPECT_EQ(files[kRomsetProgramHigh].data[2], 0x10);
    EXPECT_EQ(files[kRomsetProgramHigh].data[3], 0x06);
}

TEST(RomsetPack, OversizedImagesAreRefused) {
    struct Case {
        const char* what;
        void (*grow)(PackImages&);
    };
    const Case cases[] = {
        {"program", [](PackImages& in) { in.program.resize(kPackProgramLimit + 1); }},
        {"graphics", [](PackImages& in) { in.graphics[9].resize(kPackGraphicsLimit + 1); }},
        {"sound", [](PackImages& in) { in.sound.resize(kPackSoundLimit + 1); }},
        {"EEPROM", [](PackImages& in) { in.eeprom.resize(kPackEepromLimit + 1); }},
    };
    for (const Case& c : cases) {
        // A fresh set for each case keeps the other images empty, so only the one under test can
        // cause the refusal.
        PackImages in;
        c.grow(in);
        std::vector<PackFile> files;
        std::string err;
        EXPECT_FALSE(pack_romset(in, files, err)) << c.what;
        // The text tells a size refusal apart from other errors.
        EXPECT_NE(err.find("larger than"), std::string::npos) << c.what << ": " << err;
    }
}

} // namespace
