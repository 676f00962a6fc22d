// Audio output through SDL's queue: the main thread scales, converts and queues; SDL's audio
// thread plays what is queued. Nothing here allocates per frame.
#include "media/audio_out.h"

#include <cstdlib>

namespace {

constexpr int kDeviceRate = 48000;

// A null name selects the system default. The device may change the rate and channel count, which
// the stream then converts to, but not the sample format.
SDL_AudioDeviceID open_device(const char* name, const SDL_AudioSpec& desired,
                              SDL_AudioSpec& obtained) {
    return SDL_OpenAudioDevice(name, 0, &desired, &obtained,
                               SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
}

// Zeroing both fields makes a second call harmless and lets push_audio see that audio is off.
void release(AudioOut& audio) {
    if (audio.device)
        SDL_CloseAudioDevice(audio.device);
    if (audio.stream)
        SDL_FreeAudioStream(audio.stream);
    audio.device = 0;
    audio.stream = nullptr;
}

} // namespace

int audio_buffer_frames(int latency_ms) {
    if (latency_ms < 24)
        return 256;
    // Finds the smallest buffer of 2 * s frames that lasts at least a quarter of the latency. For
    // 64 ms the goal is 16: s = 256 gives 10, s = 512 gives 21, so 1024 frames are returned.
    for (int s = 256; s <= 2048; s *= 2)
        if (s * 2000 / kDeviceRate >= latency_ms / 4)
            return 2 * s;
    return 4096;
}

int audio_gain(int volume, int mute) {
    // Volume 80 gives 204; 100 gives 256, which audio_scale passes through unchanged.
    return mute ? 0 : volume * 256 / 100;
}

void audio_scale(const int16_t* in, int16_t* out, int frames, int gain) {
    // Frames are stereo pairs, hence 2 * frames values. With gain 204, a sample of 1000 becomes
    // 204000 >> 8 = 796. Gains up to 256 keep the result within 16 bits.
    for (int i = 0; i < 2 * frames; ++i)
        out[i] = static_cast<int16_t>((gain * int32_t{in[i]}) >> 8);
}

bool audio_alloc_buffer(AudioOut& audio, int audio_max_frames) {
    audio.buffer_values = 2 * audio_max_frames + 16;
    audio.buffer = static_cast<int16_t*>(std::calloc(size_t(audio.buffer_values), 2));
    return audio.buffer != nullptr;
}

// The new device and stream stay in locals until both exist, so a failure on the way leaves the
// two fields empty together.
void open_audio(AudioOut& audio, const AudioSettings& settings, double audio_rate) {
    release(audio);
    SDL_AudioSpec desired{};
    desired.freq = kDeviceRate;
    desired.format = AUDIO_S16LSB;
    desired.channels = 2;
    desired.samples = static_cast<Uint16>(audio_buffer_frames(settings.latency_ms));
    SDL_AudioSpec obtained{};
    SDL_AudioDeviceID dev = 0;
    if (settings.device && settings.device[0] != '\0') {
        dev = open_device(settings.device, desired, obtained);
        if (!dev)
            media_log(audio.log, "audio device '%s' unavailable (%s); using default",
                      settings.device, SDL_GetError());
    }
    if (!dev)
        dev = open_device(nullptr, desired, obtained);
    if (!dev) {
        media_log(audio.log, "audio disabled: %s", SDL_GetError());
        return;
    }
    // Rounded to the nearest whole rate, as the stream takes an integer.
    const int native_rate = static_cast<int>(audio_rate + 0.5);
    SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16LSB, 2, native_rate, obtained.format,
                                                 obtained.channels, obtained.freq);
    if (!stream) {
        // Without a converter nothing can be queued: run silent rather than play noise.
        media_log(audio.log, "audio disabled: %s", SDL_GetError());
        SDL_CloseAudioDevice(dev);
        return;
    }
    audio.device = dev;
    audio.obtained = obtained;
    audio.stream = stream;
    media_log(audio.log, "audio: %d Hz, %d ch, buffer %d samples, target latency %d ms",
              obtained.freq, obtained.channels, obtained.samples, settings.latency_ms);
    // SDL opens devices paused, so playback must be started explicitly.
    SDL_PauseAudioDevice(dev, 0);
}

void push_audio(AudioOut& audio, const AudioSettings& settings, const int16_t* samples, int frames,
                uint64_t frame_counter) {
    if (!audio.device || !audio.stream || frames <= 0 || !samples)
        return;
    // A frame longer than the scratch buffer is cut to 4096 sample frames.
    const int n = frames < kAudioScratchFrames ? frames : kAudioScratchFrames;
    audio_scale(samples, audio.scratch, n, audio_gain(settings.volume, settings.mute));
    SDL_AudioStreamPut(audio.stream, audio.scratch, n * 4);

    const long long bytes_per_second = static_cast<long long>(audio.obtained.channels) *
                                       audio.obtained.freq *
                                       (SDL_AUDIO_BITSIZE(audio.obtained.format) / 8);
    // At 48000 Hz, 16-bit stereo is 192000 bytes per second; a 64 ms target then allows 192 * 84 *
    // 2 = 32256 queued bytes, or 168 ms.
    const long long limit = (bytes_per_second / 1000) * (settings.latency_ms + 20) * 2;
    // Empties the stream in blocks of up to 16384 bytes; 0 means nothing is left and a negative
    // value is an error, and both end the loop.
    for (;;) {
        const int got = SDL_AudioStreamGet(audio.stream, audio.drain, kAudioDrainBytes);
        if (got <= 0)
            break;
        const Uint32 queued = SDL_GetQueuedAudioSize(audio.device);
        // The first 120 frames are not counted, as the queue is naturally empty while the game
        // starts.
        if (queued == 0 && frame_counter > 120)
            ++audio.underruns;
        // The block has already left the stream, so skipping it discards it and brings the delay
        // back down. Under 1000 bytes per second the limit would round to 0, so nothing is dropped
        // then.
        if (bytes_per_second >= 1000 && queued > limit) {
            ++audio.drops;
            continue;
        }
        SDL_QueueAudio(audio.device, audio.drain, static_cast<Uint32>(got));
    }
}

// Both places are cleared, or old sound left in the stream would be queued with the next frame.
void clear_audio(AudioOut& audio) {
    if (audio.device)
        SDL_ClearQueuedAudio(audio.device);
    if (audio.stream)
        SDL_AudioStreamClear(audio.stream);
}

void pause_audio(AudioOut& audio, bool paused) {
    if (audio.device)
        SDL_PauseAudioDevice(audio.device, paused ? 1 : 0);
}

void close_audio(AudioOut& audio) {
    release(audio);
}

// Separate from close_audio so that reopening the device keeps the buffer.
void audio_free_buffer(AudioOut& audio) {
    std::free(audio.buffer);
    audio.buffer = nullptr;
    audio.buffer_values = 0;
}
