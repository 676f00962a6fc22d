// The bus's slow path: the I/O ports, the video memories, the graphics window, the on-chip range,
// unmapped space, and the I/O and on-chip traces. Work RAM and the program ROM are served inline
// (bus.h); they are repeated here so that every address resolves through one function.
#include "board/bus.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "board/eeprom.h"
#include "board/frame.h"
#include "board/onchip.h"
#include "board/ymf_glue.h"

namespace {

// Resolves each processor access to a memory, a port or an on-chip register, and holds the current
// board for callers that have none at hand. bus_slow_read and bus_slow_write align the address,
// split off the on-chip range, fold the mirrors together and then try the regions in turn. Storage
// is kept as native 32-bit words, so narrow cuts an 8- or 16-bit read out of a word and merge puts
// a write back into one. Sound accesses first bring the sample output up to the processor's cycle
// count. The traces set themselves up from environment variables on their first use.
Board* g_board = nullptr;

// Folded addresses of the regions (after bits 29 and 27 are cleared).
constexpr uint32_t kInputPort = 0x03000000;
constexpr uint32_t kEepromPort = 0x03000004;
constexpr uint32_t kSoundPorts = 0x03100000;
constexpr uint32_t kSpriteRam = 0x04000000;
constexpr uint32_t kPaletteRam = 0x04040000;
constexpr uint32_t kZoomRam = 0x04050000;
constexpr uint32_t kIrqAck = 0x0405FFDC;
constexpr uint32_t kVideoRegBase = 0x0405FFE0;
constexpr uint32_t kGraphicsWindow = 0x04060000;
constexpr uint32_t kGraphicsWindowBytes = 0x20000;
constexpr uint32_t kUpperRom = 0x05000000;
constexpr uint32_t kUpperRomBytes = 0x80000;
constexpr uint32_t kOnchipBase = 0xFFFFFE00;

// ---- traces ----------------------------------------------------------------------------------

struct IoTrace {
    bool decided = false;
    FILE* file = nullptr;
    unsigned long long first = 0;
    unsigned long long last = ~0ull;
};

IoTrace g_io_trace;

struct OnchipTrace {
    bool decided = false;
    bool on = false;
};

OnchipTrace g_onchip_trace;

void io_trace_decide() {
    // Set before anything can fail, so a missing variable or a file that cannot be opened is not
    // tried again on every access.
    g_io_trace.decided = true;
    const char* path = std::getenv("AW_TRACE_IO");
    if (!path)
        return;
    g_io_trace.file = std::fopen(path, "w");
    const char* frames = std::getenv("AW_TRACE_FRAMES");
    if (frames) {
        unsigned long long first = 0, last = ~0ull;
        // Either bound may be absent: "10-20" sets both, while "10" parses one value and leaves
        // the end open.
        const int parsed = std::sscanf(frames, "%llu-%llu", &first, &last);
        if (parsed >= 1)
            g_io_trace.first = first;
        if (parsed >= 2)
            g_io_trace.last = last;
    }
}

void io_trace(const Board& board, char kind, uint32_t address, uint32_t value) {
    if (!g_io_trace.decided)
        io_trace_decide();
    if (!g_io_trace.file)
        return;
    // frame_counter is raised by one here, so the trace numbers frames from 1: a counter of 0 is
    // logged as frame 1. Both range ends are inclusive.
    const unsigned long long frame = board.frame_counter + 1;
    if (frame < g_io_trace.first || frame > g_io_trace.last)
        return;
    std::fprintf(g_io_trace.file, "%llu %c %08X %08X %llu\n", frame, kind,
                 static_cast<unsigned>(address), static_cast<unsigned>(value),
                 static_cast<unsigned long long>(board.cpu.cycles));
}

void onchip_trace(const Board& board, uint32_t address, uint32_t value, int size) {
    // The environment is searched once and the answer kept, since this runs on every on-chip
    // write.
    if (!g_onchip_trace.decided) {
        g_onchip_trace.decided = true;
        g_onchip_trace.on = std::getenv("AW_TRACE_ONCHIP") != nullptr;
    }
    if (!g_onchip_trace.on)
        return;
    std::fprintf(stderr, "onchip w%u %08X = %08X pc=%08X\n", static_cast<unsigned>(size * 8),
                 static_cast<unsigned>(address), static_cast<unsigned>(value),
                 static_cast<unsigned>(board.cpu.pc));
}

// ---- ports -----------------------------------------------------------------------------------

// Input word bit i clears port bit kInputPortBit[i]; the port is active low.
constexpr uint8_t kInputPortBit[20] = {31, 30, 28, 29, 27, 26, 25, 24, 23, 22,
                                       20, 21, 19, 18, 17, 16, 0,  1,  4,  5};

uint32_t input_port_word(const Board& board) {
    // Starts with all lines high and pulls down the active ones. An input_word of 1 clears port
    // bit 31 and gives 0x7FFFFFFF; bits 20 and up have no effect.
    uint32_t word = 0xFFFFFFFF;
    for (int i = 0; i < 20; ++i)
        if (board.input_word & (1u << i))
            word &= ~(1u << kInputPortBit[i]);
    if (board.debug_switch)
        word &= ~(1u << 6);
    return word;
}

uint32_t eeprom_port_word(Board& board) {
    // Only the two region bits and the EEPROM data bit can be set; the other bits read as 0.
    uint32_t word = board.region & 0x03000000;
    if (eeprom_data_out(board.eeprom, board.cpu.cycles))
        word |= 1u << 28;
    return word;
}

// One byte access to the sound chip: bring the sound output up to now, then the access.
uint32_t sound_port_read(Board& board, uint32_t address, int size) {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        const uint32_t port_address = address + static_cast<uint32_t>(i);
        uint8_t byte = 0;
        if (board.sound) {
            board_sound_catch_up(board, board.cpu.cycles);
            byte = sound_read(board.sound, static_cast<int>(port_address - kSoundPorts));
        }
        io_trace(board, 'r', port_address, byte);
        // The lowest address ends up in the highest byte, the big-endian order in which the
        // processor sees a wide read.
        value = (value << 8) | byte;
    }
    return value;
}

