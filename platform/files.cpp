// File utilities shared by every platform: path arithmetic, folder creation with parents,
// whole-file reading, atomic writing and the listing order. The system calls underneath are in
// files_posix.cpp and files_win32.cpp.
#include "platform/files.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/files_sys.h"
#include "platform/text.h"

namespace {

// Tells whether the separator at this index ends a drive root such as "C:\". The index test runs
// first, so path[0] and path[1] are known to lie before the separator when they are read.
bool is_drive_prefix(const char* path, size_t index_of_separator) {
    return index_of_separator == 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// Folds only A to Z, independent of the locale. Bytes of multi-byte UTF-8 characters pass through
// unchanged.
int ascii_lower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// Stops at the first differing byte or at the common end. A name that is a prefix of another sorts
// first: "ab" against "abc" ends with 0 - 'c', which is negative.
int compare_names_nocase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        int ca = ascii_lower(static_cast<unsigned char>(*a));
        int cb = ascii_lower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

} // namespace

bool path_join(char* out, size_t size, const char* base, const char* name) {
    if (!out || size == 0)
        return false;
    size_t base_len = std::strlen(base);
    size_t name_len = std::strlen(name);
    // An empty base also gets a separator; the length test keeps base[base_len - 1] from reading
    // before the string.
    bool needs_separator = base_len == 0 || !is_path_separator(base[base_len - 1]);
    size_t total = base_len + (needs_separator ? 1 : 0) + name_len;
    // Build into a scratch buffer first so that out may alias base or name.
    char* scratch = static_cast<char*>(std::malloc(total + 1));
    if (!scratch) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(scratch, base, base_len);
    size_t at = base_len;
    if (needs_separator)
        scratch[at++] = kPathSeparator;
    std::memcpy(scratch + at, name, name_len);
    scratch[total] = '\0';
    bool fits = copy_text(out, size, scratch);
    std::free(scratch);
    return fits;
}

// The result points into path, so it lives only as long as path does. A path ending in a separator
// gives an empty name.
const char* file_name_of(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (is_path_separator(*p))
            name = p + 1;
    }
    return name;
}

size_t parent_of(const char* path, char* out, size_t size) {
    if (!out || size == 0)
        return 0;
    copy_text(out, size, path);
    size_t len = std::strlen(out);
    // The test happens before the decrement, so i runs from len - 1 down to 0 without wrapping. A
    // trailing separator counts as the last one: "a/b/" gives "a/b".
    for (size_t i = len; i-- > 0;) {
        if (!is_path_separator(out[i]))
            continue;
        // A separator at index 0 means out already holds a character and its NUL, so index 1 is
        // within the buffer; likewise index 3 for a drive root.
        if (i == 0)
            out[1] = '\0'; // the root keeps its separator
        else if (is_drive_prefix(out, i))
            out[3] = '\0'; // "C:\" stays a drive root
        else
            out[i] = '\0';
        return std::strlen(out);
    }
    out[0] = '\0';
    return 0;
}

bool make_dirs(const char* path) {
    char buf[kPathBytes];
    if (!copy_text(buf, sizeof buf, path) || buf[0] == '\0')
        return false;
    size_t len = std::strlen(buf);
    // Trailing separators go first so that the last call names the folder itself; stopping at
    // length 1 keeps a lone root separator.
    while (len > 1 && is_path_separator(buf[len - 1]))
        buf[--len] = '\0';
    // Starts at 1 so that a leading separator is never cut to an empty path. For "/a/b" the loop
    // cuts at index 2, makes "/a" and restores the separator; "/a/b" itself is made after the
    // loop.
    for (size_t i = 1; i < len; ++i) {
        if (!is_path_separator(buf[i]) || is_drive_prefix(buf, i))
            continue;
        char saved = buf[i];
        buf[i] = '\0';
        if (!is_dir(buf))
            sys_make_dir(buf); // a failure shows up at the full path below
        buf[i] = saved;
    }
    if (is_dir(buf))
        return true;
    return sys_make_dir(buf);
}

bool read_file(const char* path, char** data, size_t* size) {
    *data = nullptr;
    *size = 0;
    FILE* f = open_file(path, "rb");
    if (!f)
        return false;
    uint64_t length = 0;
    // The limit is checked before the length is narrowed to size_t, so n + 1 below cannot overflow
    // even where size_t has 32 bits.
    if (!sys_file_length(f, &length) || length >= (uint64_t{1} << 31)) {
        std::fclose(f);
        return false;
    }
    size_t n = static_cast<size_t>(length);
    char* buf = static_cast<char*>(std::malloc(n + 1));
    if (!buf) {
        std::fclose(f);
        return false;
    }
    size_t got = n ? std::fread(buf, 1, n, f) : 0;
    std::fclose(f);
    // A short read fails as a whole; the caller never gets a partly filled buffer.
    if (got != n) {
        std::free(buf);
        return false;
    }
    buf[n] = '\0';
    *data = buf;
    *size = n;
    return true;
}

bool write_file_atomic(const char* path, const void* data, size_t size) {
    char tmp[kPathBytes + 8];
    size_t path_len = std::strlen(path);
    // The 5 is ".tmp" plus its NUL. With a 2056 byte buffer the longest accepted path has 2051
    // bytes.
    if (path_len + 5 > sizeof tmp || path_len == 0)
        return false;
    std::memcpy(tmp, path, path_len);
    std::memcpy(tmp + path_len, ".tmp", 5);

    // The temporary file lies in the same folder as path, so the final move does not have to cross
    // file systems.
    FILE* f = open_file(tmp, "wb");
    if (!f)
        return false;
    size_t written = size ? std::fwrite(data, 1, size, f) : 0;
    // The data must be on the disk before the move; otherwise a power cut could leave the new name
    // pointing at incomplete contents.
    bool ok = written == size && sys_flush_file(f);
    // A close can still report a failed write-back; it counts like a failed write.
    if (std::fclose(f) != 0)
        ok = false;
    if (!ok) {
        remove_file(tmp);
        return false;
    }
    // Until this call succeeds, path still holds its old contents. The stream is already closed,
    // which Windows needs before the file can be moved or deleted.
    if (!sys_replace_file(tmp, path)) {
        remove_file(tmp);
        return false;
    }
    return true;
}

void sort_dir_entries(DirEntry* entries, int count) {
    // Also covers an empty listing, whose entries pointer may be null.
    if (count < 2)
        return;
    std::qsort(entries, static_cast<size_t>(count), sizeof(DirEntry),
               [](const void* pa, const void* pb) {
                   const DirEntry* a = static_cast<const DirEntry*>(pa);
                   const DirEntry* b = static_cast<const DirEntry*>(pb);
                   // Names are compared only between two folders or two files. Names differing
                   // only in ASCII case compare equal, and qsort leaves their order open.
                   if (a->is_dir != b->is_dir)
                       return a->is_dir ? -1 : 1;
                   return compare_names_nocase(a->name, b->name);
               });
}
