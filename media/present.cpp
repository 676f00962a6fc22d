// The presentation pass: clear, background and picture when the game is shown, then the
// interface layers, then present.
#include "media/present.h"

// Composes one screen from back to front and presents it. present_pass clears the output, draws
// the game if it is to be seen, then the menu or gadgets, and the overlays last so they stay on
// top.
SDL_Color menu_accent_colour(int accent) {
    static const SDL_Color kAccents[6] = {
        {0x40, 0x9C, 0xFF, 255}, {0xFF, 0xB0, 0x2E, 255}, {0xEC, 0x48, 0x58, 255},
        {0x40, 0xCE, 0x84, 255}, {0xA8, 0x70, 0xFF, 255}, {0xE6, 0xE6, 0xEC, 255},
    };
    // C++ keeps the sign in a remainder, so -1 needs the added 6 to become 5 instead of indexing
    // before the table.
    const int i = ((accent % 6) + 6) % 6;
    return kAccents[i];
}

void present_pass(Picture& pic, const DisplaySettings& ds, const PresentView& view,
                  const PresentHooks& hooks) {
    SDL_Renderer* r = pic.renderer;
    int out_w = 0;
    int out_h = 0;
    SDL_GetRendererOutputSize(r, &out_w, &out_h);
    if (hooks.begin)
        hooks.begin(hooks.ctx, out_w, out_h);

    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);

    // A menu that hides the game also skips its background and picture.
    const bool show_game = view.game_running && (!view.menu_open || view.menu_shows_game);
    if (show_game) {
        draw_background(pic, ds, view.accent);
        draw_picture(pic, ds, out_w, out_h, view.menu_open);
        if (!view.menu_open) {
            if (hooks.gadgets)
                hooks.gadgets(hooks.ctx);
        } else if (hooks.menu) {
            hooks.menu(hooks.ctx, true);
        }
    } else if (view.menu_open && hooks.menu) {
        hooks.menu(hooks.ctx, false);
    }
    if (hooks.overlays)
        hooks.overlays(hooks.ctx);
    SDL_RenderPresent(r);
}
