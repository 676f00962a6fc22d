// The settings table and the moves between the settings variables and the store: defaults,
// reading with clamping, and the save order.
#include "host/settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/log.h"
#include "platform/text.h"

namespace {

// Moves values between HostSettings, the adapter's defaults and the text store. A plain setting is
// reached through its byte offset in kDefs, so one loop per direction serves them all, while
// bindings, DIP words and gadgets have loops of their own. Defaults have to be applied before
// settings_from_store, which starts from a variable's present value when the store lacks it.
// Saving updates existing entries in place and appends new ones, so the order of the calls here
// sets the order in a fresh store.
constexpr SettingRange kFree = SettingRange::kNone;
constexpr SettingRange kClamp = SettingRange::kClamp;

// offset must name an int member, since int_field casts to int without a check. lo and hi have no
// effect unless a range is given.
constexpr SettingDef int_def(const char* section, const char* key, size_t offset, int def,
                             SettingRange range = SettingRange::kNone, int lo = 0, int hi = 0,
                             SettingDefault kind = SettingDefault::kValue) {
    return {section, key, SettingKind::kInt, offset, 0, kind, def, range, lo, hi};
}

constexpr SettingDef text_def(const char* section, const char* key, size_t offset, size_t size) {
    return {section,
            key,
            SettingKind::kText,
            offset,
            size,
            SettingDefault::kValue,
            0,
            SettingRange::kNone,
            0,
            0};
}

// A new plain setting needs a HostSettings member and a row here, and then takes part in defaults,
// loading and saving. The 0 given as default in the fullscreen and rotation rows is not used;
// apply_default_settings works those two out at run time.
const SettingDef kDefs[] = {
    text_def("paths", "rom", offsetof(HostSettings, rom), sizeof(HostSettings::rom)),
    text_def("paths", "browse_dir", offsetof(HostSettings, browse_dir),
             sizeof(HostSettings::browse_dir)),
    int_def("display", "fullscreen", offsetof(HostSettings, fullscreen), 0, kFree, 0, 0,
            SettingDefault::kSteamDeck),
    int_def("display", "window_scale", offsetof(HostSettings, window_scale), 3, kClamp, 1, 8),
    int_def("display", "scale_mode", offsetof(HostSettings, scale_mode), 0, kClamp, 0, 1),
    int_def("display", "aspect_mode", offsetof(HostSettings, aspect_mode), 0, kClamp, 0, 1),
    int_def("display", "filter", offsetof(HostSettings, filter), 0, kClamp, 0, 1),
    int_def("display", "vsync", offsetof(HostSettings, vsync), 1),
    int_def("display", "pacing", offsetof(HostSettings, pacing), 0),
    int_def("display", "scanlines", offsetof(HostSettings, scanlines), 0, kClamp, 0, 100),
    int_def("display", "mask", offsetof(HostSettings, mask), 0, kClamp, 0, 3),
    int_def("display", "mask_strength", offsetof(HostSettings, mask_strength), 30, kClamp, 0, 100),
    int_def("display", "brightness", offsetof(HostSettings, brightness), 100, kClamp, 50, 150),
    int_def("display", "gamma", offsetof(HostSettings, gamma), 100, kClamp, 50, 200),
    int_def("display", "border", offsetof(HostSettings, border), 1, kClamp, 0, 2),
    int_def("display", "rotation", offsetof(HostSettings, rotation), 0, kClamp, 0, 3,
            SettingDefault::kAdapterRotation),
    int_def("audio", "volume", offsetof(HostSettings, volume), 80, kClamp, 0, 100),
    int_def("audio", "mute", offsetof(HostSettings, mute), 0),
    int_def("audio", "latency_ms", offsetof(HostSettings, latency_ms), 64, kClamp, 16, 250),
    text_def("audio", "device", offsetof(HostSettings, device), sizeof(HostSettings::device)),
    int_def("ui", "accent", offsetof(HostSettings, accent), 0, kClamp, 0, 5),
    int_def("ui", "autosave_exit", offsetof(HostSettings, autosave_exit), 1),
    int_def("ui", "autosave_menu", offsetof(HostSettings, autosave_menu), 1),
    int_def("ui", "pause_on_focus_loss", offsetof(HostSettings, pause_on_focus_loss), 1),
    int_def("ui", "rewind", offsetof(HostSettings, rewind), 0),
    int_def("ui", "rewind_mb", offsetof(HostSettings, rewind_mb), 64, kClamp, 16, 512),
    int_def("ui", "slot", offsetof(HostSettings, slot), 1, SettingRange::kSlot, 1, 10),
    int_def("input", "deadzone", offsetof(HostSettings, deadzone), 30, kClamp, 5, 90),
    int_def("input", "menu_combo", offsetof(HostSettings, menu_combo), 0, kClamp, 0, 3),
    int_def("input", "p1_controller", offsetof(HostSettings, player_controller[0]), 0),
    int_def("input", "p2_controller", offsetof(HostSettings, player_controller[1]), 1),
    int_def("input", "p3_controller", offsetof(HostSettings, player_controller[2]), 2),
    int_def("input", "p4_controller", offsetof(HostSettings, player_controller[3]), 3),
};

const char* const kFixedGadgetIds[kFixedGadgets] = {"fps", "frame_time", "input_display"};
// Rows match kFixedGadgetIds by index, and the values follow GadgetConfig: 0, 3, 1, 0, 0 is
// disabled, position 3, size 1, no offset.
const GadgetConfig kFixedGadgetDefaults[kFixedGadgets] = {
    {0, 1, 1, 0, 0}, {0, 0, 1, 0, 0}, {0, 3, 1, 0, 0}};
const GadgetConfig kScoreGadgetDefault = {0, 0, 1, 0, 0};

int* int_field(HostSettings& s, const SettingDef& d) {
    return reinterpret_cast<int*>(reinterpret_cast<char*>(&s) + d.offset);
}
const int* int_field(const HostSettings& s, const SettingDef& d) {
    return reinterpret_cast<const int*>(reinterpret_cast<const char*>(&s) + d.offset);
}
char* text_field(HostSettings& s, const SettingDef& d) {
    return reinterpret_cast<char*>(&s) + d.offset;
}
const char* text_field(const HostSettings& s, const SettingDef& d) {
    return reinterpret_cast<const char*>(&s) + d.offset;
}

// With three fixed gadgets, index 3 is the adapter's first score reader. The index must stay below
// kFixedGadgets plus score_gadget_count.
const char* gadget_id(const GameAdapter& adapter, int index) {
    return index < kFixedGadgets ? kFixedGadgetIds[index]
                                 : adapter.scores[index - kFixedGadgets].id;
}

void read_binding(const SettingsStore& store, const char* section, const char* key, Binding& b) {
    const char* v = settings_get(store, section, key);
    // Parsed into a temporary so that a binding changes as a whole: 41,-1 gives two numbers of
    // three, and b keeps its earlier value.
    Binding read{};
    if (v && std::sscanf(v, "%d,%d,%d", &read.key, &read.alt_key, &read.controller) == 3)
        b = read;
}

void write_binding(SettingsStore& store, const char* section, const char* key, const Binding& b) {
    char text[48];
    format_text(text, sizeof text, "%d,%d,%d", b.key, b.alt_key, b.controller);
    settings_set(store, section, key, text);
}

} // namespace

