// The presentation pass: which layers appear in which state, in order.
#include "media/present.h"

#include <gtest/gtest.h>
#include <string>

#include "tests/media/sw_canvas.h"

namespace {

// Collects the hook calls as text in one string, so a single comparison checks which hooks ran, in
// what order and with which arguments.
struct Recorder {
    std::string calls;
};

// The lambdas capture nothing and reach the recorder through ctx, which is a plain pointer: rec
// has to outlive the returned hooks.
PresentHooks recording_hooks(Recorder& rec) {
    PresentHooks h;
    h.ctx = &rec;
    h.begin = [](void* c, int w, int hh) {
        static_cast<Recorder*>(c)->calls +=
            "begin(" + std::to_string(w) + "x" + std::to_string(hh) + ") ";
    };
    h.gadgets = [](void* c) { static_cast<Recorder*>(c)->calls += "gadgets "; };
    h.menu = [](void* c, bool over) {
        static_cast<Recorder*>(c)->calls += over ? "menu(over) " : "menu(alone) ";
    };
    h.overlays = [](void* c) { static_cast<Recorder*>(c)->calls += "overlays"; };
    return h;
}

} // namespace

TEST(Present, LayersPerState) {
    SwCanvas canvas(64, 48);
    Picture pic;
    ASSERT_TRUE(picture_create(pic, canvas.renderer, 4, 3, 4.0 / 3.0, 0));
    for (int i = 0; i < 12; ++i)
        pic.native[i] = 0xFFFFFF;
    DisplaySettings ds;
    ds.border = 0;
    upload_frame(pic, ds);

    // The recording hooks draw nothing, so the centre pixel comes from the pass itself: white is
    // the uploaded frame, black means no frame shows, and 0x5A5A64 is the frame darkened under the
    // menu.
    const struct {
        bool running, menu, shows_game;
        const char* calls;
        uint32_t centre; // the pixel at the middle of the output
    } cases[] = {
        {true, false, false, "begin(64x48) gadgets overlays", 0xFFFFFF},
        {true, true, true, "begin(64x48) menu(over) overlays", 0x5A5A64},
        {true, true, false, "begin(64x48) menu(alone) overlays", 0x000000},
        {false, true, false, "begin(64x48) menu(alone) overlays", 0x000000},
        {false, false, false, "begin(64x48) overlays", 0x000000},
    };
    for (const auto& c : cases) {
        // The recorder is new for each case but the canvas is shared, so a pass must also replace
        // the pixel left by the case before it.
        Recorder rec;
        PresentView view;
        view.game_running = c.running;
        view.menu_open = c.menu;
        view.menu_shows_game = c.shows_game;
        present_pass(pic, ds, view, recording_hooks(rec));
        EXPECT_EQ(rec.calls, c.calls);
        EXPECT_EQ(canvas.at(32, 24), c.centre) << c.calls;
    }
    picture_destroy_textures(pic);
    picture_free_buffers(pic);
}

TEST(Present, AccentColoursWrapAroundSix) {
    const SDL_Color azure = menu_accent_colour(0);
    EXPECT_EQ(azure.r, 0x40);
    EXPECT_EQ(azure.g, 0x9C);
    EXPECT_EQ(azure.b, 0xFF);
    const SDL_Color silver = menu_accent_colour(5);
    EXPECT_EQ(silver.r, 0xE6);
    // Index 7 wraps to 1. Index -1 must wrap to 5, where a bare C++ remainder would give -1.
    EXPECT_EQ(menu_accent_colour(7).r, menu_accent_colour(1).r);
    EXPECT_EQ(menu_accent_colour(-1).g, silver.g);
}
