// Audio output: the device opened in queue mode with a buffer size from the latency target,
// an audio stream converting the game's native rate to the device's, and push_audio, which
// scales each frame's samples by the volume and queues them within the latency limit, counting
// underruns and dropped blocks.
#pragma once

#include <SDL.h>
#include <cstdint>

#include "media/media_log.h"

struct AudioSettings {
    int volume = 80;         // percent
    int mute = 0;            // silence
    int latency_ms = 64;     // latency target, 16-250
    const char* device = ""; // output device name; empty is the system default
};

constexpr int kAudioScratchFrames = 4096;
constexpr int kAudioDrainBytes = 16384;

struct AudioOut {
    SDL_AudioDeviceID device = 0; // 0: no device, the game runs silent
    SDL_AudioSpec obtained{};
    SDL_AudioStream* stream = nullptr;
    int16_t* buffer = nullptr; // filled by run_frame: 2 x audio_max_frames + 16 values
    int buffer_values = 0;
    int16_t scratch[2 * kAudioScratchFrames] = {};
    uint8_t drain[kAudioDrainBytes] = {};
    // Counted from program start, never reset.
    int underruns = 0;
    int drops = 0;
    MediaLogFn log = nullptr;
};

// The device buffer size in sample frames for a latency target.
int audio_buffer_frames(int latency_ms);
// The gain applied to samples: 0 when muted, else volume x 256 / 100.
int audio_gain(int volume, int mute);
// Scales 2 x frames samples by gain / 256 (arithmetic shift) into out.
void audio_scale(const int16_t* in, int16_t* out, int frames, int gain);

// Allocates the buffer run_frame fills. False when memory runs out.
bool audio_alloc_buffer(AudioOut& audio, int audio_max_frames);
// (Re)opens the device and the stream, falling back to the default device when the named one
// fails; leaves audio disabled when no device opens. The device starts unpaused.
void open_audio(AudioOut& audio, const AudioSettings& settings, double audio_rate);
// Queues one frame's sound. frame_counter is the frames since the game started.
void push_audio(AudioOut& audio, const AudioSettings& settings, const int16_t* samples, int frames,
                uint64_t frame_counter);
// Drops every queued sample and everything waiting in the stream.
void clear_audio(AudioOut& audio);
void pause_audio(AudioOut& audio, bool paused);
// Closes the device and frees the stream.
void close_audio(AudioOut& audio);
// Frees the buffer run_frame fills.
void audio_free_buffer(AudioOut& audio);
