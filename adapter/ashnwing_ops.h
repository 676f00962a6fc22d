// The operations of this game's adapter, in descriptor slot order. The descriptor in
// ashnwing_descriptor.cpp points at them.
#pragma once

#include <cstddef>
#include <cstdint>

int aw_verify_rom(const char* path, char* err, size_t err_size);
int aw_load_rom(const char* path, char* err, size_t err_size);
void aw_unload();
void aw_reset();
void aw_set_dips(const uint16_t* words);
void aw_set_inputs(uint32_t input_word);
int aw_run_frame(int16_t* audio, int* frames_out, char* err, size_t err_size);
void aw_get_frame_xrgb8888(uint32_t* pixels);
void* aw_save_state(size_t* size_out);
int aw_check_state(const void* data, size_t size, char* err, size_t err_size);
int aw_load_state(const void* data, size_t size, char* err, size_t err_size);
uint32_t aw_rom_fingerprint();
size_t aw_nvram_get(void* buf, size_t capacity);
int aw_nvram_put(const void* data, size_t size);
int aw_nvram_dirty();

// Score readers of the descriptor's score table.
int aw_read_score_p1(char* buf, size_t size);
int aw_read_score_p2(char* buf, size_t size);
