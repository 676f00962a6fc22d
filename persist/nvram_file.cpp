// NVRAM files: naming, saving only when something changed, restoring after a load.
#include "persist/nvram_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "host/log.h"
#include "platform/files.h"

namespace {

uint8_t transfer[kNvramTransferBytes];

// Set when a write failed: the adapter's changed mark was consumed by nvram_get, so the next
// save must not wait for another change or the contents would never reach the file.
bool write_failed = false;

} // namespace

bool nvram_file_path(const GameAdapter& adapter, const char* data_folder, char* out, size_t size) {
    uint32_t fingerprint = adapter.rom_fingerprint ? adapter.rom_fingerprint() : 0;
    char name[300];
    std::snprintf(name, sizeof name, "%s-%08X.nv", adapter.id ? adapter.id : "",
                  static_cast<unsigned>(fingerprint));
    char folder[kPathBytes];
    return path_join(folder, sizeof folder, data_folder, "nvram") &&
           path_join(out, size, folder, name);
}

bool save_nvram(const GameAdapter& adapter, const char* data_folder, bool rom_loaded) {
    if (!adapter.nvram_get || !rom_loaded)
        return false;
    char path[kPathBytes];
    if (!nvram_file_path(adapter, data_folder, path, sizeof path))
        return false;
    if (is_file(path) && !write_failed && !(adapter.nvram_dirty && adapter.nvram_dirty()))
        return false;
    size_t size = adapter.nvram_get(transfer, sizeof transfer);
    if (size == 0)
        return false;
    if (size > sizeof transfer)
        size = sizeof transfer;
    if (!write_file_atomic(path, transfer, size)) {
        write_failed = true;
        log_line("NVRAM save failed: %s", path);
        return false;
    }
    write_failed = false;
    return true;
}

bool restore_nvram(const GameAdapter& adapter, const char* data_folder) {
    if (!adapter.nvram_put)
        return false;
    write_failed = false;
    char path[kPathBytes];
    if (!nvram_file_path(adapter, data_folder, path, sizeof path))
        return false;
    char* data = nullptr;
    size_t size = 0;
    if (!read_file(path, &data, &size))
        return false;
    bool taken = adapter.nvram_put(data, size) != 0;
    if (taken)
        log_line("NVRAM restored from %s", path);
    else
        log_line("NVRAM file %s ignored (unexpected size %zu)", path, size);
    std::free(data);
    return taken;
}
