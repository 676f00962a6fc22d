// Choosing and creating the data folder.
#include "host/data_folder.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/text.h"

// Turns a title into a folder name, picks the folder that holds the program's data and creates its
// sub-folders. choose_data_folder asks portable_mode first and builds the name only when the
// answer is no; its result is what create_data_folders expects. Text goes into buffers owned by
// the caller, whose size includes the terminator.
void app_folder_name(const char* title, char* out, size_t size) {
    if (size == 0)
        return;
    size_t len = 0;
    auto put = [&](char c) {
        // Keeps one byte free for the terminator; bytes that do not fit are dropped.
        if (len + 1 < size)
            out[len++] = c;
    };
    for (const char* p = title; *p && len < 125; ++p) {
        char c = *p;
        switch (c) {
        case '<':
        case '>':
        case '"':
        case '/':
        case '\\':
        case '|':
        case '?':
        case '*': put('_'); break;
        case ':':
            // "Foo: Bar" and "Foo : Bar" both become "Foo - Bar".
            if (len == 0 || out[len - 1] != ' ')
                put(' ');
            put('-');
            break;
        default: put(c); break;
        }
    }
    out[len] = '\0';
}

bool portable_mode(const char* exe_folder, bool portable_flag) {
    if (!exe_folder || exe_folder[0] == '\0')
        return false;
    // This test comes before the flag, so an AppImage is never portable: its executable runs from
    // a read-only mount.
    if (std::getenv("APPIMAGE"))
        return false;
    if (portable_flag)
        return true;
    char marker[kPathBytes];
    return path_join(marker, sizeof marker, exe_folder, "portable.txt") && is_file(marker);
}

void choose_data_folder(const char* exe_folder, bool portable_flag, const char* title, char* out,
                        size_t size) {
    if (portable_mode(exe_folder, portable_flag)) {
        copy_text(out, size, exe_folder);
        return;
    }
    char name[256];
    // The name stops at 126 bytes at most, even when a colon adds two at the end, so 256 is ample.
    app_folder_name(title, name, sizeof name);
    // SDL allocates the returned path, so it is released with SDL_free once copied; null means
    // that no folder could be had.
    char* pref = SDL_GetPrefPath("Fernhollow", name);
    if (pref) {
        copy_text(out, size, pref);
        SDL_free(pref);
    } else {
        copy_text(out, size, exe_folder ? exe_folder : "");
    }
    // With neither folder known, an empty folder would put every file at the file-system root;
    // the current folder is used instead.
    if (out[0] == '\0' && size > 2) {
        out[0] = '.';
        out[1] = kPathSeparator;
        out[2] = '\0';
    }
}

void create_data_folders(const char* data_folder, bool with_nvram) {
    make_dirs(data_folder);
    // The null entry stands for the folder that is not wanted, and the loop skips it.
    const char* subs[] = {"states", "screenshots", "movies", with_nvram ? "nvram" : nullptr};
    for (const char* sub : subs) {
        if (!sub)
            continue;
        char path[kPathBytes];
        if (path_join(path, sizeof path, data_folder, sub))
            make_dirs(path);
    }
}
