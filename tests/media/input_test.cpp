// The input word (pulses, suppression, the menu shortcut), binding tests with the dead zone,
// the stick-as-D-pad rule and player assignment, hotkey matching, binding texts and their
// stored form. Controllers are a fake source; the keyboard is a plain array.
#include "media/input.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "adapter/game_adapter.h"

namespace {

struct FakePad {
    bool buttons[32] = {};
    int axes[6] = {};
};

struct FakePads {
    std::vector<FakePad> pads;
};

ControllerSource fake_source(FakePads& f) {
    ControllerSource s;
    s.ctx = &f;
    s.count = [](void* ctx) { return static_cast<int>(static_cast<FakePads*>(ctx)->pads.size()); };
    s.button = [](void* ctx, int i, int b) {
        auto& pads = static_cast<FakePads*>(ctx)->pads;
        return b >= 0 && b < 32 && pads[i].buttons[b];
    };
    s.axis = [](void* ctx, int i, int a) {
        auto& pads = static_cast<FakePads*>(ctx)->pads;
        return a >= 0 && a < 6 ? pads[i].axes[a] : 0;
    };
    return s;
}

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        const GameAdapter& a = ashnwing_adapter();
        adapter_ = &a;
        input_init(in_, a.inputs, a.input_count);
        apply_default_settings(settings_, a);
        apply_default_bindings(settings_, a);
        in_.source = fake_source(pads_);
        std::memset(keys_, 0, sizeof keys_);
        frame(); // every input starts as held; one frame with all up clears that
    }
    int row(const char* id) const {
        for (int i = 0; i < adapter_->input_count; ++i)
            if (std::strcmp(adapter_->inputs[i].id, id) == 0)
                return i;
        ADD_FAILURE() << id;
        return 0;
    }
    uint32_t bit(const char* id) const { return adapter_->inputs[row(id)].bit; }
    uint32_t frame() { return build_input_word(in_, settings_, keys_); }

    const GameAdapter* adapter_ = nullptr;
    InputState in_;
    HostSettings settings_{};
    FakePads pads_;
    Uint8 keys_[512];
};

} // namespace

TEST_F(InputTest, HeldCoinGivesExactlyOnePulseOfFiveFrames) {
    const int coin = adapter_->inputs[row("coin1")].key;
    keys_[coin] = 1;
    std::vector<bool> seen;
    for (int f = 0; f < 60; ++f)
        seen.push_back((frame() & bit("coin1")) != 0);
    for (int f = 0; f < 60; ++f)
        EXPECT_EQ(seen[f], f < 5) << f;

    // Two quick presses give two pulses only with a release between them.
    keys_[coin] = 0;
    frame();
    keys_[coin] = 1;
    EXPECT_TRUE(frame() & bit("coin1"));
    keys_[coin] = 0;
    int bits = 1;
    for (int f = 0; f < 10; ++f)
        bits += (frame() & bit("coin1")) != 0;
    EXPECT_EQ(bits, 5);
}

TEST_F(InputTest, HeldInputsReportWhilePressed) {
    keys_[adapter_->inputs[row("p1_b1")].key] = 1;
    keys_[adapter_->inputs[row("p2_left")].key] = 1;
    EXPECT_EQ(frame(), bit("p1_b1") | bit("p2_left"));
    EXPECT_EQ(frame(), bit("p1_b1") | bit("p2_left"));
    keys_[adapter_->inputs[row("p1_b1")].key] = 0;
    keys_[adapter_->inputs[row("p1_b1")].alt_key] = 1;
    EXPECT_EQ(frame(), bit("p1_b1") | bit("p2_left"));
}

TEST_F(InputTest, SuppressedUntilEveryBindingIsReleased) {
    const int shot = adapter_->inputs[row("p1_b1")].key;
    keys_[shot] = 1;
    release_inputs_until_clear(in_);
    for (int f = 0; f < 5; ++f)
        EXPECT_EQ(frame(), 0u);
    // A button on the first pad keeps the suppression too.
    keys_[shot] = 0;
    pads_.pads.resize(1);
    pads_.pads[0].buttons[0] = true;
    EXPECT_EQ(frame(), 0u);
    pads_.pads[0].buttons[0] = false;
    EXPECT_EQ(frame(), 0u); // the frame that finds everything up is still silent
    EXPECT_FALSE(in_.suppress);
    keys_[shot] = 1;
    EXPECT_EQ(frame(), bit("p1_b1"));
}

TEST_F(InputTest, ReleaseEndsPulsesAndNeedsANewPress) {
    const int coin = adapter_->inputs[row("coin1")].key;
    keys_[coin] = 1;
    EXPECT_TRUE(frame() & bit("coin1"));
    release_inputs(in_);
    EXPECT_EQ(in_.input_word, 0u);
    EXPECT_EQ(frame(), 0u); // still held: no new press, and the pulse was cut
    keys_[coin] = 0;
    frame();
    keys_[coin] = 1;
    EXPECT_TRUE(frame() & bit("coin1"));
}

