// SnapshotStream field helpers, buffer growth and section framing.
#include "board/snapshot_stream.h"

#include <bit>
#include <cstdlib>
#include <cstring>

namespace {

// Each field helper works in the direction s.writing selects, so callers can save and load with
// the same sequence of calls. Integers pass through field, which handles bytes lowest first, and
// blocks through snap_raw; when writing, both first ask reserve for room, which doubles the buffer
// until the bytes fit. The first error sticks in s.error and stops further transfers. snap_begin
// and snap_end must bracket a section's body, since the mark passed between them locates its
// length.
bool reserve(SnapshotStream& s, size_t n) {
    if (s.error != kSnapOk)
        return false;
    if (s.capacity - s.size >= n)
        return true;
    size_t cap = s.capacity == 0 ? kSnapInitialCapacity : s.capacity;
    while (cap - s.size < n)
        cap *= 2;
    // The result is held in p because a failed realloc leaves the old block allocated; s.data must
    // still point to it for snap_release.
    void* p = std::realloc(s.data, cap);
    if (!p) {
        s.error = kSnapTruncated;
        return false;
    }
    s.data = static_cast<uint8_t*>(p);
    s.capacity = cap;
    return true;
}

// Little-endian unsigned field of n bytes (n <= 8).
void field(SnapshotStream& s, uint64_t& v, size_t n) {
    if (s.writing) {
        if (!reserve(s, n))
            return;
        for (size_t i = 0; i < n; ++i)
            s.data[s.size + i] = static_cast<uint8_t>(v >> (8 * i));
        s.size += n;
        return;
    }
    // The error test comes first: without an error pos never exceeds size, so the unsigned
    // subtraction cannot wrap.
    if (s.error != kSnapOk || s.size - s.pos < n) {
        if (s.error == kSnapOk)
            s.error = kSnapTruncated;
        v = 0;
        return;
    }
    uint64_t r = 0;
    for (size_t i = 0; i < n; ++i)
        r |= static_cast<uint64_t>(s.input[s.pos + i]) << (8 * i);
    s.pos += n;
    v = r;
}

} // namespace

void snap_open_write(SnapshotStream& s, size_t capacity) {
    s = SnapshotStream{};
    s.writing = true;
    if (capacity == 0)
        return;
    s.data = static_cast<uint8_t*>(std::malloc(capacity));
    if (s.data)
        s.capacity = capacity;
    else
        s.error = kSnapTruncated;
}

void snap_open_read(SnapshotStream& s, const void* data, size_t size, size_t pos) {
    s = SnapshotStream{};
    s.input = static_cast<const uint8_t*>(data);
    s.size = size;
    s.pos = pos;
    if (pos > size)
        s.error = kSnapTruncated;
}

void snap_release(SnapshotStream& s) {
    if (s.writing)
        std::free(s.data);
    s.data = nullptr;
    s.size = s.capacity = s.pos = 0;
}

void snap_u8(SnapshotStream& s, uint8_t& v) {
    uint64_t x = v;
    field(s, x, 1);
    v = static_cast<uint8_t>(x);
}

void snap_u16(SnapshotStream& s, uint16_t& v) {
    uint64_t x = v;
    field(s, x, 2);
    v = static_cast<uint16_t>(x);
}

void snap_u32(SnapshotStream& s, uint32_t& v) {
    uint64_t x = v;
    field(s, x, 4);
    v = static_cast<uint32_t>(x);
}

void snap_u64(SnapshotStream& s, uint64_t& v) {
    // Low half first, which is the little-endian order of the whole.
    field(s, v, 8);
}

void snap_i32(SnapshotStream& s, int32_t& v) {
    // The detour through uint32_t keeps the bit pattern, so -1 is stored as four 0xFF bytes.
    uint32_t x = static_cast<uint32_t>(v);
    snap_u32(s, x);
    v = static_cast<int32_t>(x);
}

void snap_i64(SnapshotStream& s, int64_t& v) {
    uint64_t x = static_cast<uint64_t>(v);
    snap_u64(s, x);
    v = static_cast<int64_t>(x);
}

void snap_raw(SnapshotStream& s, void* p, size_t n) {
    if (s.writing) {
        if (!reserve(s, n))
            return;
        std::memcpy(s.data + s.size, p, n);
        s.size += n;
        return;
    }
    if (s.error != kSnapOk || s.size - s.pos < n) {
        if (s.error == kSnapOk)
            s.error = kSnapTruncated;
        // A short read is all or nothing: with 3 bytes left and n = 4, the whole destination is
        // zeroed and pos stays put.
        std::memset(p, 0, n);
        return;
    }
    std::memcpy(p, s.input + s.pos, n);
    s.pos += n;
}

void snap_words(SnapshotStream& s, uint32_t* words, size_t n) {
    // On a little-endian host the words already lie in stored order, so one block copy replaces
    // the loop.
    if constexpr (std::endian::native == std::endian::little) {
        snap_raw(s, words, n * 4);
    } else {
        for (size_t i = 0; i < n; ++i)
            snap_u32(s, words[i]);
    }
}

size_t snap_skip(SnapshotStream& s, size_t n) {
    size_t at = s.pos;
    if (s.error != kSnapOk)
        return at;
    if (s.size - s.pos < n) {
        s.error = kSnapTruncated;
        return at;
    }
    s.pos += n;
    return at;
}

size_t snap_begin(SnapshotStream& s, const char* tag) {
    if (s.writing) {
        snap_raw(s, const_cast<char*>(tag), 4);
        // The length is unknown until the body is written, so zero holds its place. The returned
        // mark is an offset just past it, which stays valid when the buffer moves.
        uint32_t zero = 0;
        snap_u32(s, zero);
        return s.size;
    }
    char got[4];
    snap_raw(s, got, 4);
    uint32_t length = 0;
    snap_u32(s, length);
    if (s.error == kSnapOk && std::memcmp(got, tag, 4) != 0)
        s.error = kSnapLayout; // the section's length counts as 0 from here on
    return s.pos;
}

void snap_end(SnapshotStream& s, size_t mark) {
    // The length sits at mark - 4, which would wrap for a smaller mark.
    if (s.error != kSnapOk || mark < 4)
        return;
    if (s.writing) {
        uint32_t length = static_cast<uint32_t>(s.size - mark);
        for (int i = 0; i < 4; ++i)
            s.data[mark - 4 + i] = static_cast<uint8_t>(length >> (8 * i));
        return;
    }
    uint32_t stored = 0;
    for (int i = 0; i < 4; ++i)
        stored |= static_cast<uint32_t>(s.input[mark - 4 + i]) << (8 * i);
    // The stored length is compared, not used to jump ahead, so the body's reads must consume
    // exactly that many bytes: a 13-byte body needs a stored 13.
    if (s.pos - mark != stored)
        s.error = kSnapLayout;
}
