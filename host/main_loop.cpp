// The main loop: events and hotkeys, the game step with its two pacing modes, the frame-rate
// window, the presentation pass with the timing log, and the sleep; plus the operations that
// start, stop and advance the game.
#include "host/main_loop.h"

#include <SDL.h>

#include <cstring>

#include "host/frame_pacing.h"
#include "host/host_media.h"
#include "host/host_state.h"
#include "host/log.h"
#include "host/timing_log.h"
#include "media/present.h"
#include "persist/nvram_file.h"
#include "persist/screenshot.h"
#include "platform/text.h"

namespace {

// Each pass of run_main_loop drains the SDL events, steps the game, presents and then sleeps,
// keeping its pacing figures in the shared HostMedia record. game_step runs one frame per pass
// when the display sets the pace, and otherwise as many as the accumulated time calls for. Both
// ways go through run_one_frame, which gives the adapter its inputs, times it and queues its
// sound. Quitting only raises quit_requested, so the pass in progress still finishes. start_game
// must come before any frames, since it sets game_running and resets the counters.
constexpr int kSlotCount = 10;

uint64_t now_ticks() {
    return SDL_GetPerformanceCounter();
}

// Until the notification toast exists, a notification is its log line.
void notify(const char* text) {
    log_line("%s", text);
}

void take_shot(HostState& hs) {
    HostMedia& m = host_media();
    char folder[kPathBytes];
    path_join(folder, sizeof folder, hs.data_folder, "screenshots");
    char message[kPathBytes + 64];
    const ScreenshotOutcome outcome =
        take_screenshot(folder, m.picture.native, m.picture.width, m.picture.height,
                        hs.settings.rotation, hs.frame_counter, message, sizeof message);
    if (outcome != ScreenshotOutcome::no_memory)
        notify(message);
}

// The game stays "running" while paused; the main loop just skips its step. Inputs are released so
// that a key held at this moment does not stay down in the adapter, and queued sound is dropped.
void toggle_pause(HostState& hs) {
    hs.paused = !hs.paused;
    release_game_inputs(hs, false);
    clear_audio(host_media().audio);
}

void step_slot(HostState& hs, int delta) {
    int slot = hs.settings.slot + delta;
    // Slots run from 1 to 10 and wrap at both ends: 1 - 1 = 0 becomes 10, and 10 + 1 = 11 becomes
    // 1.
    if (slot < 1)
        slot = kSlotCount;
    if (slot > kSlotCount)
        slot = 1;
    hs.settings.slot = slot;
    char text[32];
    format_text(text, sizeof text, "Slot %d", slot);
    notify(text);
}

// The action of a hotkey press. Hotkeys whose targets are not part of this program yet (the
// menu, save states, restart) do nothing.
void run_hotkey(HostState& hs, Hotkey h) {
    switch (h) {
    case kHotkeySlotPrev: step_slot(hs, -1); break;
    case kHotkeySlotNext: step_slot(hs, 1); break;
    case kHotkeyScreenshot: take_shot(hs); break;
    case kHotkeyFullscreen:
        toggle_fullscreen(hs);
        // Saved after the toggle, so the file gets the new value. The other hotkeys here change
        // settings in memory only.
        save_settings(hs.settings, hs.store, hs.adapter, hs.settings_path);
        break;
    case kHotkeyPause: toggle_pause(hs); break;
    case kHotkeyToggleFps: hs.settings.gadgets[0].enabled = !hs.settings.gadgets[0].enabled; break;
    default: break;
    }
}

} // namespace