void sound_port_write(Board& board, uint32_t address, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        const uint32_t port_address = address + static_cast<uint32_t>(i);
        // Bytes go out from the most significant end: for a long 0x11223344 the first port gets
        // 0x11 and the last 0x44.
        const uint8_t byte = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
        // Samples due before this cycle must be made with the old register values, so the catch-up
        // precedes the write.
        if (board.sound)
            board_sound_catch_up(board, board.cpu.cycles);
        io_trace(board, 'w', port_address, byte);
        if (board.sound)
            sound_write(board.sound, static_cast<int>(port_address - kSoundPorts), byte);
    }
}

// ---- word storage ----------------------------------------------------------------------------

uint32_t narrow(uint32_t word, uint32_t address, int size) {
    if (size == 4)
        return word;
    if (size == 2)
        return (word >> bus_lane_shift16(address)) & 0xFFFF;
    return (word >> bus_lane_shift8(address)) & 0xFF;
}

// Merges an access of the given size into a stored word; returns the value positioned in the word.
uint32_t position(uint32_t value, uint32_t address, int size) {
    if (size == 4)
        return value;
    if (size == 2)
        return (value & 0xFFFF) << bus_lane_shift16(address);
    return (value & 0xFF) << bus_lane_shift8(address);
}

// Replaces only the addressed lane and keeps the neighbouring bytes. A long write covers the whole
// word and needs no mask.
void merge(uint32_t& word, uint32_t value, uint32_t address, int size) {
    if (size == 4) {
        word = value;
        return;
    }
    const uint32_t lane =
        size == 2 ? 0xFFFFu << bus_lane_shift16(address) : 0xFFu << bus_lane_shift8(address);
    word = (word & ~lane) | position(value, address, size);
}

