// A board running one of the project's test cartridges: the cartridge's program image (as
// the linker wrote it, big-endian) is put into the program ROM buffer as native words, the
// graphics and sound memories are allocated empty and the sound chip is created, as a load
// would; then the board is reset.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/board.h"
#include "board/eeprom.h"
#include "board/frame.h"
#include "board/ymf_glue.h"

struct CartBoard {
    Board* b = nullptr;

    explicit CartBoard(const char* name) {
        std::string path = std::string(AW_CARTS_DIR) + "/" + name + ".dir/" + name + ".bin";
        b = static_cast<Board*>(std::calloc(1, sizeof(Board)));
        b->program = static_cast<uint32_t*>(std::calloc(kProgramBufferBytes / 4, 4));
        b->graphics = static_cast<uint8_t*>(std::calloc(kGraphicsBytes, 1));
        b->sound_rom = static_cast<uint8_t*>(std::calloc(kSoundRomBytes, 1));
        b->fingerprint = 0xB0A2D7E5;
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f)
            return;
        static uint8_t image[kProgramBytes];
        size_t n = std::fread(image, 1, sizeof image, f);
        std::fclose(f);
        for (size_t i = 0; i < n; i += 4)
            b->program[i / 4] = static_cast<uint32_t>(image[i]) << 24 | image[i + 1] << 16 |
                                image[i + 2] << 8 | image[i + 3];
        loaded = n > 8;
        std::memset(b->eeprom.data, 0xFF, sizeof b->eeprom.data);
        eeprom_reset(b->eeprom);
        b->sound = sound_create(b->sound_rom, kSoundRomBytes, board_sound_hooks(*b));
        b->region = 1u << 24;
        board_reset(*b);
    }
    ~CartBoard() {
        sound_destroy(b->sound);
        std::free(b->program);
        std::free(b->graphics);
        std::free(b->sound_rom);
        std::free(b);
    }
    CartBoard(const CartBoard&) = delete;
    CartBoard& operator=(const CartBoard&) = delete;

    uint32_t ram(uint32_t address) const { return b->work_ram[(address & 0xFFFFF) / 4]; }

    bool loaded = false;
};
