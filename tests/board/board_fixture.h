// A zero-filled board record for tests, freed on scope exit.
#pragma once

#include <cstdlib>
#include <memory>

#include "board/board.h"

struct BoardFree {
    void operator()(Board* b) const { std::free(b); }
};
using BoardPtr = std::unique_ptr<Board, BoardFree>;

inline BoardPtr make_board() {
    Board* b = static_cast<Board*>(std::calloc(1, sizeof(Board)));
    b->onchip.frt_next_event = -1;
    b->sound_deadline[0] = b->sound_deadline[1] = -1;
    b->event_time = -1;
    return BoardPtr(b);
}