uint32_t graphics_word(const Board& board, uint32_t address) {
    if (!board.graphics)
        return 0;
    // The low 12 bits of vregs[4] choose a 128 KiB page. The image has 352 pages, so the modulo
    // makes page 353 show page 1 instead of reading past the end.
    const uint64_t offset = (static_cast<uint64_t>(board.vregs[4] & 0xFFF) * kGraphicsWindowBytes +
                             ((address & ~3u) - kGraphicsWindow)) %
                            kGraphicsBytes;
    const uint8_t* p = board.graphics + offset;
    // The image is a byte array, and its first byte goes into the low end of the word: bytes 11 22
    // 33 44 give 0x44332211.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The stored word an address names in one of the plain word memories, or null.
uint32_t* word_memory(Board& board, uint32_t folded) {
    if ((folded >> 20) == 0x060)
        return &board.work_ram[(folded & 0xFFFFC) >> 2];
    // The subtraction is unsigned, so an address below the base wraps to a huge value and one
    // comparison checks both ends. The other range tests work the same way.
    if (folded - kSpriteRam < kSpriteRamBytes)
        return &board.sprite_ram[(folded - kSpriteRam) >> 2];
    if (folded - kZoomRam < kZoomRamBytes)
        return &board.zoom_ram[(folded - kZoomRam) >> 2];
    if (folded - kVideoRegBase < 4u * kVideoRegs)
        return &board.vregs[(folded - kVideoRegBase) >> 2];
    // The palette is not served from here because a write to it must also refresh palette_cache;
    // handing out a bare pointer would skip that.
    return nullptr;
}

} // namespace

// Returns both traces to the undecided state, so the next traced access reads the environment
// again. The trace file is opened with "w", so reusing the same path replaces the earlier
// contents.
void bus_trace_restart() {
    if (g_io_trace.file)
        std::fclose(g_io_trace.file);
    g_io_trace = IoTrace{};
    g_onchip_trace = OnchipTrace{};
}

// Stores the pointer without taking ownership; the board must outlive its use here or be replaced
// by null.
void bus_set_board(Board* board) {
    g_board = board;
}

Board* bus_board() {
    return g_board;
}

uint32_t bus_slow_read(Board& board, uint32_t address, int size) {
    // Rounds a misaligned address down to its own size, which works because size is 1, 2 or 4. A
    // 16-bit access at an address ending in 3 uses the one ending in 2.
    const uint32_t aligned = address & ~static_cast<uint32_t>(size - 1);
    // Bits 31, 30 and 28 mark addresses outside the folded map. Of these only the range from
    // kOnchipBase up responds; the rest reads as 0.
    if (address & 0xD0000000) {
        if (aligned < kOnchipBase)
            return 0;
        // The first 256 bytes are read byte by byte; the rest as the containing word.
        if (size == 4 || aligned < kOnchipBase + 0x100)
            return onchip_read(board, aligned, size);
        return narrow(onchip_read(board, aligned & ~3u, 4), aligned, size);
    }
    // Clears the mirror bits, so 0x26000000 and 0x0E000000 both become 0x06000000. The region
    // tests below depend on this.
    const uint32_t folded = aligned & 0xC7FFFFFF;
    if (folded < kProgramBytes)
        return narrow(board.program[folded >> 2], folded, size);
    if (uint32_t* word = word_memory(board, folded))
        return narrow(*word, folded, size);
    if (folded - kPaletteRam < kPaletteWords * 4)
        return narrow(board.palette_ram[(folded - kPaletteRam) >> 2], folded, size);
    if (folded - kGraphicsWindow < kGraphicsWindowBytes)
        return narrow(graphics_word(board, folded), folded, size);
    // The upper area sits behind the first 1 MiB in the same buffer: 0x05000010 reads byte offset
    // 0x100010, which is word 0x40004.
    if (folded - kUpperRom < kUpperRomBytes)
        return narrow(board.program[(kProgramBytes + (folded - kUpperRom)) >> 2], folded, size);
    if ((folded & ~3u) == kInputPort) {
        const uint32_t word = input_port_word(board);
        // The trace shows the whole port word at the port's base address, even when the processor
        // reads one byte.
        io_trace(board, 'r', kInputPort, word);
        return narrow(word, folded, size);
    }
    if ((folded & ~3u) == kEepromPort) {
        const uint32_t word = eeprom_port_word(board);
        io_trace(board, 'r', kEepromPort, word);
        return narrow(word, folded, size);
    }
    if (folded - kSoundPorts < 8)
        return sound_port_read(board, folded, size);
    return 0; // the interrupt acknowledge and everything unmapped
}

