// Archive access for the ROM set code, on libzip: opening, the index of readable entries by
// base name, and chunked reading of an entry.
#include "romset/romset_archive.h"

#include <cstring>

namespace {

// Folds ASCII letters only and ignores the locale; other bytes, such as those of UTF-8 names, pass
// unchanged.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Both the index and the searched name go through this, so "roms/SND0.U52" is found as "snd0.u52".
std::string base_lower(const char* name) {
    const char* slash = std::strrchr(name, '/');
    std::string out(slash ? slash + 1 : name);
    for (char& c : out)
        c = lower(c);
    return out;
}

} // namespace

bool romset_archive_open(RomsetArchive& a, const char* path) {
    a.zip = nullptr;
    a.entries.clear();
    if (!path || !*path)
        return false;
    int err = 0;
    zip_t* z = zip_open(path, ZIP_RDONLY, &err);
    if (!z)
        return false;
    a.zip = z;
    zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0)
            continue;
        // A record lacking its name, size or CRC is left out of the index, so lookups report that
        // file as absent.
        const zip_uint64_t need = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_CRC;
        if ((st.valid & need) != need || !st.name)
            continue;
        // The archive's own index is stored because skipped records make positions in entries
        // differ from it.
        a.entries.push_back({base_lower(st.name), static_cast<zip_uint64_t>(i), st.size,
                             static_cast<uint32_t>(st.crc)});
    }
    return true;
}

void romset_archive_close(RomsetArchive& a) {
    if (a.zip)
        zip_discard(a.zip);
    a.zip = nullptr;
    a.entries.clear();
}

// The result points into a.entries, so it is valid only until the archive is closed or opened
// again.
const RomsetEntry* romset_archive_find(const RomsetArchive& a, const char* name) {
    std::string want = base_lower(name);
    for (const RomsetEntry& e : a.entries)
        if (e.base_lower == want)
            return &e;
    return nullptr;
}

namespace romset_detail {

// The buffer is static and shared: a sink must use its data before returning and must not start
// another stream.
uint8_t* chunk_buffer() {
    static uint8_t buf[kChunk];
    return buf;
}

zip_file_t* open_entry(const RomsetArchive& a, const RomsetEntry& e) {
    return a.zip ? zip_fopen_index(a.zip, e.index, 0) : nullptr;
}

int64_t read_full(zip_file_t* f, uint8_t* buf, uint64_t want) {
    uint64_t got = 0;
    while (got < want) {
        zip_int64_t n = zip_fread(f, buf + got, want - got);
        if (n < 0)
            return -1;
        // End of entry: the short count goes back to the caller, and romset_archive_stream treats
        // it as a failure.
        if (n == 0)
            break;
        got += static_cast<uint64_t>(n);
    }
    return static_cast<int64_t>(got);
}

} // namespace romset_detail
