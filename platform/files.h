// File utilities on UTF-8 paths: joining and splitting paths, tests for files and folders,
// folder creation, whole-file reading, atomic writing, the home folder, folder listings and the
// drive list. Every operation reports failure through its result only; none logs.
//
// On Windows every path is converted to UTF-16 and the wide-character system calls are used, so
// names outside the current code page work; elsewhere the UTF-8 path goes to the system as is.
#pragma once

#include <cstddef>
#include <cstdio>

// Size of every path buffer the host keeps.
constexpr size_t kPathBytes = 2048;
// Longest name a folder listing keeps (plus the terminating NUL).
constexpr size_t kDirNameBytes = 512;

#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// Both '/' and '\' separate path parts when a path is read, on every platform.
inline bool is_path_separator(char c) {
    return c == '/' || c == '\\';
}

// out = base + name when base ends with a separator, else base + separator + name. An empty
// base gives the separator followed by the name. Returns false (with out cut to fit) when the
// result does not fit in size bytes.
bool path_join(char* out, size_t size, const char* base, const char* name);

// The part of path after its last separator (the whole path when it has none).
const char* file_name_of(const char* path);

// The folder holding path: the path cut at its last separator, except that a root ("/" or
// "\") and a drive root ("C:\") keep their separator; empty when path has no separator.
// Returns the length of the result.
size_t parent_of(const char* path, char* out, size_t size);

bool is_file(const char* path); // exists and is not a folder
bool is_dir(const char* path);  // exists and is a folder

// Creates the folder and every missing parent. True when the folder exists afterwards.
bool make_dirs(const char* path);

// fopen with a UTF-8 path and a C mode ("rb", "wb", "w").
FILE* open_file(const char* path, const char* mode);

// Deletes a file. True when it was deleted.
bool remove_file(const char* path);

// Reads the whole file into a buffer allocated with malloc, with a NUL after the last byte so
// that text can be parsed in place. The caller frees *data. Files of 2 GiB and more fail.
bool read_file(const char* path, char** data, size_t* size);

// Writes data to "<path>.tmp", flushes it to the disk and moves it over path. On any failure
// the temporary file is deleted, path is left as it was, and the result is false.
bool write_file_atomic(const char* path, const void* data, size_t size);

// The home folder: USERPROFILE, or on systems other than Windows HOME when USERPROFILE is not
// set. False when neither is set or the value does not fit.
bool home_folder(char* out, size_t size);

struct DirEntry {
    char name[kDirNameBytes];
    bool is_dir;
};

// Lists a folder without ".", ".." and hidden or system entries, folders first, then by name
// compared without regard to ASCII case. *entries is allocated with malloc (null when empty)
// and freed by the caller. Returns the count, or -1 when the folder cannot be listed.
int list_dir(const char* path, DirEntry** entries);

// The drive roots ("C:\") in letter order, marked as folders; none on systems without drive
// letters. Returns the count; *entries is freed by the caller.
int list_drives(DirEntry** entries);

// Sorts a listing: folders before files, then by name without regard to ASCII case.
void sort_dir_entries(DirEntry* entries, int count);
