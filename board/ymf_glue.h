// Glue between the board and the YMF278B sound chip core (board/ymf278b/).
#pragma once

#include <cstddef>
#include <cstdint>

struct YmfGlue;

// Chip port access; port is taken modulo 8.
uint8_t sound_read(YmfGlue* glue, int port);
void sound_write(YmfGlue* glue, int port, uint8_t value);

// What the glue needs from the board: its clock, the two timer deadlines and interrupt line 12.
struct SoundBoardHooks {
    void* board;
    uint64_t (*now)(void* board);
    void (*set_timer_deadline)(void* board, int timer, int64_t deadline);
    void (*set_irq)(void* board, bool asserted);
};

// Creates the chip over the sound memory; null when memory runs out.
YmfGlue* sound_create(uint8_t* sound_mem, uint32_t size, const SoundBoardHooks& hooks);
void sound_destroy(YmfGlue* glue);
void sound_reset(YmfGlue* glue);
void sound_timer_expired(YmfGlue* glue, int timer);
// Produces n mono samples, each the plain sum of the chip's six output channels.
void sound_generate(YmfGlue* glue, int32_t* out, int n);
size_t sound_save(YmfGlue* glue, uint8_t* buf, size_t capacity);
bool sound_restore(YmfGlue* glue, const uint8_t* data, size_t size);
