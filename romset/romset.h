// ROM set verification and loading: decides whether a zip archive is this board's ROM set (and
// says why not), loads its images into the board's memories and computes the set fingerprint.
#pragma once

#include <cstddef>
#include <cstdint>

struct Board;

// 1 if the archive at path is the complete, correct set; else 0 with the reason in err
// (always terminated, cut to fit). A null path counts as the empty text.
int romset_verify(const char* path, char* err, size_t err_size);

// Reinitialises the board wholly and loads the set at path into it: the program image, the
// graphics and sound memories, the EEPROM image, a new sound chip; then resets the board.
// 1 on success; on 0 the board's message holds the reason and no ROM image or sound chip is
// left allocated.
int romset_load(Board& board, const char* path);

// Frees the ROM images and the sound chip of a loaded board and clears their references.
void romset_free(Board& board);

// CRC-32 of the program image's first 1 MiB taken as little-endian words; 0 without an image.
uint32_t romset_fingerprint(const Board& board);

// Copies a message into a caller's buffer, always terminated and cut to fit; a UTF-8 character
// that does not fit whole is left out, so a cut path stays valid text.
void romset_copy_message(char* out, size_t size, const char* text);
