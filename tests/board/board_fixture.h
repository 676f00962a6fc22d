// A zero-filled board record for tests whose program ROM holds the reset vectors and a spin
// loop, freed on scope exit.
#pragma once

#include <cstdlib>
#include <memory>

#include "board/board.h"

struct BoardFree {
    void operator()(Board* b) const {
        std::free(b->program);
        std::free(b);
    }
};
using BoardPtr = std::unique_ptr<Board, BoardFree>;

inline BoardPtr make_board() {
    Board* b = static_cast<Board*>(std::calloc(1, sizeof(Board)));
    b->program = static_cast<uint32_t*>(std::calloc(kProgramBufferBytes / 4, 4));
    // Reset vectors and a spin loop ("bra $", "nop") at 0x100.
    b->program[0] = 0x100;
    b->program[1] = 0x06100000;
    b->program[0x100 / 4] = 0xAFFE0009;
    b->onchip.frt_next_event = -1;
    b->sound_deadline[0] = b->sound_deadline[1] = -1;
    b->event_time = -1;
    return BoardPtr(b);
}
