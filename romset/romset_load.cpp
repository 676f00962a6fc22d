// Loading a verified ROM set into the board: the program ROM halves into native 32-bit words,
// the graphics pairs interleaved into the graphics memory, the sound ROM into the sound memory,
// the factory EEPROM image with its byte pairs swapped; then the EEPROM interface, a new sound
// chip and the board reset. Entries are streamed straight into the board's buffers, so no
// entry is ever held whole in memory. Also the set fingerprint.
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

#include "board/board.h"
#include "board/frame.h"
#include "romset/romset.h"
#include "romset/romset_archive.h"
#include "romset/romset_table.h"

namespace {

constexpr uint32_t kPairBytes = 0x400000; // graphics memory per pair

void set_message(Board& board, const char* text) {
    std::snprintf(board.message, sizeof board.message, "%s", text);
}

// What the sound chip needs from the board: its idea of the current time, its two timer
// deadlines and interrupt line 12.
uint64_t board_now(void* ctx) {
    const Board& b = *static_cast<const Board*>(ctx);
    return b.event_time >= 0 ? static_cast<uint64_t>(b.event_time) : b.cpu.cycles;
}

void board_set_timer_deadline(void* ctx, int timer, int64_t deadline) {
    static_cast<Board*>(ctx)->sound_deadline[timer & 1] = deadline;
}

void board_set_sound_irq(void* ctx, bool asserted) {
    sh2_set_irq_line(static_cast<Board*>(ctx)->cpu, 12, asserted);
}

// Program word k = (H[2k+1] H[2k] L[2k+1] L[2k]) as the SH-2 reads it: each file supplies one
// 16-bit half of every word, stored little-endian.
bool load_program_half(const RomsetArchive& a, const RomsetEntry& e, uint32_t* words, int shift) {
    if (e.size < kRomsetProgramFileBytes)
        return false;
    const uint32_t keep = shift ? 0x0000FFFFu : 0xFFFF0000u;
    return romset_archive_stream(a, e, kRomsetProgramFileBytes,
                                 [&](const uint8_t* p, size_t n, uint64_t off) {
                                     uint32_t* w = words + off / 2;
                                     for (size_t i = 0; i + 1 < n; i += 2) {
                                         uint32_t half = p[i] | (uint32_t(p[i + 1]) << 8);
                                         w[i / 2] = (w[i / 2] & keep) | (half << shift);
                                     }
                                 });
}

// One half of graphics pair: file bytes 2k, 2k+1 go to pair bytes 4k + lane, 4k + lane + 1.
bool load_graphics_half(const RomsetArchive& a, const RomsetEntry& e, uint8_t* pair, int lane) {
    return romset_archive_stream(a, e, kRomsetGraphicsFileBytes,
                                 [&](const uint8_t* p, size_t n, uint64_t off) {
                                     uint8_t* g = pair + off * 2 + lane;
                                     for (size_t i = 0; i + 1 < n; i += 2) {
                                         g[2 * i] = p[i];
                                         g[2 * i + 1] = p[i + 1];
                                     }
                                 });
}

void load_graphics(const RomsetArchive& a, uint8_t* graphics) {
    for (int n = 1; n <= kRomsetGraphicsPairs; ++n) {
        char low[32];
        char high[32];
        std::snprintf(low, sizeof low, "%dl.%s", n, kRomsetGraphicsLowSuffix[n - 1]);
        std::snprintf(high, sizeof high, "%dh.%s", n, kRomsetGraphicsHighSuffix[n - 1]);
        const RomsetEntry* lo = romset_archive_find(a, low);
        const RomsetEntry* hi = romset_archive_find(a, high);
        if (!lo || !hi)
            continue;
        uint8_t* pair = graphics + static_cast<size_t>(n) * kPairBytes;
        if (!load_graphics_half(a, *lo, pair, 0) || !load_graphics_half(a, *hi, pair, 2))
            std::memset(pair, 0, kPairBytes);
    }
}

void load_sound(const RomsetArchive& a, uint8_t* sound) {
    const RomsetEntry* e = romset_archive_find(a, kRomsetFiles[kRomsetSound].name);
    if (!e)
        return;
    if (!romset_archive_stream(
            a, *e, kRomsetSoundFileBytes,
            [&](const uint8_t* p, size_t n, uint64_t off) { std::memcpy(sound + off, p, n); }))
        std::memset(sound, 0, kRomsetSoundFileBytes);
}

// The EEPROM image: image byte i = file byte (i XOR 1).
void load_eeprom(const RomsetArchive& a, uint8_t* image) {
    const RomsetEntry* e = romset_archive_find(a, kRomsetFiles[kRomsetEeprom].name);
    if (!e)
        return;
    uint8_t file[kRomsetEepromFileBytes] = {};
    if (!romset_archive_stream(a, *e, sizeof file, [&](const uint8_t* p, size_t n, uint64_t off) {
            std::memcpy(file + off, p, n);
        }))
        return;
    for (size_t i = 0; i < sizeof file; ++i)
        image[i] = file[i ^ 1];
}

} // namespace