TEST_F(InputTest, PulseRunsOutWhileSuppressed) {
    const int coin = adapter_->inputs[row("coin1")].key;
    keys_[coin] = 1;
    EXPECT_TRUE(frame() & bit("coin1"));
    keys_[coin] = 0;
    // Holding the menu shortcut silences presses but lets a running pulse finish.
    pads_.pads.resize(1);
    pads_.pads[0].buttons[4] = true;
    pads_.pads[0].buttons[6] = true;
    int bits = 0;
    for (int f = 0; f < 8; ++f)
        bits += (frame() & bit("coin1")) != 0;
    EXPECT_EQ(bits, 4);
}

TEST_F(InputTest, MenuShortcuts) {
    pads_.pads.resize(2);
    const struct {
        int combo;
        std::vector<int> held;
        bool want;
    } cases[] = {
        {0, {4, 6}, true}, {0, {6}, false}, {1, {5}, true},    {1, {4, 6}, false},
        {2, {8}, true},    {3, {8}, false}, {3, {7, 8}, true},
    };
    for (const auto& c : cases) {
        for (auto& p : pads_.pads)
            std::memset(p.buttons, 0, sizeof p.buttons);
        for (int b : c.held)
            pads_.pads[1].buttons[b] = true;
        settings_.menu_combo = c.combo;
        EXPECT_EQ(menu_shortcut_held(in_, settings_), c.want) << c.combo;
    }
    // While the shortcut is held the game receives nothing, including the Start of Back + Start.
    settings_.menu_combo = 3;
    keys_[adapter_->inputs[row("p1_b1")].key] = 1;
    EXPECT_EQ(frame(), 0u);
}

TEST_F(InputTest, DeadZoneAndStickAsDpad) {
    pads_.pads.resize(1);
    EXPECT_EQ(deadzone_threshold(30), 9830);
    const Binding dpad_left{-1, -1, 13};
    const Binding stick_right{-1, -1, 101};
    const struct {
        int axis0;
        bool left, right;
    } cases[] = {
        {-9830, false, false}, {-9831, true, false},  {9830, false, false},
        {9831, false, true},   {-32768, true, false}, {0, false, false},
    };
    for (const auto& c : cases) {
        pads_.pads[0].axes[0] = c.axis0;
        EXPECT_EQ(binding_active(in_, settings_, dpad_left, 1, keys_), c.left) << c.axis0;
        EXPECT_EQ(binding_active(in_, settings_, stick_right, 1, keys_), c.right) << c.axis0;
        // Player 0 tests buttons as they are: the stick does not stand in for the D-pad.
        EXPECT_FALSE(binding_active(in_, settings_, dpad_left, 0, keys_));
    }
    pads_.pads[0].axes[0] = 0;
    pads_.pads[0].axes[1] = -20000;
    EXPECT_TRUE(binding_active(in_, settings_, Binding{-1, -1, 11}, 1, keys_));
    EXPECT_FALSE(binding_active(in_, settings_, Binding{-1, -1, 12}, 1, keys_));
    // Right trigger pulled (axis 5, positive) and a value that names no axis.
    pads_.pads[0].axes[5] = 30000;
    EXPECT_TRUE(binding_active(in_, settings_, Binding{-1, -1, 111}, 1, keys_));
    EXPECT_FALSE(binding_active(in_, settings_, Binding{-1, -1, 150}, 1, keys_));
}

TEST_F(InputTest, PlayerAssignment) {
    const Binding a_button{-1, -1, 0};
    pads_.pads.resize(1);
    pads_.pads[0].buttons[0] = true;
    // One pad: player 1 has it, player 2 (position 1, or automatic) has none.
    EXPECT_TRUE(binding_active(in_, settings_, a_button, 1, keys_));
    EXPECT_FALSE(binding_active(in_, settings_, a_button, 2, keys_));
    settings_.player_controller[1] = -1;
    EXPECT_FALSE(binding_active(in_, settings_, a_button, 2, keys_));
    pads_.pads.resize(2);
    pads_.pads[0].buttons[0] = false;
    pads_.pads[1].buttons[0] = true;
    EXPECT_TRUE(binding_active(in_, settings_, a_button, 2, keys_));
    EXPECT_FALSE(binding_active(in_, settings_, a_button, 1, keys_));
    // Player 0 reacts on every pad; other player numbers never.
    EXPECT_TRUE(binding_active(in_, settings_, a_button, 0, keys_));
    EXPECT_FALSE(binding_active(in_, settings_, a_button, 5, keys_));
    // Player 1 assigned to the second pad.
    settings_.player_controller[0] = 1;
    EXPECT_TRUE(binding_active(in_, settings_, a_button, 1, keys_));
    settings_.player_controller[0] = 7;
    EXPECT_FALSE(binding_active(in_, settings_, a_button, 1, keys_));

    // Coin 1 and Coin 2 share the Back button: each reacts only on its player's pad.
    settings_.player_controller[0] = 0;
    pads_.pads[1].buttons[0] = false;
    pads_.pads[1].buttons[4] = true;
    const uint32_t w = frame();
    EXPECT_EQ(w & (bit("coin1") | bit("coin2")), bit("coin2"));
}

