// The host's media and loop state beside HostState: the picture, the audio output, the input
// state and the figures of the main loop's pacing. One record for the whole run, main thread.
#pragma once

#include <cstdint>

#include "host/frame_pacing.h"
#include "media/audio_out.h"
#include "media/display_settings.h"
#include "media/input.h"
#include "media/picture.h"

struct HostState;

struct HostMedia {
    Picture picture;
    AudioOut audio;
    InputState input;

    double frame_period_ms = 1000.0 / 60.0;
    double frame_accumulator = 0.0; // game time owed in exact pacing, ms
    uint64_t last_pass = 0;         // start of the previous pass's game step
    bool shortcut_held = false;     // the controller menu shortcut in the previous pass
    RateWindow rate;                // frames run and passes presented per second
};

HostMedia& host_media();

// The display and audio settings of the host as the media code takes them.
DisplaySettings display_settings_of(const HostState& hs);
AudioSettings audio_settings_of(const HostState& hs);

// Start-up: the picture texture, the frame buffers and the audio buffer; false (with "out of
// memory" logged) when any of them cannot be made.
bool media_create_picture(HostState& hs);
// Start-up: the controllers, then the audio device.
void media_open_devices(HostState& hs);
// Puts the native frame on the picture texture (tone table rebuilt when flagged).
void media_upload(HostState& hs);
// Asks the adapter for the frame and uploads it.
void media_fetch_and_upload(HostState& hs);
// Flips between borderless desktop fullscreen and the window at its scale (settings not saved).
void toggle_fullscreen(HostState& hs);
// Shut-down steps: the exit screenshot, the devices, the textures, the buffers.
void media_exit_screenshot(HostState& hs);
void media_close_devices(HostState& hs);
void media_destroy_textures(HostState& hs);
void media_free_buffers(HostState& hs);
