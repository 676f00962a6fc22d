// Packs test images into a ROM-set zip that the loader accepts: the SH-2 program image is split
// into its two byte-swapped 16-bit halves, each graphics pair into its low and high files, the
// EEPROM image into its pair-swapped file, and the last four bytes of every file are chosen so
// that the file has the CRC-32 the set's table expects. Header-only, so that the cartridge
// packer and the tests share it without a library of their own.
#pragma once

#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "romset/romset_table.h"

struct PackFile {
    std::string name;
    std::vector<uint8_t> data;
};

// What a test cartridge supplies, each as the board sees it. Empty images are zero-filled.
struct PackImages {
    std::vector<uint8_t> program;                        // big-endian SH-2 image from address 0
    std::vector<uint8_t> graphics[kRomsetGraphicsPairs]; // pair n at index n - 1, up to 4 MiB
    std::vector<uint8_t> sound;                          // up to 2 MiB
    std::vector<uint8_t> eeprom;                         // up to 256 bytes
};

// The program image's last 8 bytes (and a graphics pair's last 8, the sound ROM's and the
// EEPROM's last 4) are taken by the CRC patch.
constexpr size_t kPackProgramLimit = 2 * kRomsetProgramFileBytes - 8;
constexpr size_t kPackGraphicsLimit = 2 * kRomsetGraphicsFileBytes - 8;
constexpr size_t kPackSoundLimit = kRomsetSoundFileBytes - 4;
constexpr size_t kPackEepromLimit = kRomsetEepromFileBytes - 4;

namespace pack_detail {

inline const uint32_t* crc_table() {
    static uint32_t table[256];
    static bool built = false;
    if (!built) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        built = true;
    }
    return table;
}

} // namespace pack_detail

// Overwrites the last four bytes of data (size >= 4) so that its CRC-32 becomes target.
// Feeding four bytes w into the CRC register s gives the same register as feeding four zero
// bytes into s ^ w, and a zero-byte step can be undone because the table's top bytes are all
// distinct; so the register before the zero steps is found by undoing four of them from the
// wanted final register.
inline void pack_force_crc(uint8_t* data, size_t size, uint32_t target) {
    const uint32_t* table = pack_detail::crc_table();
    uint32_t state = static_cast<uint32_t>(crc32(0, data, static_cast<uInt>(size - 4))) ^ ~0u;
    uint32_t want = target ^ ~0u;
    for (int step = 0; step < 4; ++step) {
        uint32_t top = want >> 24;
        uint32_t i = 0;
        while ((table[i] >> 24) != top)
            ++i;
        want = ((want ^ table[i]) << 8) | i;
    }
    uint32_t w = want ^ state;
    for (int k = 0; k < 4; ++k)
        data[size - 4 + k] = static_cast<uint8_t>(w >> (8 * k));
}

inline bool pack_fail(std::string& err, const std::string& text) {
    err = text;
    return false;
}

