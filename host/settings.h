// The host's settings: every variable of "settings.ini" declared once in a table (section, key,
// kind, default, range), plus the pattern-valued ones (bindings, DIP words, gadgets). The table
// drives the defaults, reading with clamping and the save order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "adapter/game_adapter.h"
#include "host/settings_store.h"
#include "platform/files.h"

// A game input's or hotkey's binding: key and alternate key (SDL scancodes, -1 none) and the
// controller value (-1 none, 0-99 a button, 100 and above an axis direction).
struct Binding {
    int32_t key;
    int32_t alt_key;
    int32_t controller;
};

constexpr int kMaxGameInputs = 40;
constexpr int kMaxDipWords = 4;
constexpr int kMaxScoreGadgets = 8;
constexpr int kFixedGadgets = 3; // fps, frame_time, input_display
constexpr int kMaxGadgets = kFixedGadgets + kMaxScoreGadgets;
constexpr size_t kDeviceNameBytes = 256;

enum Hotkey {
    kHotkeyMenu,
    kHotkeyQuickSave,
    kHotkeyQuickLoad,
    kHotkeySlotPrev,
    kHotkeySlotNext,
    kHotkeyScreenshot,
    kHotkeyFullscreen,
    kHotkeyRewind,
    kHotkeyPause,
    kHotkeyToggleFps,
    kHotkeyReset,
    kHotkeyCount
};

struct HotkeyDef {
    const char* name; // settings key in section "hotkeys"
    const char* label;
    Binding defaults;
};

// The hotkeys in their fixed order.
extern const HotkeyDef kHotkeyDefs[kHotkeyCount];

// One gadget's placement: enabled, position, size, horizontal and vertical offset.
struct GadgetConfig {
    int enabled;
    int position;
    int size;
    int offset_x;
    int offset_y;
};

struct HostSettings {
    // paths
    char rom[kPathBytes];
    char browse_dir[kPathBytes];
    // display
    int fullscreen;
    int window_scale;
    int scale_mode;
    int aspect_mode;
    int filter;
    int vsync;
    int pacing;
    int scanlines;
    int mask;
    int mask_strength;
    int brightness;
    int gamma;
    int border;
    int rotation;
    // audio
    int volume;
    int mute;
    int latency_ms;
    char device[kDeviceNameBytes];
    // ui
    int accent;
    int autosave_exit;
    int autosave_menu;
    int pause_on_focus_loss;
    int rewind;
    int rewind_mb;
    int slot;
    // input
    int deadzone;
    int menu_combo;
    int player_controller[4];
    Binding inputs[kMaxGameInputs]; // one per adapter input row, in row order
    Binding hotkeys[kHotkeyCount];
    // gameplay
    uint16_t dip_words[kMaxDipWords];
    // gadgets: fps, frame_time, input_display, then one per score reader
    GadgetConfig gadgets[kMaxGadgets];
};

enum class SettingKind { kInt, kText };
enum class SettingRange { kNone, kClamp, kSlot }; // kSlot: outside lo-hi becomes 1
enum class SettingDefault { kValue, kSteamDeck, kAdapterRotation };

struct SettingDef {
    const char* section;
    const char* key;
    SettingKind kind;
    size_t offset;    // of the variable within HostSettings
    size_t text_size; // kText only
    SettingDefault default_kind;
    int default_value;
    SettingRange range;
    int lo;
    int hi;
};

// The plain settings in save order; the pattern-valued ones follow them in the file.
const SettingDef* setting_defs(int* count);

// Every variable of the tables to its default: plain settings, DIP words from the adapter's
// rows and the gadget records. Bindings are left alone.
void apply_default_settings(HostSettings& s, const GameAdapter& adapter);
// Game-input bindings from the adapter's rows and the hotkeys from their table.
void apply_default_bindings(HostSettings& s, const GameAdapter& adapter);

// Takes every variable present in the store, then applies the ranges.
void settings_from_store(HostSettings& s, const SettingsStore& store, const GameAdapter& adapter);
// Copies every variable into the store in save order.
void settings_to_store(const HostSettings& s, SettingsStore& store, const GameAdapter& adapter);

// settings_to_store, then settings_write to path; logs "could not write settings to %s" on
// failure.
bool save_settings(const HostSettings& s, SettingsStore& store, const GameAdapter& adapter,
                   const char* path);

// Number of game inputs and score gadgets the host keeps for this adapter.
int game_input_count(const GameAdapter& adapter);
int score_gadget_count(const GameAdapter& adapter);