void main_loop_handle_event(HostState& hs, const SDL_Event& e) {
    HostMedia& m = host_media();
    switch (e.type) {
    case SDL_QUIT:
        // Stopping comes first so that the NVRAM is saved. It also clears game_running, so the
        // rest of this pass runs no further frame.
        if (hs.game_running)
            stop_game(hs, hs.settings.autosave_exit != 0);
        hs.quit_requested = true;
        return;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
        open_controllers(m.input);
        // A controller unplugged with a button down sends no release for it, so all inputs are let
        // go here.
        release_game_inputs(hs, false);
        notify(e.type == SDL_CONTROLLERDEVICEADDED ? "Controller connected"
                                                   : "Controller disconnected");
        return;
    case SDL_WINDOWEVENT:
        // Key releases go to another window once the focus is lost; without this a held direction
        // would stay held.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            release_game_inputs(hs, false);
        return;
    // SDL allocates the path of a dropped file and leaves freeing it to the receiver.
    case SDL_DROPFILE: SDL_free(e.drop.file); return;
    default: break;
    }
    if (!hs.menu_open) {
        // Key repeats are left out, or holding the pause key would switch pause on and off.
        if (e.type == SDL_KEYDOWN && !e.key.repeat)
            run_hotkey(hs, hotkey_for_key(hs.settings, e.key.keysym.scancode));
        else if (e.type == SDL_CONTROLLERBUTTONDOWN)
            run_hotkey(hs, hotkey_for_button(hs.settings, e.cbutton.button));
    }
    // Stands outside the menu check, so Alt+Enter also works while a menu is open.
    if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_RETURN &&
        (e.key.keysym.mod & KMOD_ALT))
        toggle_fullscreen(hs);
}

namespace {

bool display_sync_now(HostState& hs) {
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(hs.window);
    // SDL returns a negative index on failure; the first display is asked instead.
    if (display < 0)
        display = 0;
    const bool known = SDL_GetCurrentDisplayMode(display, &mode) == 0;
    // mode is filled in only when the query succeeded, so its refresh rate is read only then and 0
    // is passed otherwise.
    return display_sync_holds(hs.settings.pacing, hs.settings.vsync, known,
                              known ? mode.refresh_rate : 0);
}

bool run_frame_for_pacing(void* ctx) {
    HostState& hs = *static_cast<HostState*>(ctx);
    // The second test ends the run of owed frames as soon as the game is no longer running.
    return run_one_frame(hs) && hs.game_running;
}

void game_step(HostState& hs, double elapsed_ms) {
    HostMedia& m = host_media();
    // With display sync the elapsed time is not used and the accumulator is left as it is.
    if (display_sync_now(hs))
        run_one_frame(hs);
    else
        run_paced_frames(&m.frame_accumulator, elapsed_ms, m.frame_period_ms, run_frame_for_pacing,
                         &hs);
    // The frame just run may have stopped the game, in which case the picture keeps the last frame
    // that was fetched.
    if (hs.game_running)
        media_fetch_and_upload(hs);
}

void present(HostState& hs) {
    HostMedia& m = host_media();
    PresentView view;
    view.game_running = hs.game_running;
    view.menu_open = hs.menu_open;
    view.accent = menu_accent_colour(hs.settings.accent);
    const DisplaySettings ds = display_settings_of(hs);
    present_pass(m.picture, ds, view, PresentHooks{});
}

} // namespace

void release_game_inputs(HostState& hs, bool until_clear) {
    InputState& in = host_media().input;
    if (until_clear)
        release_inputs_until_clear(in);
    else
        release_inputs(in);
    // The adapter keeps the last word it was given, so it is told about the release at once
    // instead of at the next frame.
    if (hs.rom_loaded && hs.adapter.set_inputs)
        hs.adapter.set_inputs(0);
}

void start_game(HostState& hs) {
    HostMedia& m = host_media();
    // The DIP words go in before the reset, so that the game finds them when it starts up. Both
    // operations are optional in the adapter.
    if (hs.adapter.set_dips)
        hs.adapter.set_dips(hs.settings.dip_words);
    if (hs.adapter.reset)
        hs.adapter.reset();
    hs.game_running = true;
    hs.paused = false;
    hs.frame_counter = 0;
    // Silenced until all inputs are up, so that the press which started the game is not also seen
    // by it.
    release_game_inputs(hs, true);
    clear_audio(m.audio);
    // A new game owes no time from the one before it.
    m.frame_accumulator = 0.0;
}

void stop_game(HostState& hs, bool /*autosave*/) {
    HostMedia& m = host_media();
    save_nvram(hs.adapter, hs.data_folder, hs.rom_loaded);
    release_game_inputs(hs, false);
    hs.game_running = false;
    clear_audio(m.audio);
}

