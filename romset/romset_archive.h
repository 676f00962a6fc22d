// The zip archive as the ROM set code sees it: the entries whose directory records can be read,
// looked up by base name without regard to case, and read whole or streamed in pieces.
#pragma once

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RomsetEntry {
    std::string base_lower; // the part after the last '/', in lower case
    zip_uint64_t index;
    uint64_t size;
    uint32_t crc;
};

struct RomsetArchive {
    zip_t* zip = nullptr;
    std::vector<RomsetEntry> entries; // archive order, readable records only
};

// Opens the archive; false if path is empty or not a zip. On false nothing stays open.
bool romset_archive_open(RomsetArchive& a, const char* path);
void romset_archive_close(RomsetArchive& a);

// The first entry in archive order whose base name matches name (any case), or null.
const RomsetEntry* romset_archive_find(const RomsetArchive& a, const char* name);

// Streams the entry's first `limit` bytes (or all of it, if shorter) to sink in pieces of
// even length (but possibly the last); sink(data, size, offset). True if every byte of the
// entry up to the limit was read and, when the whole entry was read, its CRC-32 matched.
template <typename Sink>
bool romset_archive_stream(const RomsetArchive& a, const RomsetEntry& e, uint64_t limit,
                           Sink&& sink);

// Implementation of the template.
namespace romset_detail {
zip_file_t* open_entry(const RomsetArchive& a, const RomsetEntry& e);
// Fills buf with up to want bytes; returns how many, or -1 on a read error.
int64_t read_full(zip_file_t* f, uint8_t* buf, uint64_t want);
constexpr size_t kChunk = 1 << 16;
// The one read buffer of kChunk bytes that every stream uses.
uint8_t* chunk_buffer();
} // namespace romset_detail

template <typename Sink>
bool romset_archive_stream(const RomsetArchive& a, const RomsetEntry& e, uint64_t limit,
                           Sink&& sink) {
    zip_file_t* f = romset_detail::open_entry(a, e);
    if (!f)
        return false;
    uint64_t total = e.size < limit ? e.size : limit;
    uint8_t* buf = romset_detail::chunk_buffer();
    uint64_t done = 0;
    bool ok = true;
    while (done < total) {
        uint64_t want = total - done < romset_detail::kChunk ? total - done : romset_detail::kChunk;
        int64_t got = romset_detail::read_full(f, buf, want);
        if (got != static_cast<int64_t>(want)) {
            ok = false;
            break;
        }
        sink(buf, static_cast<size_t>(want), done);
        done += want;
    }
    // Reading on to the end lets the archive library check the entry's CRC-32.
    if (ok && total == e.size) {
        uint8_t probe;
        if (zip_fread(f, &probe, 1) != 0)
            ok = false;
    }
    zip_fclose(f);
    return ok;
}
