// The file utilities' system side on Windows: every UTF-8 path becomes UTF-16 (at most 2048
// wide characters) and goes to the wide-character API, so names outside the code page work.
#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <io.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/files.h"
#include "platform/files_sys.h"

namespace {

// Counts UTF-16 units including the terminating NUL; a character outside the basic plane takes
// two.
constexpr int kWidePathChars = 2048;

// UTF-8 to UTF-16; false when the text is not valid UTF-8 or does not fit.
bool widen(const char* text, wchar_t* out, int out_chars) {
    // Length -1 converts the NUL as well, so a successful result is terminated. Zero means
    // failure.
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, out, out_chars);
    return n > 0;
}

// UTF-16 to UTF-8, cut to fit.
void narrow(const wchar_t* text, char* out, int out_bytes) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, out, out_bytes, nullptr, nullptr);
    if (n <= 0) {
        // Too long for the buffer: convert what fits by halving until it does.
        out[0] = '\0';
        // With 600 ASCII characters and a 512 byte buffer, the first call fails and len = 300
        // fits, so 300 characters are kept. The cut can therefore be shorter than the buffer
        // allows.
        size_t len = std::wcslen(text);
        while (len > 0) {
            len /= 2;
            // With an explicit length no NUL is written; out_bytes - 1 reserves the byte for the
            // one added below.
            n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(len), out, out_bytes - 1,
                                    nullptr, nullptr);
            if (n > 0) {
                out[n] = '\0';
                break;
            }
        }
    }
}

// A path that cannot be widened gives the same answer as a missing one, so is_file and is_dir both
// return false for it.
DWORD attributes_of(const char* path) {
    wchar_t wide[kWidePathChars];
    if (!widen(path, wide, kWidePathChars))
        return INVALID_FILE_ATTRIBUTES;
    return GetFileAttributesW(wide);
}

} // namespace

bool is_file(const char* path) {
    DWORD a = attributes_of(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_dir(const char* path) {
    DWORD a = attributes_of(path);
    // INVALID_FILE_ATTRIBUTES has all bits set, so the folder bit alone would report a missing
    // path as a folder.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

FILE* open_file(const char* path, const char* mode) {
    wchar_t wide[kWidePathChars];
    wchar_t wide_mode[16];
    // _wfopen takes the mode as wide text too, so both strings are converted.
    if (!widen(path, wide, kWidePathChars) || !widen(mode, wide_mode, 16))
        return nullptr;
    return _wfopen(wide, wide_mode);
}

bool remove_file(const char* path) {
    wchar_t wide[kWidePathChars];
    return widen(path, wide, kWidePathChars) && DeleteFileW(wide) != 0;
}

bool sys_make_dir(const char* path) {
    wchar_t wide[kWidePathChars];
    if (!widen(path, wide, kWidePathChars))
        return false;
    if (CreateDirectoryW(wide, nullptr))
        return true;
    // The name may belong to a file, hence the is_dir test. The error code is read first because
    // the calls inside is_dir can overwrite it.
    return GetLastError() == ERROR_ALREADY_EXISTS && is_dir(path);
}

bool sys_file_length(FILE* f, uint64_t* length) {
    // The 64-bit calls are needed because long has 32 bits on Windows. The second seek returns to
    // the start, so the next read begins at byte 0.
    if (_fseeki64(f, 0, SEEK_END) != 0)
        return false;
    __int64 end = _ftelli64(f);
    if (end < 0 || _fseeki64(f, 0, SEEK_SET) != 0)
        return false;
    *length = static_cast<uint64_t>(end);
    return true;
}

bool sys_flush_file(FILE* f) {
    // The C library's buffer must reach the system first; FlushFileBuffers knows nothing of bytes
    // still held in the stream.
    if (std::fflush(f) != 0)
        return false;
    // The handle still belongs to the stream and must not be closed here; fclose does that.
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
    return h != INVALID_HANDLE_VALUE && FlushFileBuffers(h) != 0;
}

bool sys_replace_file(const char* from, const char* to) {
    wchar_t wide_from[kWidePathChars];
    wchar_t wide_to[kWidePathChars];
    if (!widen(from, wide_from, kWidePathChars) || !widen(to, wide_to, kWidePathChars))
        return false;
    // Write-through makes the call wait until the move is on the disk. Copying is not allowed by
    // the flags, so a move to another volume fails.
    return MoveFileExW(wide_from, wide_to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool home_folder(char* out, size_t size) {
    const wchar_t* home = _wgetenv(L"USERPROFILE");
    if (!home || size == 0)
        return false;
    char buf[kPathBytes];
    // Converting into a local buffer leaves out untouched when the value does not fit in size
    // bytes.
    narrow(home, buf, sizeof buf);
    size_t n = std::strlen(buf);
    if (n >= size)
        return false;
    std::memcpy(out, buf, n + 1);
    return true;
}

int list_dir(const char* path, DirEntry** entries) {
    *entries = nullptr;
    char pattern[kPathBytes];
    // FindFirstFileW takes a search pattern, so "*" is appended to list the folder's contents.
    if (!path_join(pattern, sizeof pattern, path, "*"))
        return -1;
    wchar_t wide[kWidePathChars];
    if (!widen(pattern, wide, kWidePathChars))
        return -1;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(wide, &fd);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    int count = 0;
    int capacity = 0;
    DirEntry* list = nullptr;
    // FindFirstFileW has already delivered the first entry, so the body runs before FindNextFileW.
    // A continue jumps to the loop condition and still advances.
    do {
        if (fd.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
            continue;
        char name[kDirNameBytes];
        narrow(fd.cFileName, name, sizeof name);
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (count == capacity) {
            // Capacity goes 64, 128, 256 and so on. The result is held in p first, so the old list
            // survives a failed realloc.
            int grown = capacity ? capacity * 2 : 64;
            void* p = std::realloc(list, sizeof(DirEntry) * static_cast<size_t>(grown));
            if (!p)
                break; // keep what was listed so far
            list = static_cast<DirEntry*>(p);
            capacity = grown;
        }
        DirEntry& e = list[count++];
        // Both arrays have kDirNameBytes bytes, so the whole buffer is copied with its NUL.
        std::memcpy(e.name, name, sizeof name);
        e.is_dir = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    sort_dir_entries(list, count);
    *entries = list;
    return count;
}

int list_drives(DirEntry** entries) {
    *entries = nullptr;
    DWORD mask = GetLogicalDrives();
    // 32 entries leave room for all 26 letters, so the list never grows. It is allocated even when
    // no drive is found, so the caller frees it at count 0 too.
    DirEntry* list = static_cast<DirEntry*>(std::calloc(32, sizeof(DirEntry)));
    if (!list)
        return 0;
    int count = 0;
    for (int i = 0; i < 26; ++i) {
        // Bit 0 stands for A and bit 2 for C: a mask of 0x0C lists "C:\" and "D:\". Rising bits
        // give the letter order without sorting.
        if (!(mask & (DWORD{1} << i)))
            continue;
        std::snprintf(list[count].name, sizeof list[count].name, "%c:\\", 'A' + i);
        list[count].is_dir = true;
        ++count;
    }
    *entries = list;
    return count;
}

#endif // _WIN32
