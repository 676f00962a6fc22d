// The board snapshot: the board's complete, self-checking serialised state ("ASHWCORE",
// version 1, tagged sections, CRC-32 trailer).
#pragma once

#include <cstddef>
#include <cstdint>

struct Board;

constexpr uint32_t kSnapshotVersion = 1;
constexpr size_t kSnapshotMinSize = 24;

// Serialises the board into a buffer from the C allocator (the caller frees it); null when
// memory runs out.
uint8_t* snapshot_save(const Board& board, size_t* size_out);
// Runs every check of a restore on a scratch copy of the board, short of the sound chip.
// 1 if the data would restore, else 0 with the reason in msg.
int snapshot_check(const Board& board, const void* data, size_t size, char* msg, size_t msg_size);
// Restores the board from the data; on failure answers 0 with the reason and leaves the board
// as it was.
int snapshot_load(Board& board, const void* data, size_t size, char* msg, size_t msg_size);
