// Finding the ROM archive and loading it through the adapter.
#pragma once

struct HostState;

// Keeps the rom setting when it names an existing file; otherwise the first existing archive
// named after the rom hint beside the executable, in the data folder, its "roms" folder, the
// home folder's "Downloads" and "roms", or the current folder becomes the setting.
void find_rom(HostState& hs);

// Leaves the running game, unloads, and loads the archive at path (null counts as empty).
// True when the adapter accepted it; otherwise rom_status says why. Settings are not saved.
bool load_game_rom(HostState& hs, const char* path);
