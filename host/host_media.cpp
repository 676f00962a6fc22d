// The host's media state and the glue between the host's settings and the media code: start-up
// and shut-down of the picture, audio and controllers, frame upload, fullscreen switching.
#include "host/host_media.h"

#include <SDL.h>

#include <cstdlib>

#include "host/host_state.h"
#include "host/log.h"
#include "media/window.h"
#include "persist/screenshot.h"

namespace {

// Reaches one shared media record through host_media() and copies the host's settings into the
// plain structs that the media calls take. media_create_picture has to run before
// media_open_devices, because it installs the log callbacks and prepares the input state that the
// device calls then work on. For each shown frame, media_fetch_and_upload lets the adapter fill
// the picture and then passes it to the texture with the current settings.
void log_media_line(const char* line) {
    log_line("%s", line);
}

} // namespace

// The record is built on the first call, with the defaults given in the header, and is returned by
// reference, so every caller works on the same state.
HostMedia& host_media() {
    static HostMedia media;
    return media;
}

// Builds a fresh copy on each call. A setting changed by a hotkey therefore takes effect at the
// next upload or present without further notice.
DisplaySettings display_settings_of(const HostState& hs) {
    const HostSettings& s = hs.settings;
    DisplaySettings d;
    d.fullscreen = s.fullscreen;
    d.window_scale = s.window_scale;
    d.scale_mode = s.scale_mode;
    d.aspect_mode = s.aspect_mode;
    d.filter = s.filter;
    d.vsync = s.vsync;
    d.pacing = s.pacing;
    d.scanlines = s.scanlines;
    d.mask = s.mask;
    d.mask_strength = s.mask_strength;
    d.brightness = s.brightness;
    d.gamma = s.gamma;
    d.border = s.border;
    d.rotation = s.rotation;
    return d;
}

AudioSettings audio_settings_of(const HostState& hs) {
    AudioSettings a;
    a.volume = hs.settings.volume;
    a.mute = hs.settings.mute;
    a.latency_ms = hs.settings.latency_ms;
    a.device = hs.settings.device;
    return a;
}

bool media_create_picture(HostState& hs) {
    HostMedia& m = host_media();
    const GameAdapter& a = hs.adapter;
    m.audio.log = log_media_line;
    m.input.log = log_media_line;
    // The || stops at the first failure, so no audio buffer is tried when the picture cannot be
    // made. Nothing is released here on failure, and input_init is not reached.
    if (!picture_create(m.picture, hs.renderer, a.width, a.height, a.aspect, hs.settings.filter) ||
        !audio_alloc_buffer(m.audio, a.audio_max_frames)) {
        log_line("out of memory");
        return false;
    }
    input_init(m.input, a.inputs, a.input_count);
    return true;
}

void media_open_devices(HostState& hs) {
    HostMedia& m = host_media();
    open_controllers(m.input);
    open_audio(m.audio, audio_settings_of(hs), hs.adapter.audio_rate);
}

void media_upload(HostState& hs) {
    HostMedia& m = host_media();
    // Hands the flag over from the host to the picture and clears the host's copy, so one change
    // is passed on once.
    if (hs.tone_dirty) {
        m.picture.tone_dirty = true;
        hs.tone_dirty = false;
    }
    upload_frame(m.picture, display_settings_of(hs));
}

void media_fetch_and_upload(HostState& hs) {
    fetch_frame(host_media().picture, hs.adapter);
    media_upload(hs);
}

void toggle_fullscreen(HostState& hs) {
    HostSettings& s = hs.settings;
    // The setting is flipped first because the calls below read the new value. Saving is left to
    // the caller, as run_hotkey does.
    s.fullscreen = !s.fullscreen;
    SDL_SetWindowFullscreen(hs.window, s.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Only the way back to a window needs a size. It is worked out again from the scale, aspect
    // and rotation, which may have changed during fullscreen.
    if (!s.fullscreen) {
        const WindowSize size =
            window_size_for_scale(s.window_scale, hs.adapter.height, hs.adapter.aspect, s.rotation);
        SDL_SetWindowSize(hs.window, size.width, size.height);
    }
}

void media_exit_screenshot(HostState& hs) {
    if (!hs.options.screenshot_path[0])
        return;
    const Picture& p = host_media().picture;
    if (p.native)
        write_exit_screenshot(hs.options.screenshot_path, p.native, p.width, p.height);
}

void media_close_devices(HostState& /*hs*/) {
    HostMedia& m = host_media();
    close_audio(m.audio);
    close_controllers(m.input);
}

void media_destroy_textures(HostState& /*hs*/) {
    picture_destroy_textures(host_media().picture);
}

void media_free_buffers(HostState& /*hs*/) {
    HostMedia& m = host_media();
    picture_free_buffers(m.picture);
    audio_free_buffer(m.audio);
}
