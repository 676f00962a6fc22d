// The ROM search and the host's ROM load procedure.
#include "host/game_rom.h"

#include <cstdio>
#include <cstring>

#include "host/host_state.h"
#include "host/log.h"
#include "persist/nvram_file.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

// Writes the rom setting only when the file exists, so a failed candidate leaves the setting as it
// was and find_rom can go on to the next place.
bool try_candidate(HostState& hs, const char* candidate) {
    if (!is_file(candidate))
        return false;
    copy_text(hs.settings.rom, sizeof hs.settings.rom, candidate);
    log_line("found ROM at %s", candidate);
    return true;
}

// Joins base with each part in turn; false when the path does not fit.
bool join_all(char* out, size_t size, const char* base, const char* a, const char* b) {
    if (!path_join(out, size, base, a))
        return false;
    if (!b)
        return true;
    // The first join is copied out of the buffer because the second join writes to that same
    // buffer while reading its base.
    char first[kPathBytes];
    copy_text(first, sizeof first, out);
    return path_join(out, size, first, b);
}

} // namespace

// Only existence is checked here; whether the archive is usable is decided in load_game_rom. When
// no candidate exists, the setting keeps its old value, even if that names a missing file.
void find_rom(HostState& hs) {
    if (hs.settings.rom[0] && is_file(hs.settings.rom))
        return;
    const char* hint = hs.adapter.rom_hint;
    char path[kPathBytes];
    // An unknown executable folder is skipped. In each of these tests a path that does not fit
    // fails the join, so a cut-off path is never tried.
    if (hs.exe_folder[0] && join_all(path, sizeof path, hs.exe_folder, hint, nullptr) &&
        try_candidate(hs, path))
        return;
    if (join_all(path, sizeof path, hs.data_folder, hint, nullptr) && try_candidate(hs, path))
        return;
    if (join_all(path, sizeof path, hs.data_folder, "roms", hint) && try_candidate(hs, path))
        return;
    char home[kPathBytes];
    if (home_folder(home, sizeof home)) {
        if (join_all(path, sizeof path, home, "Downloads", hint) && try_candidate(hs, path))
            return;
        if (join_all(path, sizeof path, home, "roms", hint) && try_candidate(hs, path))
            return;
    }
    // The bare hint is relative to the current folder. As the last resort its result is not
    // needed.
    try_candidate(hs, hint);
}

bool load_game_rom(HostState& hs, const char* path_in) {
    // The path often is the rom setting itself, which is rewritten below.
    char path[kPathBytes];
    copy_text(path, sizeof path, path_in ? path_in : "");

    // Cleared before the set is unloaded and not set again here, so after a successful load the
    // caller has to start the game.
    hs.game_running = false;
    // This has to come before unload and before rom_loaded is cleared, since it takes that flag.
    save_nvram(hs.adapter, hs.data_folder, hs.rom_loaded); // under the old set's fingerprint
    if (hs.adapter.unload)
        hs.adapter.unload();
    // From here each failing return leaves no set loaded, even if one was loaded on entry.
    hs.rom_loaded = false;

    if (path[0] == '\0') {
        format_text(hs.rom_status, sizeof hs.rom_status, "No ROM selected.");
        return false;
    }
    char message[kRomMessageSize] = {};
    // A missing load_rom short-circuits the call and gets its own message below; otherwise the
    // message is whatever the adapter wrote, or empty if it wrote nothing.
    if (!hs.adapter.load_rom || !hs.adapter.load_rom(path, message, sizeof message)) {
        if (!hs.adapter.load_rom)
            format_text(message, sizeof message, "this game cannot load ROM sets");
        copy_text(hs.rom_status, sizeof hs.rom_status, message);
        log_line("ROM %s rejected: %s", path, message);
        return false;
    }
    // Reached only on success, so a rejected path does not replace the previous setting.
    copy_text(hs.settings.rom, sizeof hs.settings.rom, path);
    hs.rom_status[0] = '\0';
    hs.rom_loaded = true;
    if (hs.adapter.nvram_put)
        restore_nvram(hs.adapter, hs.data_folder);
    hs.slots_dirty = true;
    // An adapter without a fingerprint function is logged as 00000000.
    uint32_t fingerprint = hs.adapter.rom_fingerprint ? hs.adapter.rom_fingerprint() : 0;
    log_line("ROM loaded: %s (fingerprint %08X)", path, fingerprint);
    return true;
}
