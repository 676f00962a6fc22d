// Input mapping: binding tests against the keyboard and the controllers, the input word with
// pulses and suppression, hotkey matching, the controller list and binding texts.
#include "media/input.h"

#include <cstdio>

namespace {

// Turns key and controller state into one word of game input bits per frame. build_input_word asks
// binding_active about each adapter row; that looks at the keys first, then at controllers through
// button_down and axis_value, which use the source's callbacks where set and SDL's open
// controllers otherwise. Pulse counters, last_pressed and suppress carry over between calls, so
// input_init comes first and build_input_word runs once per frame. Hotkeys take a separate path:
// single press events are matched against their bindings.
constexpr int kButtonBack = 4;
constexpr int kButtonGuide = 5;
constexpr int kButtonStart = 6;
constexpr int kButtonLeftStick = 7;
constexpr int kButtonRightStick = 8;
constexpr int kButtonDpadUp = 11;
constexpr int kButtonDpadDown = 12;
constexpr int kButtonDpadLeft = 13;
constexpr int kButtonDpadRight = 14;
constexpr int kScancodeEscape = 41;

// Indexed by button number; binding_text reads it for values 0 to 20, so its limit there must
// change together with the length of this table.
const char* const kButtonNames[21] = {
    "A",       "B",    "X",       "Y",       "Back",    "Guide",   "Start",
    "L3",      "R3",   "LB",      "RB",      "D-Up",    "D-Down",  "D-Left",
    "D-Right", "Misc", "Paddle1", "Paddle2", "Paddle3", "Paddle4", "Touchpad",
};

// The order in which a press is matched against the hotkeys; only the first match acts.
const Hotkey kPressOrder[] = {
    kHotkeyMenu,       kHotkeyQuickSave,  kHotkeyQuickLoad, kHotkeySlotPrev,  kHotkeySlotNext,
    kHotkeyScreenshot, kHotkeyFullscreen, kHotkeyPause,     kHotkeyToggleFps, kHotkeyReset};

// The three callbacks are tested one by one. A source that sets count needs button and axis too,
// because their fallbacks index the SDL list.
int controller_count(const InputState& in) {
    return in.source.count ? in.source.count(in.source.ctx) : in.controller_count;
}

// Button and axis numbers SDL does not know are never converted to its enumerations: a stored
// binding can hold any number up to 99, and such a conversion has no defined value.
bool button_down(const InputState& in, int index, int button) {
    if (in.source.button)
        return in.source.button(in.source.ctx, index, button);
    if (button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX)
        return false;
    return SDL_GameControllerGetButton(in.controllers[index],
                                       static_cast<SDL_GameControllerButton>(button)) != 0;
}

int axis_value(const InputState& in, int index, int axis) {
    if (in.source.axis)
        return in.source.axis(in.source.ctx, index, axis);
    if (axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX)
        return 0;
    return SDL_GameControllerGetAxis(in.controllers[index],
                                     static_cast<SDL_GameControllerAxis>(axis));
}

// Unbound keys are negative and fail the range test; 511 is the last entry of SDL's keyboard
// array. A null array reads as no key down.
bool key_down(const Uint8* keys, int32_t key) {
    return keys && key >= 0 && key <= 511 && keys[key];
}

bool axis_active(const InputState& in, int index, int32_t value, int t) {
    // Values from 100 hold an axis and a direction: 103 gives (103 - 100) / 2 = axis 1 and, being
    // odd, its positive side; 102 is the negative side of the same axis.
    const int reading = axis_value(in, index, (value - 100) / 2);
    return (value & 1) ? reading > t : reading < -t;
}

// The controller value on one controller, with the left stick standing in for the D-pad when
// stick_as_dpad is set.
bool controller_active(const InputState& in, int index, int32_t value, int t, bool stick_as_dpad) {
    if (value >= 100)
        return axis_active(in, index, value, t);
    if (value > 99)
        return false;
    // The real D-pad button is tried first, so the stick adds a second way to press it and does
    // not replace it.
    if (button_down(in, index, value))
        return true;
    if (!stick_as_dpad)
        return false;
    // Axis 0 is the left stick's horizontal and axis 1 its vertical, where SDL reports up as
    // negative.
    switch (value) {
    case kButtonDpadUp: return axis_value(in, index, 1) < -t;
    case kButtonDpadDown: return axis_value(in, index, 1) > t;
    case kButtonDpadLeft: return axis_value(in, index, 0) < -t;
    case kButtonDpadRight: return axis_value(in, index, 0) > t;
    default: return false;
    }
}

bool any_game_binding_active(const InputState& in, const HostSettings& settings,
                             const Uint8* keys) {
    for (int i = 0; i < in.row_count; ++i)
        if (binding_active(in, settings, settings.inputs[i], in.rows[i].player, keys))
            return true;
    return false;
}

void release_state(InputState& in) {
    for (int i = 0; i < kMaxGameInputs; ++i) {
        // Counting each input as held means a pulse key still down from before must be seen
        // released before it can start a new pulse.
        in.pulse[i] = 0;
        in.last_pressed[i] = true;
    }
    in.input_word = 0;
}

} // namespace

