// CRT overlays drawn over the picture with its rectangle and rotation: scanlines (a 1-pixel
// wide texture of alternating transparent and black rows) and a phosphor mask (a texture the
// size of the picture rectangle, multiplied onto it).
#pragma once

#include <SDL.h>
#include <cstdint>

struct CrtOverlays {
    SDL_Texture* scanlines = nullptr;
    SDL_Texture* mask = nullptr;
    // The key the mask texture was built for; recorded even when the build failed.
    bool has_key = false;
    int key_w = 0;
    int key_h = 0;
    int key_mask = 0;
    int key_strength = 0;
    int mask_builds = 0; // how many times a mask was generated
};

// The level the off-colour channels of the mask are dimmed to: 255 at strength 0, 85 at 100.
int crt_dim_level(int mask_strength);

// Fills w x h opaque ARGB8888 mask pixels for mask type 1-3 at the given strength.
void crt_fill_mask(uint32_t* pixels, int w, int h, int mask, int mask_strength);

// Makes sure the scanline texture exists and, when a mask is on, that the mask texture matches
// the rectangle's size and the mask settings, rebuilding it only when they changed.
void prepare_crt_overlays(CrtOverlays& crt, SDL_Renderer* renderer, int native_height,
                          const SDL_Rect& rect, int mask, int mask_strength);

// Draws the scanlines (when scanlines > 0) and then the mask (when mask > 0) over rect, turned
// by angle degrees about its centre.
void draw_crt_overlays(CrtOverlays& crt, SDL_Renderer* renderer, int native_height,
                       const SDL_Rect& rect, double angle, int scanlines, int mask,
                       int mask_strength);

void crt_destroy(CrtOverlays& crt);
