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

// Unloads any game and frees the board record; registered with atexit when the board is first
// created, so that it runs at program exit.
void adapter_shutdown();
