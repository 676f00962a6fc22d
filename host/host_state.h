// The host's state: its private copy of the game adapter descriptor, the command line, the
// settings and their store, the profile and features, the data folder, the game flags and the
// window. One record, owned by the program's entry and used on the main thread only.
#pragma once

#include <cstdint>

#include "adapter/game_adapter.h"
#include "host/options.h"
#include "host/profile.h"
#include "host/settings.h"
#include "host/settings_store.h"
#include "host/timing_log.h"
#include "platform/files.h"

struct SDL_Window;
struct SDL_Renderer;

struct HostState {
    GameAdapter adapter; // the private copy; the adapter's own record is never written
    LaunchOptions options;
    HostSettings settings;
    SettingsStore store;
    GameProfile profile;
    FeatureSet features;

    char exe_folder[kPathBytes]; // SDL_GetBasePath, ends with a separator; empty when unknown
    char data_folder[kPathBytes];
    char log_path[kPathBytes];
    char settings_path[kPathBytes];

    bool rom_loaded;
    char rom_status[kRomMessageSize]; // why no ROM is loaded; empty when one is
    bool game_running;
    bool paused;
    bool menu_open;
    bool quit_requested;
    uint64_t frame_counter;

    uint64_t perf_frequency; // SDL_GetPerformanceFrequency, read once at start-up
    bool tone_dirty;         // the picture's tone table needs rebuilding
    bool slots_dirty;        // the save-slot list needs rescanning

    // Figures of the main loop: the smoothed time of one emulated frame and the emulated frames
    // per second of the last measuring window, and the timing log's sums.
    double smoothed_frame_ms;
    double game_fps;
    TimingLog timing;

    // Audio counters reported in the exit line.
    int audio_underruns;
    int audio_drops;

    SDL_Window* window;
    SDL_Renderer* renderer;
};

// Clears every field and takes the private copy of the descriptor.
void host_state_init(HostState& hs, const GameAdapter& adapter);