// Rows must follow enum Hotkey, because s.hotkeys and this table share the index. The names are
// the saved keys, so after a rename the binding stored under the old name is no longer read;
// labels are not used for storage.
const HotkeyDef kHotkeyDefs[kHotkeyCount] = {
    {"menu", "Quick Menu", {41, -1, -1}},
    {"quick_save", "Quick Save", {62, -1, -1}},
    {"quick_load", "Quick Load", {66, -1, -1}},
    {"slot_prev", "Previous Slot", {63, -1, -1}},
    {"slot_next", "Next Slot", {64, -1, -1}},
    {"screenshot", "Screenshot", {69, -1, -1}},
    {"fullscreen", "Toggle Fullscreen", {68, -1, -1}},
    {"rewind", "Rewind (hold)", {42, -1, -1}},
    {"pause", "Pause", {72, 19, -1}},
    {"toggle_fps", "Toggle FPS", {67, -1, -1}},
    {"reset", "Reset Game", {60, -1, -1}},
};

const SettingDef* setting_defs(int* count) {
    *count = static_cast<int>(sizeof kDefs / sizeof kDefs[0]);
    return kDefs;
}

int game_input_count(const GameAdapter& adapter) {
    return adapter.input_count < kMaxGameInputs ? adapter.input_count : kMaxGameInputs;
}

