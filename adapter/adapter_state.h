// Module state of this game's adapter: the board (created on the first load and kept until the
// program ends), whether a game is loaded, and the DIP word the host last set.
#pragma once

#include <cstdint>

struct Board;

struct AdapterState {
    Board* board = nullptr;
    bool loaded = false;
    uint16_t dip_word = 0x0001;
};

AdapterState& adapter_state();

// Writes the stored DIP word through to the board's region value and debug switch.
void adapter_apply_dips(Board& board, uint16_t dip_word);

// Frees the board record at program exit (after unload).
void adapter_shutdown();