void input_init(InputState& in, const AdapterInput* rows, int row_count) {
    in.rows = rows;
    // The rows are kept by pointer and must outlive the state. The clamp keeps row indexes inside
    // the pulse and last_pressed arrays.
    in.row_count = row_count < 0 ? 0 : (row_count > kMaxGameInputs ? kMaxGameInputs : row_count);
    release_state(in);
    in.suppress = false;
}

void restore_default_controls(HostSettings& settings, const GameAdapter& adapter) {
    apply_default_bindings(settings, adapter);
    settings.deadzone = 30;
    settings.menu_combo = 0;
}

int deadzone_threshold(int deadzone) {
    // Multiplying first keeps the fraction until the end: 30 * 32767 / 100 = 9830. Readings must
    // pass the threshold, not just reach it, so at 100 the positive side can never be active.
    return deadzone * 32767 / 100;
}

bool binding_active(const InputState& in, const HostSettings& settings, const Binding& b,
                    int player, const Uint8* keys) {
    if (key_down(keys, b.key) || key_down(keys, b.alt_key))
        return true;
    if (b.controller < 0)
        return false;
    const int t = deadzone_threshold(settings.deadzone);
    const int count = controller_count(in);
    // Player 0 rows accept any controller, but without the stick standing in for the D-pad.
    if (player == 0) {
        for (int i = 0; i < count; ++i)
            if (controller_active(in, i, b.controller, t, false))
                return true;
        return false;
    }
    if (player < 1 || player > kMaxPlayers)
        return false;
    const int assigned = settings.player_controller[player - 1];
    // An assignment of -1 pairs players with controllers in list order, so player 2 reads index 1.
    // An index with no controller behind it makes the binding inactive.
    const int index = assigned == -1 ? player - 1 : assigned;
    if (index < 0 || index >= count)
        return false;
    return controller_active(in, index, b.controller, t, true);
}

// Both buttons of a combination must be down on the same controller. A menu_combo outside 0 to 3
// matches nothing.
bool menu_shortcut_held(const InputState& in, const HostSettings& settings) {
    const int count = controller_count(in);
    for (int i = 0; i < count; ++i) {
        switch (settings.menu_combo) {
        case 0:
            if (button_down(in, i, kButtonBack) && button_down(in, i, kButtonStart))
                return true;
            break;
        case 1:
            if (button_down(in, i, kButtonGuide))
                return true;
            break;
        case 2:
            if (button_down(in, i, kButtonRightStick))
                return true;
            break;
        case 3:
            if (button_down(in, i, kButtonLeftStick) && button_down(in, i, kButtonRightStick))
                return true;
            break;
        default: break;
        }
    }
    return false;
}

