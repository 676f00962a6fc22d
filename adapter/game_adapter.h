// The game adapter descriptor: everything the host may know about the game, and the table of
// operations through which it drives the emulated board. This is the only header of the board
// side that host code includes. An operation slot holding nullptr is absent.
#pragma once

#include <cstddef>
#include <cstdint>

struct AdapterInput {
    const char* id;       // settings key of the binding ("input" section)
    const char* label;    // shown in the input menu
    int32_t player;       // 1 or 2: that player's controller; 0: not tied to a player
    uint32_t bit;         // bit set in the word passed to set_inputs
    int32_t key;          // default SDL scancode
    int32_t alt_key;      // second default SDL scancode, -1 for none
    int32_t button;       // default SDL game controller button, -1 for none
    int32_t pulse_frames; // 0: held; n > 0: a press sets the bit for exactly n frames
};

struct AdapterDipChoice {
    const char* label;
    int32_t value; // bits within the switch's mask
};

constexpr int kAdapterDipChoices = 20;

struct AdapterDip {
    const char* id;
    const char* label;
    int32_t word; // index of the DIP word
    uint16_t mask;
    uint16_t default_value;
    int32_t choice_count;
    AdapterDipChoice choices[kAdapterDipChoices];
};

struct AdapterScore {
    const char* id;
    const char* label;
    // Formats the score into buf (truncated to size). 1 = text written, 0 = no game loaded.
    int (*read)(char* buf, size_t size);
};

struct GameAdapter {
    const char* id;
    const char* title;
    const char* subtitle;
    const char* about;
    const char* rom_hint;
    int32_t width;
    int32_t height;
    double aspect;
    int32_t rotation;
    double fps;
    double audio_rate;
    int32_t audio_max_frames;
    int32_t dip_words;
    int32_t players;
    const AdapterInput* inputs;
    int32_t input_count;
    const AdapterDip* dips;
    int32_t dip_count;
    const AdapterScore* scores;
    int32_t score_count;

    int (*verify_rom)(const char* path, char* err, size_t err_size);
    int (*load_rom)(const char* path, char* err, size_t err_size);
    void (*unload)();
    void (*reset)();
    void (*set_dips)(const uint16_t* words);
    void (*set_inputs)(uint32_t input_word);
    int (*run_frame)(int16_t* audio, int* frames_out, char* err, size_t err_size);
    void (*get_frame_rgb555)(uint16_t* pixels);
    void (*get_frame_xrgb8888)(uint32_t* pixels);
    void* (*save_state)(size_t* size_out);
    int (*check_state)(const void* data, size_t size, char* err, size_t err_size);
    int (*load_state)(const void* data, size_t size, char* err, size_t err_size);
    uint32_t (*rom_fingerprint)();
    const char* version;
    size_t (*nvram_get)(void* buf, size_t capacity);
    int (*nvram_put)(const void* data, size_t size);
    int (*nvram_dirty)();
    const char* profile_id;
};

// Sizes of the text buffers that cross the boundary.
constexpr size_t kRomMessageSize = 512;
constexpr size_t kStopMessageSize = 300;
constexpr size_t kPathSize = 2048;

// The descriptor of this program's game. The host copies it once at start-up.
const GameAdapter& ashnwing_adapter();
