// A board for processor and bus tests: zeroed memories, a program ROM buffer, helpers to place
// instruction words and data, and the reset vectors.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "board/board.h"
#include "board/bus.h"
#include "board/sh2_cpu.h"

struct Sh2Harness {
    Board* board;
    Sh2Cpu& cpu;

    Sh2Harness() : board(allocate()), cpu(board->cpu) {
        board->program = static_cast<uint32_t*>(std::calloc(kProgramBufferBytes, 1));
        bus_set_board(board);
    }
    ~Sh2Harness() {
        if (bus_board() == board)
            bus_set_board(nullptr);
        std::free(board->program);
        std::free(board);
    }
    Sh2Harness(const Sh2Harness&) = delete;
    Sh2Harness& operator=(const Sh2Harness&) = delete;

    static Board* allocate() {
        Board* b = static_cast<Board*>(std::calloc(1, sizeof(Board)));
        b->cpu.onchip_level = -1;
        return b;
    }

    // The stored word behind a ROM or work RAM address.
    uint32_t& word_at(uint32_t address) {
        if ((address & 0x0FF00000) == 0x06000000)
            return board->work_ram[(address & 0xFFFFC) >> 2];
        return board->program[(address & 0xFFFFC) >> 2];
    }
    void put16(uint32_t address, uint16_t value) {
        uint32_t& w = word_at(address);
        const unsigned shift = (address & 2) ? 0 : 16;
        w = (w & ~(0xFFFFu << shift)) | (static_cast<uint32_t>(value) << shift);
    }
    void put32(uint32_t address, uint32_t value) { word_at(address) = value; }
    uint32_t get32(uint32_t address) { return word_at(address); }
    // Places consecutive instruction words from address on.
    void code(uint32_t address, std::initializer_list<uint16_t> words) {
        for (uint16_t w : words) {
            put16(address, w);
            address += 2;
        }
    }
    // Reset vectors, then the processor reset.
    void reset(uint32_t pc, uint32_t sp = 0x06080000) {
        put32(0, pc);
        put32(4, sp);
        sh2_reset(cpu);
    }
};
