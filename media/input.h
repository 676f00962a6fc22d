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
#include "host/settings.h"
#include "media/media_log.h"

constexpr int kMaxControllers = 8;
constexpr int kMaxPlayers = 4;
constexpr Hotkey kHotkeyNone = kHotkeyCount; // no hotkey matched

// Where controller state comes from.
struct ControllerSource {
    void* ctx = nullptr;
    int (*count)(void* ctx) = nullptr;
    bool (*button)(void* ctx, int index, int button) = nullptr;
    int (*axis)(void* ctx, int index, int axis) = nullptr;
};

// The per-frame state of the game inputs; their bindings live in the host's settings.
struct InputState {
    const AdapterInput* rows = nullptr;
    int row_count = 0;
    int pulse[kMaxGameInputs] = {};
    bool last_pressed[kMaxGameInputs] = {};
    uint32_t input_word = 0;
    bool suppress = false;
    SDL_GameController* controllers[kMaxControllers] = {};
    int controller_count = 0;
    ControllerSource source; // empty: the open SDL controllers above
    MediaLogFn log = nullptr;
};

// Takes the adapter's input rows (at most 40 are used); every input starts as held.
void input_init(InputState& in, const AdapterInput* rows, int row_count);
// Game-input bindings from the adapter's rows, hotkeys from their table, dead zone 30 and
// shortcut 0; the player assignments stay.
void restore_default_controls(HostSettings& settings, const GameAdapter& adapter);

// Stick threshold for a dead zone in percent.
int deadzone_threshold(int deadzone);

bool binding_active(const InputState& in, const HostSettings& settings, const Binding& b,
                    int player, const Uint8* keys);
bool menu_shortcut_held(const InputState& in, const HostSettings& settings);
// The word of active game inputs for one frame, with pulses and suppression applied.
uint32_t build_input_word(InputState& in, const HostSettings& settings, const Uint8* keys);

// Every pulse ends, every input counts as held (a key still down is no new press), word 0.
void release_inputs(InputState& in);
// The same, and every input stays silent until all game-input bindings are released.
void release_inputs_until_clear(InputState& in);

// The hotkey a key-down or controller button-down triggers, tested in the fixed order; Escape
// always gives the Quick Menu. kHotkeyNone when nothing matches. Rewind has no press action.
Hotkey hotkey_for_key(const HostSettings& settings, int scancode);
Hotkey hotkey_for_button(const HostSettings& settings, int button);

// Rebuilds the list of open controllers from SDL's joysticks, logging each one.
void open_controllers(InputState& in);
void close_controllers(InputState& in);

// Menu texts of a controller value and of a key.
void binding_text(int32_t controller, char* out, size_t size);
void key_text(int32_t key, char* out, size_t size);