TEST_F(InputTest, HotkeyMatching) {
    EXPECT_EQ(hotkey_for_key(settings_, 41), kHotkeyMenu);
    EXPECT_EQ(hotkey_for_key(settings_, 62), kHotkeyQuickSave);
    EXPECT_EQ(hotkey_for_key(settings_, 19), kHotkeyPause);
    EXPECT_EQ(hotkey_for_key(settings_, 72), kHotkeyPause);
    EXPECT_EQ(hotkey_for_key(settings_, 60), kHotkeyReset);
    EXPECT_EQ(hotkey_for_key(settings_, 42), kHotkeyNone); // Rewind acts only while held
    EXPECT_EQ(hotkey_for_key(settings_, 4), kHotkeyNone);
    // Escape opens the menu whatever the Quick Menu binding holds, even bound elsewhere.
    settings_.hotkeys[kHotkeyMenu] = Binding{58, -1, -1};
    settings_.hotkeys[kHotkeyScreenshot] = Binding{41, -1, -1};
    EXPECT_EQ(hotkey_for_key(settings_, 41), kHotkeyMenu);
    EXPECT_EQ(hotkey_for_key(settings_, 58), kHotkeyMenu);
    // The first hotkey in the order wins when two share a key; -1 matches nothing.
    settings_.hotkeys[kHotkeyToggleFps] = Binding{62, -1, 3};
    EXPECT_EQ(hotkey_for_key(settings_, 62), kHotkeyQuickSave);
    EXPECT_EQ(hotkey_for_key(settings_, -1), kHotkeyNone);
    EXPECT_EQ(hotkey_for_button(settings_, 3), kHotkeyToggleFps);
    EXPECT_EQ(hotkey_for_button(settings_, -1), kHotkeyNone);
    settings_.hotkeys[kHotkeyPause].controller = 101;
    EXPECT_EQ(hotkey_for_button(settings_, 101), kHotkeyNone);
}

TEST(InputText, BindingTexts) {
    const struct {
        int32_t value;
        const char* text;
    } cases[] = {
        {-1, "-"},       {0, "A"},         {4, "Back"},           {8, "R3"},
        {14, "D-Right"}, {20, "Touchpad"}, {21, "Button 21"},     {99, "Button 99"},
        {100, "leftx-"}, {101, "leftx+"},  {104, "rightx-"},      {111, "righttrigger+"},
        {140, "axis-"},  {112, "axis-"},   {2147483647, "axis+"},
    };
    for (const auto& c : cases) {
        char out[48];
        binding_text(c.value, out, sizeof out);
        EXPECT_STREQ(out, c.text) << c.value;
    }
    char out[48];
    key_text(-1, out, sizeof out);
    EXPECT_STREQ(out, "-");
    key_text(41, out, sizeof out);
    EXPECT_STREQ(out, "Escape");
    key_text(0, out, sizeof out);
    EXPECT_STREQ(out, "?");
    key_text(512, out, sizeof out);
    EXPECT_STREQ(out, "?");
    key_text(2147483647, out, sizeof out);
    EXPECT_STREQ(out, "?");
}

TEST(InputDefaults, RestoreDefaultsLeavesPlayersAlone) {
    const GameAdapter& a = ashnwing_adapter();
    HostSettings s{};
    apply_default_settings(s, a);
    apply_default_bindings(s, a);
    s.deadzone = 60;
    s.menu_combo = 2;
    s.player_controller[0] = 3;
    s.inputs[0] = Binding{1, 2, 3};
    s.hotkeys[kHotkeyPause] = Binding{-1, -1, -1};
    restore_default_controls(s, a);
    EXPECT_EQ(s.inputs[0].key, a.inputs[0].key);
    EXPECT_EQ(s.inputs[0].alt_key, a.inputs[0].alt_key);
    EXPECT_EQ(s.inputs[0].controller, a.inputs[0].button);
    EXPECT_EQ(s.hotkeys[kHotkeyPause].key, 72);
    EXPECT_EQ(s.hotkeys[kHotkeyPause].alt_key, 19);
    EXPECT_EQ(s.deadzone, 30);
    EXPECT_EQ(s.menu_combo, 0);
    EXPECT_EQ(s.player_controller[0], 3);
}
