// Helpers for the ROM set tests: a scratch folder per test, ROM sets built with the cartridge
// packer (each file of its expected size and CRC-32), variants of them, and zips written from
// entry lists.
#pragma once

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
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

// One entry of a zip written byte by byte, for archives the archive library would not write:
// names holding any bytes, directory records that disagree with the data.
struct RawEntry {
    std::string name;          // any bytes, NULs included
    std::vector<uint8_t> body; // the bytes as they sit in the file (deflated when deflate)
    bool deflate;
    uint32_t crc;  // as the records state it
    uint32_t size; // uncompressed size, as the records state it
};

// A stored entry whose records tell the truth.
inline RawEntry raw_stored(const std::string& name, const std::vector<uint8_t>& data) {
    return {name, data, false,
            static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size()))),
            static_cast<uint32_t>(data.size())};
}

// The raw deflate stream of data.
inline std::vector<uint8_t> deflate_raw(const std::vector<uint8_t>& data) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A deflated entry whose records tell the truth.
inline RawEntry raw_deflated(const std::string& name, const std::vector<uint8_t>& data) {
    RawEntry e = raw_stored(name, data);
    e.body = deflate_raw(data);
    e.deflate = true;
    return e;
}

inline void put_le(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline std::string write_raw_zip(const std::filesystem::path& dir, const std::string& name,
                                 const std::vector<RawEntry>& entries) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> central;
    for (const RawEntry& e : entries) {
        uint32_t offset = static_cast<uint32_t>(out.size());
        uint16_t method = e.deflate ? 8 : 0;
        put_le(out, 0x04034B50, 4);
        put_le(out, 20, 2); // version needed
        put_le(out, 0, 2);  // flags
        put_le(out, method, 2);
        put_le(out, 0, 4); // time and date
        put_le(out, e.crc, 4);
        put_le(out, static_cast<uint32_t>(e.body.size()), 4);
        put_le(out, e.size, 4);
        put_le(out, static_cast<uint32_t>(e.name.size()), 2);
        put_le(out, 0, 2); // extra field
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.insert(out.end(), e.body.begin(), e.body.end());

        put_le(central, 0x02014B50, 4);
        put_le(central, 20, 2); // made by
        put_le(central, 20, 2); // needed
        put_le(central, 0, 2);
        put_le(central, method, 2);
        put_le(central, 0, 4);
        put_le(central, e.crc, 4);
        put_le(central, static_cast<uint32_t>(e.body.size()), 4);
        put_le(central, e.size, 4);
        put_le(central, static_cast<uint32_t>(e.name.size()), 2);
        put_le(central, 0, 2); // extra field
        put_le(central, 0, 2); // comment
        put_le(central, 0, 2); // disk
        put_le(central, 0, 2); // internal attributes
        put_le(central, 0, 4); // external attributes
        put_le(central, offset, 4);
        central.insert(central.end(), e.name.begin(), e.name.end());
    }
    uint32_t central_at = static_cast<uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    put_le(out, 0x06054B50, 4);
    put_le(out, 0, 4); // disk numbers
    put_le(out, static_cast<uint32_t>(entries.size()), 2);
    put_le(out, static_cast<uint32_t>(entries.size()), 2);
    put_le(out, static_cast<uint32_t>(central.size()), 4);
    put_le(out, central_at, 4);
    put_le(out, 0, 2); // comment
    std::string path = (dir / name).string();
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    EXPECT_TRUE(f.good()) << path;
    return path;
}

} // namespace romset_test