uint32_t build_input_word(InputState& in, const HostSettings& settings, const Uint8* keys) {
    const bool shortcut = menu_shortcut_held(in, settings);
    const bool silent = shortcut || in.suppress;
    uint32_t word = 0;
    for (int i = 0; i < in.row_count; ++i) {
        const AdapterInput& row = in.rows[i];
        bool pressed = binding_active(in, settings, settings.inputs[i], row.player, keys);
        // Silence blocks new presses, but a pulse already running still sends its remaining
        // frames. release_state is what cuts pulses short.
        if (silent) {
            pressed = false;
            if (row.pulse_frames > 0 && in.pulse[i] > 0) {
                word |= row.bit;
                --in.pulse[i];
            }
        } else if (row.pulse_frames <= 0) {
            if (pressed)
                word |= row.bit;
        } else if (pressed && !in.last_pressed[i]) {
            // This frame counts as the first of the pulse. With pulse_frames 3 the counter starts
            // at 2, and the bit is sent now and on the next two frames even if the key is let go.
            // Holding the key does not repeat it; a fresh press while it runs restarts the count.
            in.pulse[i] = row.pulse_frames - 1;
            word |= row.bit;
        } else if (in.pulse[i] > 0) {
            word |= row.bit;
            --in.pulse[i];
        }
        in.last_pressed[i] = pressed;
    }
    // Tested against the bindings themselves, since pressed was forced to false above. The frame
    // that finds them all released is still silent; input returns on the next one.
    if (in.suppress && !any_game_binding_active(in, settings, keys))
        in.suppress = false;
    in.input_word = word;
    return word;
}

void release_inputs(InputState& in) {
    release_state(in);
}

void release_inputs_until_clear(InputState& in) {
    release_state(in);
    in.suppress = true;
}

Hotkey hotkey_for_key(const HostSettings& settings, int scancode) {
    // Unbound hotkeys store a negative key, which a negative scancode could otherwise match.
    if (scancode < 0)
        return kHotkeyNone;
    for (Hotkey h : kPressOrder) {
        const Binding& b = settings.hotkeys[h];
        if (b.key == scancode || b.alt_key == scancode)
            return h;
        // The menu is first in kPressOrder, so Escape opens it even when another hotkey is bound
        // to Escape.
        if (h == kHotkeyMenu && scancode == kScancodeEscape)
            return h;
    }
    return kHotkeyNone;
}

Hotkey hotkey_for_button(const HostSettings& settings, int button) {
    // Values from 100 are axis directions, so a hotkey bound to a stick is not matched here.
    if (button < 0 || button > 99)
        return kHotkeyNone;
    for (Hotkey h : kPressOrder)
        if (settings.hotkeys[h].controller == button)
            return h;
    return kHotkeyNone;
}

void close_controllers(InputState& in) {
    for (int i = 0; i < in.controller_count; ++i)
        SDL_GameControllerClose(in.controllers[i]);
    for (auto& c : in.controllers)
        c = nullptr;
    in.controller_count = 0;
}

void open_controllers(InputState& in) {
    close_controllers(in);
    const int joysticks = SDL_NumJoysticks();
    // SDL's device index and the list index can differ because other joysticks are skipped: with a
    // plain joystick at 0 and a gamepad at 1, the gamepad becomes controllers[0]. Player
    // assignments refer to the list index.
    for (int i = 0; i < joysticks && in.controller_count < kMaxControllers; ++i) {
        if (!SDL_IsGameController(i))
            continue;
        SDL_GameController* c = SDL_GameControllerOpen(i);
        if (!c)
            continue;
        in.controllers[in.controller_count++] = c;
        const char* name = SDL_GameControllerName(c);
        media_log(in.log, "controller %d: %s", in.controller_count, name ? name : "");
    }
}

void binding_text(int32_t controller, char* out, size_t size) {
    if (controller < 0) {
        std::snprintf(out, size, "-");
    } else if (controller <= 20) {
        std::snprintf(out, size, "%s", kButtonNames[controller]);
    } else if (controller <= 99) {
        std::snprintf(out, size, "Button %d", controller);
    } else {
        // Undoes the packing read by axis_active: 103 is axis 1 with a plus sign, shown as
        // "lefty+".
        const int axis = (controller - 100) / 2;
        const char* name =
            axis < SDL_CONTROLLER_AXIS_MAX
                ? SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(axis))
                : nullptr;
        std::snprintf(out, size, "%s%s", name ? name : "axis", (controller & 1) ? "+" : "-");
    }
}

void key_text(int32_t key, char* out, size_t size) {
    if (key < 0) {
        std::snprintf(out, size, "-");
        return;
    }
    // A stored key beyond SDL's scancodes has no name (and no defined enumeration value).
    const char* name =
        key < SDL_NUM_SCANCODES ? SDL_GetScancodeName(static_cast<SDL_Scancode>(key)) : nullptr;
    // SDL returns an empty string for a scancode without a name, so that case needs the same "?"
    // as a null pointer.
    std::snprintf(out, size, "%s", name && name[0] ? name : "?");
}
