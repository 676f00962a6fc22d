// The ROM set this board runs: the 24 files of the "ashnwing" archive with their sizes and
// CRC-32s, the chip-position suffixes the graphics file names are built from, and the probe
// files of other sets for the same board. Plain constants, shared by the loader and the
// test-cartridge packer.
#pragma once

#include <cstdint>

struct RomsetFile {
    const char* name;
    uint32_t size;
    uint32_t crc;
};

constexpr int kRomsetFileCount = 24;
constexpr int kRomsetGraphicsPairs = 10;
constexpr uint32_t kRomsetProgramFileBytes = 0x80000;   // each program half
constexpr uint32_t kRomsetGraphicsFileBytes = 0x200000; // each graphics half
constexpr uint32_t kRomsetSoundFileBytes = 0x200000;
constexpr uint32_t kRomsetEepromFileBytes = 256;

// Table order is also the order of the messages' file lists.
inline constexpr RomsetFile kRomsetFiles[kRomsetFileCount] = {
    {"2prog_h.u21", 524288, 0xFC5EADE8}, {"1prog_l.u22", 524288, 0x95D6FD02},
    {"1l.u4", 2097152, 0xC2EB565C},      {"1h.u12", 2097152, 0x23CB46B7},
    {"2l.u5", 2097152, 0xBC256AEA},      {"2h.u13", 2097152, 0xB75F59EC},
    {"3l.u6", 2097152, 0x4284F008},      {"3h.u14", 2097152, 0xABE5CBBF},
    {"4l.u7", 2097152, 0xC9FCF2E5},      {"4h.u15", 2097152, 0x0AB0A12A},
    {"5l.u8", 2097152, 0x68D03CCF},      {"5h.u16", 2097152, 0x5450FBCA},
    {"6l.u1", 2097152, 0x8B52C90B},      {"6h.u2", 2097152, 0x7362F929},
    {"7l.u19", 2097152, 0xB4F4D86E},     {"7h.u20", 2097152, 0x44B7B9CC},
    {"8l.u28", 2097152, 0xCD079F89},     {"8h.u29", 2097152, 0x3EDB508A},
    {"9l.u41", 2097152, 0x0B53CD78},     {"9h.u42", 2097152, 0xBC61998A},
    {"10l.u58", 2097152, 0xA3F5C7F8},    {"10h.u59", 2097152, 0x30E304C4},
    {"snd0.u52", 2097152, 0x7FD1B225},   {"eeprom-ashnwing.u44", 256, 0x46E85DA9},
};

// Rows of the table by role.
constexpr int kRomsetProgramHigh = 0;
constexpr int kRomsetProgramLow = 1;
constexpr int kRomsetFirstGraphics = 2; // pair n (1-10): low at 2n, high at 2n + 1
constexpr int kRomsetSound = 22;
constexpr int kRomsetEeprom = 23;

// Chip positions of graphics pair n's halves ("%dl.%s" and "%dh.%s").
inline constexpr const char* kRomsetGraphicsLowSuffix[kRomsetGraphicsPairs] = {
    "u4", "u5", "u6", "u7", "u8", "u1", "u19", "u28", "u41", "u58"};
inline constexpr const char* kRomsetGraphicsHighSuffix[kRomsetGraphicsPairs] = {
    "u12", "u13", "u14", "u15", "u16", "u2", "u20", "u29", "u42", "u59"};

// Program-ROM files of other games for the same board, and the titles they belong to.
struct RomsetProbe {
    const char* name;
    const char* title;
};

constexpr int kRomsetProbeCount = 6;
inline constexpr RomsetProbe kRomsetProbes[kRomsetProbeCount] = {
    {"ironlark_prg.u21", "Iron Lark"},  {"3prog_h.u21", "Cinder Vale"},
    {"3prog_l.u22", "Cinder Vale"},     {"cv_prgh.u21", "Cinder Vale"},
    {"tidewarden_h.u21", "Tidewarden"}, {"tidewarden_l.u22", "Tidewarden"},
};
