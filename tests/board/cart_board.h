// A board running one of the project's test cartridges, loaded from its ROM-set zip by the
// real loader (program, graphics, sound memory, EEPROM image, a new sound chip, reset).
#pragma once

#include <cstdlib>
#include <string>

#include "board/board.h"
#include "romset/romset.h"

struct CartBoard {
    Board* b = nullptr;
    bool loaded = false;

    explicit CartBoard(const char* name) {
        std::string path = std::string(AW_CARTS_DIR) + "/" + name + ".zip";
        b = static_cast<Board*>(std::calloc(1, sizeof(Board)));
        loaded = b && romset_load(*b, path.c_str()) == 1;
    }
    ~CartBoard() {
        if (b)
            romset_free(*b);
        std::free(b);
    }
    CartBoard(const CartBoard&) = delete;
    CartBoard& operator=(const CartBoard&) = delete;

    uint32_t ram(uint32_t address) const { return b->work_ram[(address & 0xFFFFF) / 4]; }
};
