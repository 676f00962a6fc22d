// Helpers for the ROM set tests: a scratch folder per test, ROM sets built with the cartridge
// packer (each file of its expected size and CRC-32), variants of them, and zips written from
// entry lists.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/romset_pack.h"

namespace romset_test {

// A folder of its own for the running test (tests run in parallel processes), removed with
// everything in it when the test ends.
struct Scratch {
    std::filesystem::path dir;
    Scratch() {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        dir = std::filesystem::path(AW_BINARY_DIR) / "test_scratch" / name;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
};

inline std::string write_zip(const std::filesystem::path& dir, const std::string& name,
                             const std::vector<PackFile>& files, const std::string& prefix = "",
                             int level = 0) {
    std::string path = (dir / name).string();
    std::string err;
    EXPECT_TRUE(pack_write_zip(path, files, err, prefix, level)) << err;
    return path;
}

// Deterministic bytes, different for every seed.
inline std::vector<uint8_t> pattern(size_t size, uint32_t seed) {
    std::vector<uint8_t> out(size);
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = static_cast<uint8_t>(x);
    }
    return out;
}

// A complete set: patterned program, two graphics pairs, sound ROM and EEPROM.
inline PackImages sample_images() {
    PackImages in;
    in.program = pattern(0x40000, 1);
    in.graphics[0] = pattern(0x1000, 2);
    in.graphics[9] = pattern(kPackGraphicsLimit, 3);
    in.sound = pattern(0x800, 4);
    in.eeprom = pattern(kPackEepromLimit, 5);
    return in;
}

inline std::vector<PackFile> sample_set() {
    static const std::vector<PackFile> files = [] {
        std::vector<PackFile> out;
        std::string err;
        EXPECT_TRUE(pack_romset(sample_images(), out, err)) << err;
        return out;
    }();
    return files;
}

// The set without the named files.
inline std::vector<PackFile> without(std::vector<PackFile> files,
                                     const std::vector<std::string>& names) {
    std::vector<PackFile> out;
    for (PackFile& f : files) {
        bool drop = false;
        for (const std::string& n : names)
            drop = drop || f.name == n;
        if (!drop)
            out.push_back(std::move(f));
    }
    return out;
}

inline PackFile& entry(std::vector<PackFile>& files, const std::string& name) {
    for (PackFile& f : files)
        if (f.name == name)
            return f;
    ADD_FAILURE() << "no entry " << name;
    return files.front();
}

} // namespace romset_test