// The cap of 8 plus the 3 fixed gadgets is exactly kMaxGadgets, so the gadget loops stay inside
// s.gadgets.
int score_gadget_count(const GameAdapter& adapter) {
    return adapter.score_count < kMaxScoreGadgets ? adapter.score_count : kMaxScoreGadgets;
}

void apply_default_settings(HostSettings& s, const GameAdapter& adapter) {
    for (const SettingDef& d : kDefs) {
        if (d.kind == SettingKind::kText) {
            text_field(s, d)[0] = '\0';
            continue;
        }
        int v = d.default_value;
        // Either environment variable being present is enough, whatever its text. The adapter's
        // rotation is reduced to 0-3, so 5 becomes 1.
        if (d.default_kind == SettingDefault::kSteamDeck)
            v = (std::getenv("SteamDeck") || std::getenv("STEAM_DECK")) ? 1 : 0;
        else if (d.default_kind == SettingDefault::kAdapterRotation)
            v = adapter.rotation & 3;
        *int_field(s, d) = v;
    }
    // The words start as all ones, so bits that no DIP row covers stay 1 after the rows are merged
    // in.
    for (uint16_t& w : s.dip_words)
        w = 0xFFFF;
    for (int i = 0; i < adapter.dip_count; ++i) {
        const AdapterDip& d = adapter.dips[i];
        if (d.word < 0 || d.word >= kMaxDipWords)
            continue;
        uint16_t& w = s.dip_words[d.word];
        // Replaces only the bits under the mask, so several rows can share a word: mask 0x0003
        // with default 0x0001 turns 0xFFFF into 0xFFFD. The default must already be in mask
        // position.
        w = static_cast<uint16_t>((d.mask & d.default_value) | (~d.mask & w));
    }
    for (int i = 0; i < kFixedGadgets; ++i)
        s.gadgets[i] = kFixedGadgetDefaults[i];
    for (int i = kFixedGadgets; i < kMaxGadgets; ++i)
        s.gadgets[i] = kScoreGadgetDefault;
}

void apply_default_bindings(HostSettings& s, const GameAdapter& adapter) {
    // Unbinds all slots first, so those past the adapter's inputs hold -1 instead of old values.
    for (int i = 0; i < kMaxGameInputs; ++i)
        s.inputs[i] = Binding{-1, -1, -1};
    for (int i = 0; i < game_input_count(adapter); ++i) {
        const AdapterInput& in = adapter.inputs[i];
        s.inputs[i] = Binding{in.key, in.alt_key, in.button};
    }
    for (int i = 0; i < kHotkeyCount; ++i)
        s.hotkeys[i] = kHotkeyDefs[i].defaults;
}