void bus_slow_write(Board& board, uint32_t address, uint32_t value, int size) {
    const uint32_t aligned = address & ~static_cast<uint32_t>(size - 1);
    if (address & 0xD0000000) {
        if (aligned >= kOnchipBase) {
            onchip_trace(board, aligned, value, size);
            onchip_write(board, aligned, value, size);
        }
        return;
    }
    const uint32_t folded = aligned & 0xC7FFFFFF;
    if (uint32_t* word = word_memory(board, folded)) {
        merge(*word, value, folded, size);
        return;
    }
    if (folded - kPaletteRam < kPaletteWords * 4) {
        const uint32_t index = (folded - kPaletteRam) >> 2;
        merge(board.palette_ram[index], value, folded, size);
        // Computed from the merged word, so a byte write also yields a complete colour. The low
        // byte is dropped and the top one set to FF: 0x11223300 becomes 0xFF112233.
        board.palette_cache[index] = 0xFF000000u | (board.palette_ram[index] >> 8);
        return;
    }
    if ((folded & ~3u) == kIrqAck) {
        const uint32_t positioned = position(value, folded, size);
        io_trace(board, 'w', kIrqAck, positioned);
        // The interrupt line drops when bits 22 and 23 are both 0. A narrow write that does not
        // cover them leaves them 0 after positioning, and so lowers the line as well.
        if ((positioned & 0x00C00000) == 0)
            sh2_set_irq_line(board.cpu, 4, false);
        return;
    }
    if ((folded & ~3u) == kEepromPort) {
        // Only a long write, or a narrower one at the port's first byte, reaches the EEPROM.
        if (size != 4 && folded != kEepromPort)
            return;
        // Moves a narrow value to the top of the word, where the three EEPROM lines sit in bits 31
        // to 29. A byte of 0x80 becomes 0x80000000 and sets only the first.
        const uint32_t word = size == 4 ? value : value << (size == 2 ? 16 : 24);
        eeprom_write_lines(board.eeprom, board.cpu.cycles, (word >> 31) & 1, (word >> 30) & 1,
                           (word >> 29) & 1);
        return;
    }
    if (folded - kSoundPorts < 8)
        sound_port_write(board, folded, value, size);
    // The ROM areas, the graphics window, the input port and unmapped space ignore writes.
}

// The public operations on the current board; with no board set, reads give 0 and writes are
// dropped.
uint8_t bus_read8(uint32_t address) {
    // The inline path takes a board by reference, so the null test has to come before the call,
    // here and in the functions below.
    return g_board ? static_cast<uint8_t>(bus_fast_read8(*g_board, address)) : 0;
}
uint16_t bus_read16(uint32_t address) {
    return g_board ? static_cast<uint16_t>(bus_fast_read16(*g_board, address)) : 0;
}
uint32_t bus_read32(uint32_t address) {
    return g_board ? bus_fast_read32(*g_board, address) : 0;
}
void bus_write8(uint32_t address, uint8_t value) {
    if (g_board)
        bus_fast_write8(*g_board, address, value);
}
void bus_write16(uint32_t address, uint16_t value) {
    if (g_board)
        bus_fast_write16(*g_board, address, value);
}
void bus_write32(uint32_t address, uint32_t value) {
    if (g_board)
        bus_fast_write32(*g_board, address, value);
}