// Builds the 24 files in table order, each of its expected size and CRC-32.
inline bool pack_romset(const PackImages& in, std::vector<PackFile>& out, std::string& err) {
    if (in.program.size() > kPackProgramLimit)
        return pack_fail(err, "program image larger than " + std::to_string(kPackProgramLimit) +
                                  " bytes");
    for (int n = 0; n < kRomsetGraphicsPairs; ++n)
        if (in.graphics[n].size() > kPackGraphicsLimit)
            return pack_fail(err, "graphics pair " + std::to_string(n + 1) + " larger than " +
                                      std::to_string(kPackGraphicsLimit) + " bytes");
    if (in.sound.size() > kPackSoundLimit)
        return pack_fail(err,
                         "sound ROM larger than " + std::to_string(kPackSoundLimit) + " bytes");
    if (in.eeprom.size() > kPackEepromLimit)
        return pack_fail(err,
                         "EEPROM image larger than " + std::to_string(kPackEepromLimit) + " bytes");

    out.clear();
    out.resize(kRomsetFileCount);
    for (int i = 0; i < kRomsetFileCount; ++i) {
        out[i].name = kRomsetFiles[i].name;
        out[i].data.assign(kRomsetFiles[i].size, 0);
    }

    // Program: SH-2 byte 4k+0/4k+1 come from the high file's 2k+1/2k, 4k+2/4k+3 from the low's.
    std::vector<uint8_t> image(in.program);
    image.resize(2 * kRomsetProgramFileBytes, 0);
    uint8_t* hi = out[kRomsetProgramHigh].data.data();
    uint8_t* lo = out[kRomsetProgramLow].data.data();
    for (size_t k = 0; k < kRomsetProgramFileBytes / 2; ++k) {
        hi[2 * k + 1] = image[4 * k];
        hi[2 * k] = image[4 * k + 1];
        lo[2 * k + 1] = image[4 * k + 2];
        lo[2 * k] = image[4 * k + 3];
    }

    // Graphics pair: bytes 4k, 4k+1 from the low file's 2k, 2k+1; 4k+2, 4k+3 from the high's.
    for (int n = 0; n < kRomsetGraphicsPairs; ++n) {
        const std::vector<uint8_t>& g = in.graphics[n];
        uint8_t* gl = out[kRomsetFirstGraphics + 2 * n].data.data();
        uint8_t* gh = out[kRomsetFirstGraphics + 2 * n + 1].data.data();
        for (size_t b = 0; b < g.size(); ++b) {
            size_t k = b / 4;
            size_t lane = b % 4;
            if (lane < 2)
                gl[2 * k + lane] = g[b];
            else
                gh[2 * k + lane - 2] = g[b];
        }
    }

    if (!in.sound.empty())
        std::memcpy(out[kRomsetSound].data.data(), in.sound.data(), in.sound.size());

    // EEPROM: the file holds each 16-bit pair byte-swapped.
    for (size_t i = 0; i < in.eeprom.size(); ++i)
        out[kRomsetEeprom].data[i ^ 1] = in.eeprom[i];

    for (int i = 0; i < kRomsetFileCount; ++i)
        pack_force_crc(out[i].data.data(), out[i].data.size(), kRomsetFiles[i].crc);
    return true;
}

// Writes the files into a new zip at path (replacing it through "%s.tmp"), each entry named
// prefix + name and deflated at the given level (0 stores). Returns false with a reason.
inline bool pack_write_zip(const std::string& path, const std::vector<PackFile>& files,
                           std::string& err, const std::string& prefix = "", int level = 1) {
    std::string tmp = path + ".tmp";
    std::remove(tmp.c_str());
    if (files.empty()) {
        // The archive library writes no file for an archive without entries: an end record
        // alone is the empty zip.
        static const uint8_t end_record[22] = {0x50, 0x4B, 0x05, 0x06};
        FILE* f = std::fopen(tmp.c_str(), "wb");
        bool ok = f && std::fwrite(end_record, 1, sizeof end_record, f) == sizeof end_record;
        if (f && std::fclose(f) != 0)
            ok = false;
        if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
            std::remove(tmp.c_str());
            return pack_fail(err, "cannot write " + path);
        }
        return true;
    }
    int zerr = 0;
    zip_t* za = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
    if (!za)
        return pack_fail(err, "cannot create " + tmp);
    for (const PackFile& f : files) {
        zip_source_t* src = zip_source_buffer(za, f.data.data(), f.data.size(), 0);
        if (!src) {
            zip_discard(za);
            return pack_fail(err, "out of memory");
        }
        std::string entry = prefix + f.name;
        zip_int64_t idx = zip_file_add(za, entry.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            zip_source_free(src);
            std::string why = zip_strerror(za);
            zip_discard(za);
            return pack_fail(err, "cannot add " + entry + ": " + why);
        }
        if (level == 0)
            zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_STORE, 0);
        else
            zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE,
                                     static_cast<zip_uint32_t>(level));
    }
    if (zip_close(za) != 0) {
        std::string why = zip_strerror(za);
        zip_discard(za);
        std::remove(tmp.c_str());
        return pack_fail(err, "cannot write " + tmp + ": " + why);
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return pack_fail(err, "cannot replace " + path);
    }
    return true;
}
