// The board snapshot: one walk over the board serves saving and restoring; restoring reads
// into a scratch copy of the board and commits it in one copy once every check has passed.
//
// Layout (little-endian):
//   0   8  magic "ASHWCORE"
//   8   4  format version = 1
//   12  4  ROM set fingerprint
//   16  4  reserved = 0 (ignored when read)
//   20     sections, each a 4-byte tag, a uint32 body length and the body:
//          "SH2 " processor state                                        136 bytes
//          "ONCH" on-chip register file, divider, timer                  552 bytes
//          "RAM " work RAM, 262144 words                             1048576 bytes
//          "VRAM" sprite RAM, palette RAM, zoom RAM, video registers   86560 bytes
//          "VID " decoded sprite list, sprite scratch, frame buffer   377860 bytes
//          "EEPR" serial EEPROM without its dirty mark                   294 bytes
//          "YMF " sound timer deadlines, samples produced, chip state  28 + n bytes
//          "MISC" region value, debug switch, frame counter               13 bytes
//   size-4 4  CRC-32 of every byte before it
// Not stored: ROM images, the sound chip reference, the palette cache, the renderer's depth,
// colour and line buffers, the input word, the current event time, the dirty mark, the loader
// message and the frame's sample buffer.
#include "board/snapshot.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "board/board.h"
#include "board/bus.h"
#include "board/frame.h"
#include "board/snapshot_stream.h"

static_assert(std::is_trivially_copyable_v<Board>, "the board is copied byte-wise");
static_assert(sizeof(VideoState::scratch) == 65536 && kMaxSprites == 1024);

