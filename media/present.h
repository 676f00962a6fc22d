// One presentation pass: the whole screen composed from the host's state, in a fixed order,
// ending in SDL_RenderPresent. The interface layers (gadgets, menus, banners and the toast)
// are drawn through hooks so that this pass does not depend on them.
#pragma once

#include <SDL.h>

#include "media/display_settings.h"
#include "media/picture.h"

// What the pass shows this time.
struct PresentView {
    bool game_running = false;
    bool menu_open = false;
    // The menu's top screen shows the game behind it (pause, state pickers, dialogs).
    bool menu_shows_game = false;
    SDL_Color accent{0x40, 0x9C, 0xFF, 255}; // the menu accent colour
};

// Interface layers; any of them may be absent.
struct PresentHooks {
    void* ctx = nullptr;
    // First thing in the pass, with the output size (the interface scale follows from it).
    void (*begin)(void* ctx, int out_w, int out_h) = nullptr;
    void (*gadgets)(void* ctx) = nullptr;
    // The menu: over the game (its side panel) or on its own (the full-screen backdrop).
    void (*menu)(void* ctx, bool over_game) = nullptr;
    // "PAUSED", "<< REWIND", the movie status and the toast, in that order.
    void (*overlays)(void* ctx) = nullptr;
};

// The menu accent colour for the accent setting (taken modulo 6): Azure, Amber, Crimson, Jade,
// Violet, Silver.
SDL_Color menu_accent_colour(int accent);

void present_pass(Picture& pic, const DisplaySettings& ds, const PresentView& view,
                  const PresentHooks& hooks);
