// The data folder: portable mode beside the executable, or the platform's preference folder
// named after the game's title, and the sub-folders created inside it at start-up.
#pragma once

#include <cstddef>

// The file-name-safe form of a title used for the preference folder: < > " / \ | ? * become
// '_', a colon becomes " -" (only "-" after a space), every other byte is kept; conversion stops
// once the name holds 125 bytes.
void app_folder_name(const char* title, char* out, size_t size);

// Portable mode: asked for (flag or "portable.txt" beside the executable), the executable's
// folder is known, and APPIMAGE is not set.
bool portable_mode(const char* exe_folder, bool portable_flag);

// Chooses the data folder (the executable's folder in portable mode, else SDL's preference
// folder for "Fernhollow" and the title's folder name, falling back to the executable's folder,
// and to the current folder when neither is known).
void choose_data_folder(const char* exe_folder, bool portable_flag, const char* title, char* out,
                        size_t size);

// Creates the data folder with its parents, then "states", "screenshots", "movies" and, when
// with_nvram, "nvram". Failures are silent: later writes report their own.
void create_data_folders(const char* data_folder, bool with_nvram);
