// The built test cartridges pass verification and load as the flat program image the linker
// produced, with their reset vectors where the SH-2 reads them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/board.h"
#include "romset/romset.h"

namespace {

// Loads built cartridge zips through romset_load() and compares the resulting Board memories with
// the files the cartridges were made from. read_bytes() supplies those reference bytes, and is
// empty if the file can't be opened, which the size assertions catch. Both tests allocate a zeroed
// Board, load it, compare, and then call romset_free() before freeing the Board itself.
std::vector<uint8_t> read_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), {});
    return std::vector<uint8_t>(raw.begin(), raw.end());
}

TEST(Carts, LoadAsTheirProgramImage) {
    for (const char* name : {"minimal", "minimal_c"}) {
        std::filesystem::path zip =
            std::filesystem::path(AW_CARTS_DIR) / (std::string(name) + ".zip");
        std::filesystem::path bin = std::filesystem::path(AW_CARTS_DIR) /
                                    (std::string(name) + ".dir") / (std::string(name) + ".bin");
        // The skip leaves the whole test, so a missing first cartridge means the second isn't
        // checked either.
        if (!std::filesystem::exists(zip))
            GTEST_SKIP() << "cartridges not built (no SH toolchain)";
        char err[512];
        ASSERT_EQ(romset_verify(zip.string().c_str(), err, sizeof err), 1) << name << ": " << err;

        Board* board = static_cast<Board*>(std::calloc(1, sizeof(Board)));
        ASSERT_NE(board, nullptr);
        ASSERT_EQ(romset_load(*board, zip.string().c_str()), 1) << name << ": " << board->message;
        std::vector<uint8_t> image = read_bytes(bin);
        // The two vectors checked below take up the first eight bytes.
        ASSERT_GE(image.size(), 8u) << name;
        size_t bad = 0;
        // program holds 32-bit words, so image bytes 4 to 7 form program[1]; 06 10 00 00 there
        // reads as 0x06100000. Up to three bytes at the end of the image are not compared.
        for (size_t k = 0; k + 3 < image.size(); k += 4)
            bad +=
                board->program[k / 4] != (uint32_t(image[k]) << 24 | uint32_t(image[k + 1]) << 16 |
                                          uint32_t(image[k + 2]) << 8 | image[k + 3]);
        EXPECT_EQ(bad, 0u) << name;
        EXPECT_EQ(board->program[1], 0x06100000u) << name << ": initial R15";
        // The start address must lie behind the two vector words and inside the image.
        EXPECT_GE(board->program[0], 8u) << name << ": reset PC";
        EXPECT_LT(board->program[0], image.size()) << name << ": reset PC";
        romset_free(*board);
        std::free(board);
    }
}

// The packer options of aw_add_cart: graphics pairs, sound ROM and EEPROM contents land where
// the board sees them.
TEST(Carts, PayloadsLandInTheBoardMemories) {
    std::filesystem::path zip = std::filesystem::path(AW_CARTS_DIR) / "minimal_data.zip";
    if (!std::filesystem::exists(zip))
        GTEST_SKIP() << "cartridges not built (no SH toolchain)";
    std::vector<uint8_t> payload =
        read_bytes(std::filesystem::path(AW_SOURCE_DIR) / "carts/minimal/payload.txt");
    ASSERT_GT(payload.size(), 16u);
    Board* board = static_cast<Board*>(std::calloc(1, sizeof(Board)));
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(romset_load(*board, zip.string().c_str()), 1) << board->message;
    // Graphics pair N starts at N * 0x400000, so these two offsets are pair 1 and pair 10, the
    // first and the last.
    EXPECT_EQ(std::memcmp(board->graphics + 0x400000, payload.data(), payload.size()), 0);
    EXPECT_EQ(std::memcmp(board->graphics + 0x2800000, payload.data(), payload.size()), 0);
    // The byte right behind the payload is still the packer's zero fill.
    EXPECT_EQ(board->graphics[0x400000 + payload.size()], 0);
    EXPECT_EQ(std::memcmp(board->sound_rom, payload.data(), payload.size()), 0);
    // The packer swaps the bytes of each 16-bit pair in the EEPROM file, so a match with the plain
    // payload shows that loading swaps them back.
    EXPECT_EQ(std::memcmp(board->eeprom.data, payload.data(), payload.size()), 0);
    romset_free(*board);
    std::free(board);
}

} // namespace
