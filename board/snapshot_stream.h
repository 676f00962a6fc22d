// SnapshotStream: the byte stream under the board snapshot. One set of field helpers serves
// both directions: writing appends the field (little-endian) to a growing buffer, reading takes
// it from the input into the field. After the first error nothing more is written and every
// further read yields zeros, so one walk over the board can run to its end either way.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int {
    kSnapOk = 0,
    kSnapTruncated = 1, // input ran out, or the output could not grow
    kSnapLayout = 2,    // a section tag or length did not match
};

constexpr size_t kSnapInitialCapacity = 0x40000;

struct SnapshotStream {
    bool writing;
    uint8_t* data;        // owned output buffer when writing
    const uint8_t* input; // borrowed input when reading
    size_t size;          // bytes written, or readable bytes
    size_t capacity;
    size_t pos; // read position
    int error;
};

// Writing: starts with an owned buffer of the given capacity (error 1 if it cannot be had).
void snap_open_write(SnapshotStream& s, size_t capacity);
// Reading the first size bytes of data, starting at pos.
void snap_open_read(SnapshotStream& s, const void* data, size_t size, size_t pos);
// Frees the owned buffer (writing); the stream is then empty.
void snap_release(SnapshotStream& s);

void snap_u8(SnapshotStream& s, uint8_t& v);
void snap_u16(SnapshotStream& s, uint16_t& v);
void snap_u32(SnapshotStream& s, uint32_t& v);
void snap_u64(SnapshotStream& s, uint64_t& v); // two uint32, low half first
void snap_i32(SnapshotStream& s, int32_t& v);
void snap_i64(SnapshotStream& s, int64_t& v);
// n bytes exactly as they lie in memory.
void snap_raw(SnapshotStream& s, void* p, size_t n);
// n 32-bit words, each stored as a little-endian uint32.
void snap_words(SnapshotStream& s, uint32_t* words, size_t n);
// Reading: steps over n bytes and answers where they start (error 1 if they are not there).
size_t snap_skip(SnapshotStream& s, size_t n);

// Section: 4-byte tag, uint32 length of the body, body. snap_begin answers the mark that
// snap_end needs: writing patches the length there, reading checks it (error 2 on mismatch).
size_t snap_begin(SnapshotStream& s, const char* tag);
void snap_end(SnapshotStream& s, size_t mark);
