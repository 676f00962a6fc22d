// The file utilities' system side on POSIX systems: UTF-8 paths go to the system unchanged.
// Hidden entries of a listing are those whose name starts with a dot; there are no drives.
#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/files_sys.h"

namespace {

// Syncs the folder that holds path, so that a rename inside it survives a power cut.
void sync_parent_folder(const char* path) {
    char folder[kPathBytes];
    if (parent_of(path, folder, sizeof folder) == 0)
        std::snprintf(folder, sizeof folder, ".");
    int fd = ::open(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd); // some file systems refuse fsync on folders; the data itself is already safe
    ::close(fd);
}

} // namespace

bool is_file(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

bool is_dir(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

FILE* open_file(const char* path, const char* mode) {
    return std::fopen(path, mode);
}

bool remove_file(const char* path) {
    return ::unlink(path) == 0;
}

bool sys_make_dir(const char* path) {
    if (::mkdir(path, 0777) == 0)
        return true;
    return errno == EEXIST && is_dir(path);
}

bool sys_file_length(FILE* f, uint64_t* length) {
    if (::fseeko(f, 0, SEEK_END) != 0)
        return false;
    off_t end = ::ftello(f);
    if (end < 0 || ::fseeko(f, 0, SEEK_SET) != 0)
        return false;
    *length = static_cast<uint64_t>(end);
    return true;
}

bool sys_flush_file(FILE* f) {
    if (std::fflush(f) != 0)
        return false;
    return ::fsync(::fileno(f)) == 0;
}

bool sys_replace_file(const char* from, const char* to) {
    if (std::rename(from, to) != 0)
        return false;
    sync_parent_folder(to);
    return true;
}

bool home_folder(char* out, size_t size) {
    const char* home = std::getenv("USERPROFILE");
    if (!home)
        home = std::getenv("HOME");
    if (!home || size == 0)
        return false;
    size_t n = std::strlen(home);
    if (n >= size)
        return false;
    std::memcpy(out, home, n + 1);
    return true;
}

int list_dir(const char* path, DirEntry** entries) {
    *entries = nullptr;
    DIR* dir = ::opendir(path);
    if (!dir)
        return -1;
    int count = 0;
    int capacity = 0;
    DirEntry* list = nullptr;
    while (struct dirent* de = ::readdir(dir)) {
        const char* name = de->d_name;
        if (name[0] == '.') // ".", ".." and hidden entries
            continue;
        char full[kPathBytes];
        if (!path_join(full, sizeof full, path, name))
            continue;
        struct stat st;
        if (::stat(full, &st) != 0)
            continue; // a dangling link or an entry that vanished meanwhile
        if (count == capacity) {
            int grown = capacity ? capacity * 2 : 64;
            void* p = std::realloc(list, sizeof(DirEntry) * static_cast<size_t>(grown));
            if (!p)
                break; // keep what was listed so far
            list = static_cast<DirEntry*>(p);
            capacity = grown;
        }
        DirEntry& e = list[count++];
        std::snprintf(e.name, sizeof e.name, "%s", name);
        e.is_dir = S_ISDIR(st.st_mode);
    }
    ::closedir(dir);
    sort_dir_entries(list, count);
    *entries = list;
    return count;
}

int list_drives(DirEntry** entries) {
    *entries = nullptr;
    return 0;
}

#endif // !_WIN32
