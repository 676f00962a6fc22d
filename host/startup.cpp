// Start-up in its fixed order (command line, SDL, data folder and log, profile, settings,
// window, ROM) and the shut-down that mirrors it.
#include "host/startup.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/data_folder.h"
#include "host/game_rom.h"
#include "host/host_media.h"
#include "host/host_state.h"
#include "host/log.h"
#include "host/main_loop.h"
#include "media/window.h"
#include "persist/nvram_file.h"
#include "platform/text.h"

namespace {

void print_usage(const char* program, const char* rom_hint) {
    char text[4096];
    int n = format_usage(text, sizeof text, program, rom_hint);
    // The result of format_usage is taken as the full text's length without its terminator, so
    // 4095 is the longest text the stack buffer holds; 4096 goes to the heap.
    if (n >= 0 && static_cast<size_t>(n) < sizeof text) {
        std::fputs(text, stdout);
        return;
    }
    // A very long program path: build the text on the heap instead.
    size_t size = static_cast<size_t>(n) + 1;
    char* big = static_cast<char*>(std::malloc(size));
    if (!big)
        return;
    format_usage(big, size, program, rom_hint);
    std::fputs(big, stdout);
    std::free(big);
}

// Must run before SDL_Init, because SDL reads some hints only while its subsystems start.
void set_hints(const GameAdapter& adapter) {
    SDL_SetHint("SDL_VIDEO_ALLOW_SCREENSAVER", "0");
    // With labels off, SDL reports face buttons by position: the bottom one is A whatever the pad
    // prints on it.
    SDL_SetHint("SDL_GAMECONTROLLER_USE_BUTTON_LABELS", "0");
    SDL_SetHint("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "0");
    SDL_SetHint("SDL_APP_NAME", adapter.title);
}

// Each step feeds the next: the program's own folder is an input to the choice of data folder, and
// that folder must exist before the log can be opened in it.
void open_data_folder(HostState& hs) {
    char* base = SDL_GetBasePath();
    if (base) {
        copy_text(hs.exe_folder, sizeof hs.exe_folder, base);
        // SDL allocated this string for the caller, so it is released with SDL_free once copied.
        SDL_free(base);
    }
    choose_data_folder(hs.exe_folder, hs.options.portable, hs.adapter.title, hs.data_folder,
                       sizeof hs.data_folder);
    create_data_folders(hs.data_folder, hs.adapter.nvram_get != nullptr);
    path_join(hs.log_path, sizeof hs.log_path, hs.data_folder, "frontend.log");
    log_open(hs.log_path);
    log_line("%s starting; data folder %s", hs.adapter.title, hs.data_folder);
}

// Layers the settings from weakest to strongest: defaults, file, profile features, command line. A
// later layer overwrites an earlier one, and when the file cannot be read the defaults simply
// stand.
void load_settings(HostState& hs) {
    HostSettings& s = hs.settings;
    apply_default_settings(s, hs.adapter);
    apply_default_bindings(s, hs.adapter);
    path_join(hs.settings_path, sizeof hs.settings_path, hs.data_folder, "settings.ini");
    if (settings_load(hs.store, hs.settings_path))
        settings_from_store(s, hs.store, hs.adapter);
    // Comes after the file is read, so a stored rewind value cannot switch the feature back on.
    if (!hs.features.on[kFeatureRewind])
        s.rewind = 0;
    apply_command_line_overrides(s, hs.options);
}

void save_host_settings(HostState& hs) {
    save_settings(hs.settings, hs.store, hs.adapter, hs.settings_path);
}

// Everything after the main loop, in order.
void shut_down(HostState& hs) {
    // Runs first, while the game, the textures and the window still exist.
    media_exit_screenshot(hs);
    log_line("exit: %llu frames, %d audio underruns, %d drops",
             static_cast<unsigned long long>(hs.frame_counter), hs.audio_underruns, hs.audio_drops);
    save_host_settings(hs);
    // Has to precede the adapter's unload, since it works through the adapter of the loaded game.
    save_nvram(hs.adapter, hs.data_folder, hs.rom_loaded);
    media_close_devices(hs);
    if (hs.adapter.unload)
        hs.adapter.unload();
    // SDL textures belong to a renderer, so they go before the window teardown.
    media_destroy_textures(hs);
    destroy_main_window(hs);
    media_free_buffers(hs);
    settings_free(hs.store);
    // Closed this late so that the steps above can still log.
    log_close();
    SDL_Quit();
}

// A failure during set-up: SDL goes down and the program ends with status 1.
int fail_start(HostState& hs) {
    // Saves nothing and closes no devices, unlike shut_down: host_main calls this only before
    // media_open_devices and before a ROM is loaded.
    media_destroy_textures(hs);
    destroy_main_window(hs);
    media_free_buffers(hs);
    settings_free(hs.store);
    log_close();
    SDL_Quit();
    return 1;
}

} // namespace

void apply_command_line_overrides(HostSettings& s, const LaunchOptions& o) {
    // A negative value means the option was not given. The mask keeps quarter turns in 0-3, so 5
    // becomes 1.
    if (o.rotate >= 0)
        s.rotation = o.rotate & 3;
    // Checked whether or not an option was given, so it also corrects an out-of-range slot read
    // from the file.
    if (s.slot < 1 || s.slot > 10)
        s.slot = 1;
    if (o.fullscreen == 0 || o.fullscreen == 1)
        s.fullscreen = o.fullscreen;
    if (o.scale > 0)
        s.window_scale = o.scale; // not limited to 8 for this run
}

int host_main(int argc, char** argv) {
    // The state is large and lives for the whole run.
    static HostState hs;
    host_state_init(hs, ashnwing_adapter());

    if (parse_launch_options(argc, argv, &hs.options) == ParseResult::kShowUsage) {
        print_usage(argc > 0 ? argv[0] : "ashnwing", hs.adapter.rom_hint);
        return 0;
    }

    set_hints(hs.adapter);
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }

    open_data_folder(hs);
    // Comes before load_settings, which reads hs.features to decide whether rewind may stay on.
    apply_profile(hs.options.profile_path, hs.data_folder, hs.exe_folder, hs.adapter, hs.profile,
                  hs.features);
    load_settings(hs);

    hs.perf_frequency = SDL_GetPerformanceFrequency();
    hs.tone_dirty = true;

    if (!create_main_window(hs) || !create_main_renderer(hs))
        return fail_start(hs);
    if (!media_create_picture(hs))
        return fail_start(hs);
    media_open_devices(hs);

    // Placed after load_settings so that the command line's path replaces the stored one, and
    // before find_rom so that the search sees it.
    if (hs.options.rom_path)
        copy_text(hs.settings.rom, sizeof hs.settings.rom, hs.options.rom_path);
    find_rom(hs);
    if (hs.settings.rom[0]) {
        if (load_game_rom(hs, hs.settings.rom))
            save_host_settings(hs); // remember a path from the command line or the search
    } else {
        format_text(hs.rom_status, sizeof hs.rom_status,
                    "No ROM selected. Choose ROM Selection and pick %s.", hs.adapter.rom_hint);
    }
    media_upload(hs); // the still empty frame

    // Skips the menu only when a ROM did load, and does not start a game that is already running.
    if (hs.options.no_menu && hs.rom_loaded && !hs.game_running)
        start_game(hs);

    run_main_loop(hs);
    shut_down(hs);
    return 0;
}
