// Input mapping: bindings of the game inputs and hotkeys to keys, controller buttons and stick
// directions; the controller list and the players' controllers; the dead zone and the left
// stick standing in for the D-pad; pulse inputs; silence after a menu until every binding is
// released; and the per-frame input word. Controllers are read through a small source record,
// which is SDL's open controllers in the program and a fake in tests.
#pragma once

#include <SDL.h>
#include <cstddef>
#include <cstdint>

#include "adapter/game_adapter.h"
#include "media/media_log.h"

constexpr int kMaxControllers = 8;
constexpr int kMaxGameInputs = 40;
constexpr int kMaxPlayers = 4;

// key and alt_key: SDL scancodes 0-511 or -1. controller: -1 none, 0-99 a button, 100 and above
// an axis direction, 100 + 2 x axis + (1 for the positive direction).
struct Binding {
    int32_t key = -1;
    int32_t alt_key = -1;
    int32_t controller = -1;
};

enum Hotkey : int {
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
    kHotkeyCount,
    kHotkeyNone = -1,
};

struct HotkeyInfo {
    const char* name;  // settings key in section "hotkeys"
    const char* label; // shown in the menus
    int32_t key;       // default scancode
    int32_t alt_key;   // default alternate scancode
};
extern const HotkeyInfo kHotkeyTable[kHotkeyCount];

// The input settings of the settings file's "input" section other than the bindings.
struct InputSettings {
    int deadzone = 30;  // percent
    int menu_combo = 0; // 0 Back + Start, 1 Guide, 2 right stick click, 3 L3 + R3
    int player_controller[kMaxPlayers] = {0, 1, 2, 3}; // list position, -1 automatic
};

// Where controller state comes from.
struct ControllerSource {
    void* ctx = nullptr;
    int (*count)(void* ctx) = nullptr;
    bool (*button)(void* ctx, int index, int button) = nullptr;
    int (*axis)(void* ctx, int index, int axis) = nullptr;
};

struct InputState {
    const AdapterInput* rows = nullptr;
    int row_count = 0;
    Binding game[kMaxGameInputs];
    Binding hotkeys[kHotkeyCount];
    int pulse[kMaxGameInputs] = {};
    bool last_pressed[kMaxGameInputs] = {};
    uint32_t input_word = 0;
    bool suppress = false;
    SDL_GameController* controllers[kMaxControllers] = {};
    int controller_count = 0;
    ControllerSource source; // empty: the open SDL controllers above
    MediaLogFn log = nullptr;
};

// Takes the adapter's input rows (at most 40 are used) and sets every binding to its default.
void input_init(InputState& in, const AdapterInput* rows, int row_count);
// Game-input bindings from the rows, hotkeys from the table, dead zone 30 and shortcut 0; the
// player assignments stay.
void restore_default_controls(InputState& in, InputSettings& settings);

// Stick threshold for a dead zone in percent.
int deadzone_threshold(int deadzone);

bool binding_active(const InputState& in, const InputSettings& settings, const Binding& b,
                    int player, const Uint8* keys);
bool menu_shortcut_held(const InputState& in, const InputSettings& settings);
// The word of active game inputs for one frame, with pulses and suppression applied.
uint32_t build_input_word(InputState& in, const InputSettings& settings, const Uint8* keys);

// Every pulse ends, every input counts as held (a key still down is no new press), word 0.
void release_inputs(InputState& in);
// The same, and every input stays silent until all game-input bindings are released.
void release_inputs_until_clear(InputState& in);

// The hotkey a key-down or controller button-down triggers, tested in the fixed order; Escape
// always gives the Quick Menu. kHotkeyNone when nothing matches. Rewind has no press action.
Hotkey hotkey_for_key(const InputState& in, int scancode);
Hotkey hotkey_for_button(const InputState& in, int button);

// Rebuilds the list of open controllers from SDL's joysticks, logging each one.
void open_controllers(InputState& in);
void close_controllers(InputState& in);

// Menu texts of a controller value and of a key.
void binding_text(int32_t controller, char* out, size_t size);
void key_text(int32_t key, char* out, size_t size);

// A binding as stored in the settings file ("%d,%d,%d") and back. Parsing fails unless exactly
// three integers are read, leaving *b unchanged.
void format_binding(const Binding& b, char* out, size_t size);
bool parse_binding(const char* text, Binding* b);