bool run_one_frame(HostState& hs) {
    HostMedia& m = host_media();
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    const uint32_t word = build_input_word(m.input, hs.settings, keys);
    if (hs.adapter.set_inputs)
        hs.adapter.set_inputs(word);

    char message[kStopMessageSize];
    std::memset(message, 0, sizeof message);
    int frames = 0;
    // Only the adapter's work is timed; building the input word and queueing the sound stay
    // outside the figure.
    const uint64_t start = now_ticks();
    const int stopped = hs.adapter.run_frame
                            ? hs.adapter.run_frame(m.audio.buffer, &frames, message, sizeof message)
                            : 0;
    const double ms = ticks_to_ms(now_ticks() - start, hs.perf_frequency);
    ++hs.frame_counter;
    ++m.rate.frames;
    // A running average in which the new frame counts for a twentieth: with 16 ms so far, a frame
    // of 20 ms gives 1.0 + 15.2 = 16.2 ms.
    hs.smoothed_frame_ms = 0.05 * ms + 0.95 * hs.smoothed_frame_ms;
    // Only the value 1 means a stop. The frame has been counted by then, but its sound is not
    // queued.
    if (stopped == 1) {
        hs.game_running = false;
        log_line("The game stopped: %s\n\nThe native translation does not interpret "
                 "instructions, so it stops instead of guessing. Your autosave and slots are "
                 "unaffected. The log has details:\n%s",
                 message, hs.log_path);
        return false;
    }
    // The audio buffer holds what the adapter may deliver; a larger count is not believed.
    const int capacity = m.audio.buffer_values / 2;
    // The buffer takes two values per audio frame: 1600 values hold 800 frames, so a reported 900
    // is cut to 800.
    if (frames > capacity)
        frames = capacity;
    const AudioSettings as = audio_settings_of(hs);
    push_audio(m.audio, as, m.audio.buffer, frames, hs.frame_counter);
    hs.audio_underruns = m.audio.underruns;
    hs.audio_drops = m.audio.drops;
    // At 60 frames a second this saves every two seconds, which limits what a crash can lose.
    if (hs.frame_counter % 120 == 0)
        save_nvram(hs.adapter, hs.data_folder, hs.rom_loaded);
    return true;
}

int run_main_loop(HostState& hs) {
    HostMedia& m = host_media();
    // A rate of 0 or less falls back to 60 Hz, which also avoids a division by zero. An fps of 50
    // gives a period of 20 ms.
    m.frame_period_ms = hs.adapter.fps > 0 ? 1000.0 / hs.adapter.fps : 1000.0 / 60.0;
    // Set just before the loop, or the first pass would count all the time since the counter's
    // origin as elapsed.
    m.last_pass = now_ticks();
    m.rate.start = m.last_pass;
    while (!hs.quit_requested) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            main_loop_handle_event(hs, e);

        const bool shortcut = menu_shortcut_held(m.input, hs.settings);
        m.shortcut_held = shortcut; // opens the menu on its rising edge once menus exist

        const uint64_t now = now_ticks();
        const double elapsed = ticks_to_ms(now - m.last_pass, hs.perf_frequency);
        // Updated in paused passes too, so resuming does not bring a burst of frames to catch up
        // on the pause.
        m.last_pass = now;
        if (hs.game_running && !hs.paused && !hs.menu_open)
            game_step(hs, elapsed);

        if (rate_window_update(m.rate, now_ticks(), hs.perf_frequency))
            hs.game_fps = m.rate.game_fps;

        const uint64_t present_start = now_ticks();
        // Presents in every pass, whether or not the game is running or paused.
        present(hs);
        ++m.rate.presented;
        timing_log_pass(hs.timing, present_start, now_ticks(), hs.perf_frequency,
                        hs.smoothed_frame_ms, hs.game_fps);

        const int sleep = pass_sleep_ms(hs.settings.vsync != 0, hs.menu_open, hs.game_running,
                                        m.frame_period_ms, m.frame_accumulator);
        if (sleep > 0)
            SDL_Delay(static_cast<Uint32>(sleep));

        const int limit = hs.options.frame_limit;
        // Compares with >= because one pass may run several owed frames and step over the exact
        // number. A limit of 0 or less means none.
        if (limit > 0 && hs.frame_counter >= static_cast<uint64_t>(limit))
            hs.quit_requested = true;
    }
    return 0;
}