namespace {

constexpr char kMagic[8] = {'A', 'S', 'H', 'W', 'C', 'O', 'R', 'E'};

uint32_t crc_of(const uint8_t* p, size_t n) {
    uLong crc = crc32(0L, Z_NULL, 0);
    while (n > 0) {
        uInt chunk = n > 0x40000000u ? 0x40000000u : static_cast<uInt>(n);
        crc = crc32(crc, p, chunk);
        p += chunk;
        n -= chunk;
    }
    return static_cast<uint32_t>(crc);
}

uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void put_message(char* msg, size_t msg_size, const char* text) {
    if (msg && msg_size > 0)
        std::snprintf(msg, msg_size, "%s", text);
}

void cpu_section(SnapshotStream& s, Sh2Cpu& c) {
    size_t m = snap_begin(s, "SH2 ");
    snap_raw(s, c.r, sizeof c.r);
    for (uint32_t* f : {&c.pc, &c.pr, &c.sr, &c.gbr, &c.vbr, &c.mach, &c.macl, &c.ea, &c.spare})
        snap_u32(s, *f);
    snap_u64(s, c.cycles);
    snap_u64(s, c.instructions);
    snap_u32(s, c.irq_lines);
    snap_i32(s, c.onchip_level);
    snap_u32(s, c.onchip_vector);
    snap_u8(s, c.nmi_pending);
    snap_u8(s, c.sleep_state);
    snap_u8(s, c.irq_check);
    snap_u8(s, c.halted);
    snap_u32(s, c.held_lines);
    snap_end(s, m);
}

// The renderer's state worth keeping: the decoded sprite list (count and all 1024 records,
// used or not), the sprite scratch and the finished frame.
void video_section(SnapshotStream& s, VideoState& v) {
    size_t m = snap_begin(s, "VID ");
    snap_i32(s, v.sprite_count);
    for (VideoSprite& r : v.sprites) {
        snap_i32(s, r.y);
        snap_i32(s, r.x);
        for (uint8_t* f : {&r.height, &r.width, &r.flip_y, &r.flip_x, &r.latched_bits, &r.group,
                           &r.zoom_y, &r.zoom_x})
            snap_u8(s, *f);
        snap_u32(s, r.tile);
        snap_u16(s, r.colour);
        snap_u8(s, r.bpp8);
        snap_u16(s, r.alpha);
    }
    snap_raw(s, v.scratch, sizeof v.scratch);
    snap_words(s, v.frame, sizeof v.frame / 4);
    snap_end(s, m);
}

// The walk over the whole board after the header. Writing appends the sound chip bytes from
// sound_state; reading leaves them in the input and answers where they start in sound_at.
void board_sections(SnapshotStream& s, Board& b, const uint8_t* sound_state, uint32_t& sound_n,
                    size_t& sound_at) {
    cpu_section(s, b.cpu);

    size_t m = snap_begin(s, "ONCH");
    onchip_snapshot(s, b.onchip);
    snap_end(s, m);

    m = snap_begin(s, "RAM ");
    snap_words(s, b.work_ram, kWorkRamBytes / 4);
    snap_end(s, m);

    m = snap_begin(s, "VRAM");
    snap_words(s, b.sprite_ram, kSpriteRamBytes / 4);
    snap_words(s, b.palette_ram, kPaletteWords);
    snap_words(s, b.zoom_ram, kZoomRamBytes / 4);
    snap_words(s, b.vregs, kVideoRegs);
    snap_end(s, m);

    video_section(s, b.video);

    m = snap_begin(s, "EEPR");
    eeprom_snapshot(s, b.eeprom);
    snap_end(s, m);

    m = snap_begin(s, "YMF ");
    snap_i64(s, b.sound_deadline[0]);
    snap_i64(s, b.sound_deadline[1]);
    snap_u64(s, b.samples_produced);
    snap_u32(s, sound_n);
    if (s.writing)
        snap_raw(s, const_cast<uint8_t*>(sound_state), sound_n);
    else
        sound_at = snap_skip(s, sound_n);
    snap_end(s, m);

    m = snap_begin(s, "MISC");
    snap_u32(s, b.region);
    snap_u8(s, b.debug_switch);
    snap_u64(s, b.frame_counter);
    snap_end(s, m);
}

// The board's clocks, as a running board keeps them: the cycle counter lies between the start
// and the end of the frame the frame counter names (a few cycles past the end when the last
// instruction ran over it), the samples produced follow the cycle counter, and a sound timer
// that runs is due no earlier than about now. A restored state whose clocks disagree would
// make the next frame run or generate sound for as long as the difference (hours for a few
// changed bytes), so such a state is refused. The margins are a whole frame each.
bool clocks_agree(const Board& b) {
    constexpr uint64_t kMaxFrames = uint64_t{1} << 40; // far beyond any real session
    const uint64_t span = frame_end_cycle(0) + 1;      // cycles of the longest frame
    const uint64_t cycles = b.cpu.cycles;
    if (b.frame_counter >= kMaxFrames)
        return false;
    const uint64_t end = frame_end_cycle(b.frame_counter);
    if (end > cycles + 2 * span || cycles > end + span)
        return false;
    const uint64_t due = samples_due(end);
    const uint64_t frame_samples = samples_due(span);
    if (b.samples_produced + 2 * frame_samples < due ||
        b.samples_produced > samples_due(cycles) + frame_samples)
        return false;
    for (int64_t deadline : b.sound_deadline)
        if (deadline >= 0 && static_cast<uint64_t>(deadline) + span < cycles)
            return false;
    return true;
}

size_t sound_state_size(const Board& b) {
    return b.sound ? sound_save(b.sound, nullptr, 0) : 0;
}

// Steps 1-8 of a restore: everything short of the sound chip. On success the scratch board
// holds the restored state and the sound chip's bytes are at data + sound_at, sound_n long.
Board* read_into_scratch(const Board& board, const void* data, size_t size, char* msg,
                         size_t msg_size, size_t& sound_at, uint32_t& sound_n) {
    const uint8_t* in = static_cast<const uint8_t*>(data);
    if (!in || size < kSnapshotMinSize) {
        put_message(msg, msg_size, "state file is truncated");
        return nullptr;
    }
    if (std::memcmp(in, kMagic, sizeof kMagic) != 0) {
        put_message(msg, msg_size, "not a Ashen Wings save state");
        return nullptr;
    }
    if (crc_of(in, size - 4) != le32(in + size - 4)) {
        put_message(msg, msg_size, "state is damaged (checksum mismatch)");
        return nullptr;
    }
    SnapshotStream s;
    snap_open_read(s, in, size - 4, 12);
    uint32_t fingerprint = 0, reserved = 0;
    snap_u32(s, fingerprint);
    snap_u32(s, reserved);
    uint32_t version = le32(in + 8);
    if (version != kSnapshotVersion) {
        char text[96];
        std::snprintf(text, sizeof text, "state format version %u is not supported (expected %u)",
                      static_cast<unsigned>(version), static_cast<unsigned>(kSnapshotVersion));
        put_message(msg, msg_size, text);
        return nullptr;
    }
    if (fingerprint != board.fingerprint) {
        put_message(msg, msg_size, "state was made with a different ROM set");
        return nullptr;
    }
    Board* scratch = static_cast<Board*>(std::malloc(sizeof(Board)));
    if (!scratch) {
        put_message(msg, msg_size, "out of memory");
        return nullptr;
    }
    std::memcpy(static_cast<void*>(scratch), &board, sizeof(Board));
    sound_n = 0;
    sound_at = 0;
    board_sections(s, *scratch, nullptr, sound_n, sound_at);
    if (s.error != kSnapOk || s.pos != size - 4 || !clocks_agree(*scratch)) {
        std::free(scratch);
        put_message(msg, msg_size, "state has an unexpected layout or is truncated");
        return nullptr;
    }
    if (sound_n != sound_state_size(board)) {
        std::free(scratch);
        put_message(msg, msg_size, "state has an unexpected sound chip layout");
        return nullptr;
    }
    return scratch;
}

} // namespace

