// This game's adapter operations: the boundary between the host and the emulated board.
#include "adapter/ashnwing_ops.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "adapter/adapter_state.h"
#include "board/board.h"
#include "board/frame.h"
#include "board/snapshot.h"
#include "romset/romset.h"

namespace {

// Cuts the text to fit the buffer and does nothing when the caller gave none.
void set_message(char* err, size_t err_size, const char* text) {
    if (err && err_size > 0)
        std::snprintf(err, err_size, "%s", text);
}

// Reads the score straight from work RAM. The mask turns the SH-2 address into an offset and needs
// a work RAM size that is a power of two; the shift turns bytes into 32-bit words. With 1 MiB of
// work RAM, 0x06070F34 gives offset 0x70F34 and word 0x1C3CD. The number is padded to nine places,
// so scores of up to nine digits line up.
int read_score(uint32_t address, const char* prefix, char* buf, size_t size) {
    AdapterState& st = adapter_state();
    if (!st.loaded || !buf || size == 0)
        return 0;
    uint32_t value = st.board->work_ram[(address & (kWorkRamBytes - 1)) >> 2];
    std::snprintf(buf, size, "%s %9u", prefix, value);
    return 1;
}

} // namespace

// Created on first use and shared by all operations. The struct has nothing to destroy, so
// adapter_shutdown can still use it at program exit.
AdapterState& adapter_state() {
    static AdapterState state;
    return state;
}

// Region lands in bits 24 and 25 of its word, the debug switch becomes 0 or 1. A DIP word of
// 0x0006 gives region 0x02000000 and debug 1.
void adapter_apply_dips(Board& board, uint16_t dip_word) {
    board.region = static_cast<uint32_t>(dip_word & 3) << 24;
    board.debug_switch = (dip_word >> 2) & 1;
}

// The game is unloaded first because aw_unload still needs the board. Clearing the pointer makes a
// second call harmless.
void adapter_shutdown() {
    AdapterState& st = adapter_state();
    aw_unload();
    std::free(st.board);
    st.board = nullptr;
}

int aw_verify_rom(const char* path, char* err, size_t err_size) {
    return romset_verify(path, err, err_size);
}

// Replaces the current game. After a failed load no game is loaded, since the old one is already
// gone by then, but the board record stays for the next attempt and holds the error message.
int aw_load_rom(const char* path, char* err, size_t err_size) {
    AdapterState& st = adapter_state();
    if (!st.board) {
        st.board = static_cast<Board*>(std::calloc(1, sizeof(Board)));
        if (!st.board) {
            set_message(err, err_size, "out of memory");
            return 0;
        }
        // The board lives until the program ends; the host never sees adapter internals, so
        // the adapter frees it itself at exit.
        static bool exit_hook = false;
        if (!exit_hook)
            exit_hook = std::atexit(adapter_shutdown) == 0;
    }
    aw_unload();
    if (!romset_load(*st.board, path)) {
        romset_copy_message(err, err_size, st.board->message);
        return 0;
    }
    // The host may have set the switches before a board existed, when aw_set_dips could just store
    // them. They are written here, ahead of the reset, so that the board starts with them.
    adapter_apply_dips(*st.board, st.dip_word);
    board_reset(*st.board);
    st.loaded = true;
    return 1;
}

// Gives up the ROM set but keeps the board record for the next load. Calling it with no game
// loaded does nothing.
void aw_unload() {
    AdapterState& st = adapter_state();
    if (!st.loaded)
        return;
    romset_free(*st.board);
    st.loaded = false;
}

void aw_reset() {
    AdapterState& st = adapter_state();
    if (!st.loaded)
        return;
    adapter_apply_dips(*st.board, st.dip_word);
    board_reset(*st.board);
}

// Reads one word, matching dip_words in the descriptor. Without a game the word is kept for the
// next load.
void aw_set_dips(const uint16_t* words) {
    AdapterState& st = adapter_state();
    if (!words)
        return;
    st.dip_word = words[0];
    if (st.loaded)
        adapter_apply_dips(*st.board, st.dip_word);
}

void aw_set_inputs(uint32_t input_word) {
    AdapterState& st = adapter_state();
    if (st.loaded)
        st.board->input_word = input_word;
}

// Runs one frame and returns nonzero when the SH-2 program has stopped. Returning 0 can also mean
// that no game is loaded. The err text is written on a stop and left untouched otherwise.
int aw_run_frame(int16_t* audio, int* frames_out, char* err, size_t err_size) {
    AdapterState& st = adapter_state();
    if (frames_out)
        *frames_out = 0;
    if (!st.loaded)
        return 0;
    Board& board = *st.board;
    int16_t mono[kMaxFrameSamples];
    int n = 0;
    int stopped = board_run_frame(board, mono, &n);
    // The board's sound is mono: each sample goes to both channels.
    if (audio) {
        // The caller's buffer must hold two values per sample: 621 samples fill indexes 0 to 1241.
        // The count reported through frames_out is 621, not 1242.
        for (int i = 0; i < n; ++i) {
            audio[2 * i] = mono[i];
            audio[2 * i + 1] = mono[i];
        }
    }
    if (frames_out)
        *frames_out = audio ? n : 0;
    if (stopped && err && err_size > 0)
        std::snprintf(err, err_size,
                      "The SH-2 program stopped at address %08X (an instruction the runtime "
                      "cannot execute).",
                      static_cast<unsigned>(sh2_stop_pc(board.cpu)));
    return stopped;
}

void aw_get_frame_xrgb8888(uint32_t* pixels) {
    AdapterState& st = adapter_state();
    if (st.loaded && pixels)
        std::memcpy(pixels, st.board->video.frame, sizeof st.board->video.frame);
}

// The caller owns the returned buffer and releases it with free.
void* aw_save_state(size_t* size_out) {
    AdapterState& st = adapter_state();
    if (size_out)
        *size_out = 0;
    if (!st.loaded)
        return nullptr;
    return snapshot_save(*st.board, size_out);
}

int aw_check_state(const void* data, size_t size, char* err, size_t err_size) {
    AdapterState& st = adapter_state();
    if (!st.loaded) {
        set_message(err, err_size, "no game is loaded");
        return 0;
    }
    return snapshot_check(*st.board, data, size, err, err_size);
}

int aw_load_state(const void* data, size_t size, char* err, size_t err_size) {
    AdapterState& st = adapter_state();
    if (!st.loaded) {
        set_message(err, err_size, "no game is loaded");
        return 0;
    }
    return snapshot_load(*st.board, data, size, err, err_size);
}

uint32_t aw_rom_fingerprint() {
    AdapterState& st = adapter_state();
    return st.loaded ? st.board->fingerprint : 0;
}

size_t aw_nvram_get(void* buf, size_t capacity) {
    AdapterState& st = adapter_state();
    if (!st.loaded)
        return 0;
    return eeprom_nvram_get(st.board->eeprom, buf, capacity);
}

int aw_nvram_put(const void* data, size_t size) {
    AdapterState& st = adapter_state();
    if (!st.loaded)
        return 0;
    return eeprom_nvram_put(st.board->eeprom, data, size) ? 1 : 0;
}

// The loaded test comes first, so the board pointer is not followed before a board exists.
int aw_nvram_dirty() {
    AdapterState& st = adapter_state();
    return st.loaded && st.board->eeprom.dirty ? 1 : 0;
}

int aw_read_score_p1(char* buf, size_t size) {
    return read_score(0x06070F34, "1P", buf, size);
}

int aw_read_score_p2(char* buf, size_t size) {
    return read_score(0x0607123C, "2P", buf, size);
}