void romset_free(Board& board) {
    sound_destroy(board.sound);
    board.sound = nullptr;
    std::free(board.program);
    std::free(board.graphics);
    std::free(board.sound_rom);
    board.program = nullptr;
    board.graphics = nullptr;
    board.sound_rom = nullptr;
    board.fingerprint = 0;
}

int romset_load(Board& board, const char* path) {
    // A board still holding images would lose them to the clear below.
    romset_free(board);
    std::memset(&board, 0, sizeof board);
    board.region = 1u << 24;

    if (!romset_verify(path, board.message, sizeof board.message))
        return 0;

    board.program = static_cast<uint32_t*>(std::calloc(kProgramBufferBytes / 4, 4));
    board.graphics = static_cast<uint8_t*>(std::calloc(kGraphicsBytes, 1));
    board.sound_rom = static_cast<uint8_t*>(std::calloc(kSoundRomBytes, 1));
    if (!board.program || !board.graphics || !board.sound_rom) {
        romset_free(board);
        set_message(board, "out of memory");
        return 0;
    }

    RomsetArchive archive;
    if (!romset_archive_open(archive, path)) {
        romset_free(board);
        set_message(board, "Could not read the program ROMs.");
        return 0;
    }
    const RomsetEntry* high = romset_archive_find(archive, kRomsetFiles[kRomsetProgramHigh].name);
    const RomsetEntry* low = romset_archive_find(archive, kRomsetFiles[kRomsetProgramLow].name);
    if (!high || !low || !load_program_half(archive, *high, board.program, 16) ||
        !load_program_half(archive, *low, board.program, 0)) {
        romset_archive_close(archive);
        romset_free(board);
        set_message(board, "Could not read the program ROMs.");
        return 0;
    }
    load_graphics(archive, board.graphics);
    load_sound(archive, board.sound_rom);
    uint8_t eeprom_image[kRomsetEepromFileBytes] = {};
    load_eeprom(archive, eeprom_image);
    romset_archive_close(archive);

    static_assert(sizeof board.eeprom.data == sizeof eeprom_image);
    std::memcpy(board.eeprom.data, eeprom_image, sizeof eeprom_image);
    eeprom_reset(board.eeprom);

    SoundBoardHooks hooks{&board, board_now, board_set_timer_deadline, board_set_sound_irq};
    board.sound = sound_create(board.sound_rom, kSoundRomBytes, hooks);
    if (!board.sound) {
        romset_free(board);
        set_message(board, "out of memory");
        return 0;
    }
    board.fingerprint = romset_fingerprint(board);
    board_reset(board);
    return 1;
}

uint32_t romset_fingerprint(const Board& board) {
    if (!board.program)
        return 0;
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(board.program), kProgramBytes));
    } else {
        uLong crc = crc32(0, nullptr, 0);
        uint8_t chunk[4096];
        for (uint32_t k = 0; k < kProgramBytes / 4; k += sizeof chunk / 4) {
            for (uint32_t i = 0; i < sizeof chunk / 4; ++i) {
                uint32_t w = board.program[k + i];
                chunk[4 * i] = static_cast<uint8_t>(w);
                chunk[4 * i + 1] = static_cast<uint8_t>(w >> 8);
                chunk[4 * i + 2] = static_cast<uint8_t>(w >> 16);
                chunk[4 * i + 3] = static_cast<uint8_t>(w >> 24);
            }
            crc = crc32(crc, chunk, sizeof chunk);
        }
        return static_cast<uint32_t>(crc);
    }
}
