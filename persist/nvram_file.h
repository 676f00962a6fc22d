// NVRAM files: the game's non-volatile memory kept per ROM set as "nvram/<id>-<FINGERPRINT>.nv"
// in the data folder, restored after a ROM set is loaded and written back when it changed.
// The host calls these with its own copy of the adapter descriptor and its data folder.
#pragma once

#include <cstddef>

#include "adapter/game_adapter.h"

// Size of the buffer offered to nvram_get.
constexpr size_t kNvramTransferBytes = 65536;

// Forms the NVRAM file's path for the loaded set ("%s-%08X.nv" from id and rom_fingerprint,
// 00000000 without a fingerprint operation) in the "nvram" folder of data_folder. False when it
// does not fit in size bytes.
bool nvram_file_path(const GameAdapter& adapter, const char* data_folder, char* out, size_t size);

// Writes the NVRAM file when a ROM is loaded and the adapter offers nvram_get: always when the
// file does not exist yet, otherwise only when nvram_dirty answers non-zero (or the previous
// write failed). Atomic; logs "NVRAM save failed: %s" on failure. True when a file was written.
// Called every 120 frames, when a game is stopped, before another ROM set is loaded (with the
// old set still loaded) and at shut-down.
bool save_nvram(const GameAdapter& adapter, const char* data_folder, bool rom_loaded);

// Right after a successful load_rom: reads the new set's NVRAM file, if there is one, and
// passes it to nvram_put, logging "NVRAM restored from %s" or "NVRAM file %s ignored
// (unexpected size %zu)". A missing or unreadable file is skipped silently. True when the
// adapter took the contents.
bool restore_nvram(const GameAdapter& adapter, const char* data_folder);