void settings_from_store(HostSettings& s, const SettingsStore& store, const GameAdapter& adapter) {
    for (const SettingDef& d : kDefs) {
        if (d.kind == SettingKind::kText) {
            // An empty stored text still counts as present and clears the field.
            if (const char* v = settings_get(store, d.section, d.key))
                copy_text(text_field(s, d), d.text_size, v);
            continue;
        }
        int* field = int_field(s, d);
        // The present value is the fallback for a missing, empty or non-numeric entry, and it goes
        // through the range step as well.
        int v = settings_get_int(store, d.section, d.key, *field);
        // Clamping takes the nearer limit, so window_scale 12 becomes 8, while slot 12 goes back
        // to 1, not 10. Settings without a range take any int.
        if (d.range == SettingRange::kClamp) {
            if (v < d.lo)
                v = d.lo;
            else if (v > d.hi)
                v = d.hi;
        } else if (d.range == SettingRange::kSlot && (v < d.lo || v > d.hi)) {
            v = 1;
        }
        *field = v;
    }
    // Bindings are looked up by the adapter's input id, not by row number, so reordering the rows
    // doesn't mix them up.
    for (int i = 0; i < game_input_count(adapter); ++i)
        read_binding(store, "input", adapter.inputs[i].id, s.inputs[i]);
    for (int i = 0; i < kHotkeyCount; ++i)
        read_binding(store, "hotkeys", kHotkeyDefs[i].name, s.hotkeys[i]);
    for (int i = 0; i < adapter.dip_words && i < kMaxDipWords; ++i) {
        char key[16];
        // Key numbers start at 1, so dsw1 is dip_words[0]. The store's integer reader accepts hex,
        // so 0xFFFD as saved by settings_to_store comes back unchanged; the cast keeps the low 16
        // bits.
        format_text(key, sizeof key, "dsw%d", i + 1);
        s.dip_words[i] =
            static_cast<uint16_t>(settings_get_int(store, "gameplay", key, s.dip_words[i]));
    }
    int gadgets = kFixedGadgets + score_gadget_count(adapter);
    for (int i = 0; i < gadgets; ++i) {
        const char* v = settings_get(store, "gadgets", gadget_id(adapter, i));
        if (!v)
            continue;
        int n[5];
        int got = std::sscanf(v, "%d,%d,%d,%d,%d", &n[0], &n[1], &n[2], &n[3], &n[4]);
        GadgetConfig& g = s.gadgets[i];
        int* fields[5] = {&g.enabled, &g.position, &g.size, &g.offset_x, &g.offset_y};
        // Unlike a binding, a short entry is used as far as it goes: 1,2 sets enabled and position
        // and leaves the rest. For an empty value sscanf returns EOF, which is negative, so
        // nothing is copied.
        for (int k = 0; k < got; ++k)
            *fields[k] = n[k];
    }
}

// Store entries that no setting here owns are not touched, so they survive a save.
void settings_to_store(const HostSettings& s, SettingsStore& store, const GameAdapter& adapter) {
    for (const SettingDef& d : kDefs) {
        if (d.kind == SettingKind::kText)
            settings_set(store, d.section, d.key, text_field(s, d));
        else
            settings_set_int(store, d.section, d.key, *int_field(s, d));
    }
    for (int i = 0; i < game_input_count(adapter); ++i)
        write_binding(store, "input", adapter.inputs[i].id, s.inputs[i]);
    for (int i = 0; i < kHotkeyCount; ++i)
        write_binding(store, "hotkeys", kHotkeyDefs[i].name, s.hotkeys[i]);
    for (int i = 0; i < adapter.dip_words && i < kMaxDipWords; ++i) {
        char key[16];
        char value[16];
        format_text(key, sizeof key, "dsw%d", i + 1);
        format_text(value, sizeof value, "0x%04X", s.dip_words[i]);
        settings_set(store, "gameplay", key, value);
    }
    int gadgets = kFixedGadgets + score_gadget_count(adapter);
    for (int i = 0; i < gadgets; ++i) {
        const GadgetConfig& g = s.gadgets[i];
        char value[80];
        // The order must match the fields array in settings_from_store; changing one alone would
        // shuffle saved placements.
        format_text(value, sizeof value, "%d,%d,%d,%d,%d", g.enabled, g.position, g.size,
                    g.offset_x, g.offset_y);
        settings_set(store, "gadgets", gadget_id(adapter, i), value);
    }
}

bool save_settings(const HostSettings& s, SettingsStore& store, const GameAdapter& adapter,
                   const char* path) {
    // The store is updated before the write, so it holds the new values even when the file can't
    // be written.
    settings_to_store(s, store, adapter);
    if (settings_write(store, path))
        return true;
    log_line("could not write settings to %s", path);
    return false;
}