uint8_t* snapshot_save(const Board& board, size_t* size_out) {
    if (size_out)
        *size_out = 0;
    size_t n = sound_state_size(board);
    uint8_t* sound_state = static_cast<uint8_t*>(std::malloc(n > 0 ? n : 1));
    if (!sound_state)
        return nullptr;
    if (n > 0)
        sound_save(board.sound, sound_state, n);

    SnapshotStream s;
    snap_open_write(s, kSnapInitialCapacity);
    uint32_t version = kSnapshotVersion, fingerprint = board.fingerprint, reserved = 0;
    snap_raw(s, const_cast<char*>(kMagic), sizeof kMagic);
    snap_u32(s, version);
    snap_u32(s, fingerprint);
    snap_u32(s, reserved);
    // Writing only reads the board.
    Board& b = const_cast<Board&>(board);
    uint32_t sound_n = static_cast<uint32_t>(n);
    size_t unused = 0;
    board_sections(s, b, sound_state, sound_n, unused);
    std::free(sound_state);
    if (s.error == kSnapOk) {
        uint32_t crc = crc_of(s.data, s.size);
        snap_u32(s, crc);
    }
    if (s.error != kSnapOk) {
        snap_release(s);
        return nullptr;
    }
    if (size_out)
        *size_out = s.size;
    return s.data;
}

int snapshot_check(const Board& board, const void* data, size_t size, char* msg, size_t msg_size) {
    size_t sound_at = 0;
    uint32_t sound_n = 0;
    Board* scratch = read_into_scratch(board, data, size, msg, msg_size, sound_at, sound_n);
    if (!scratch)
        return 0;
    std::free(scratch);
    return 1;
}

int snapshot_load(Board& board, const void* data, size_t size, char* msg, size_t msg_size) {
    size_t sound_at = 0;
    uint32_t sound_n = 0;
    Board* scratch = read_into_scratch(board, data, size, msg, msg_size, sound_at, sound_n);
    if (!scratch)
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    if (board.sound && !sound_restore(board.sound, in + sound_at, sound_n)) {
        std::free(scratch);
        put_message(msg, msg_size, "sound chip state could not be restored");
        return 0;
    }
    std::memcpy(static_cast<void*>(&board), scratch, sizeof(Board));
    std::free(scratch);
    video_palette_rebuild(board);
    board.input_word = 0;
    board.event_time = -1;
    board.eeprom.dirty = 1;
    bus_set_board(&board);
    return 1;
}
