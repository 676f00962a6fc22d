// The game's picture on screen: the frame buffers, the tone table for brightness and gamma, the
// streaming picture texture, the placement, scaling and rotation of the picture inside the
// output, and the backgrounds drawn around it.
#pragma once

#include <SDL.h>
#include <cstddef>
#include <cstdint>

#include "adapter/game_adapter.h"
#include "media/crt.h"
#include "media/display_settings.h"

// Destination rectangle of the picture before rotation, relative to the viewport's origin.
struct PictureRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

struct Picture {
    SDL_Renderer* renderer = nullptr;
    int width = 0; // native frame size
    int height = 0;
    double display_aspect = 4.0 / 3.0;
    uint32_t* native = nullptr;    // 0x00RRGGBB, as the adapter delivered it
    uint16_t* native555 = nullptr; // for adapters that only deliver 15-bit pixels
    uint32_t* display = nullptr;   // ARGB8888 after the tone table
    SDL_Texture* texture = nullptr;
    SDL_Texture* glow = nullptr;
    bool glow_failed = false; // the glow texture could not be made: black background instead
    uint8_t tone[256] = {};
    bool tone_dirty = true;
    CrtOverlays crt;
};

// Widens 15-bit pixels (red 10-14, green 5-9, blue 0-4) to 0x00RRGGBB words.
void convert_rgb555(const uint16_t* src, uint32_t* dst, size_t count);

// Fills the 256-entry table that maps a channel value to its displayed value.
void build_tone_table(uint8_t tone[256], int brightness, int gamma);

// Maps native words through the tone table into opaque ARGB8888 words.
void apply_tone(const uint8_t tone[256], const uint32_t* src, uint32_t* dst, size_t count);

// The picture rectangle for an available area of avail_w x avail_h output pixels.
PictureRect picture_rect(int avail_w, int avail_h, int width, int height, double display_aspect,
                         int rotation, int scale_mode, int aspect_mode);

// Allocates the three frame buffers (zeroed) and creates the picture texture with the scale
// mode of filter. False when any of them cannot be made; picture_free then releases the rest.
bool picture_create(Picture& pic, SDL_Renderer* renderer, int width, int height,
                    double display_aspect, int filter);
// Destroys the picture's textures (CRT overlays, glow, picture); the buffers stay.
void picture_destroy_textures(Picture& pic);
// Frees the frame buffers.
void picture_free_buffers(Picture& pic);

// Sets the picture texture's scale mode from filter (0 nearest, 1 linear).
void picture_set_filter(Picture& pic, int filter);

// Asks the adapter for the finished frame, widening 15-bit pixels when that is all it offers.
void fetch_frame(Picture& pic, const GameAdapter& adapter);
// Rebuilds the tone table when flagged, tone-maps the native frame and uploads it.
void upload_frame(Picture& pic, const DisplaySettings& ds);

// Draws the picture texture into its rectangle for the available area, turned by the rotation,
// then the CRT overlays over it. Dimmed while a menu is open.
void draw_picture(Picture& pic, const DisplaySettings& ds, int avail_w, int avail_h, bool dimmed);

// Fills the whole output with the chosen background; accent is the menu accent colour.
void draw_background(Picture& pic, const DisplaySettings& ds, SDL_Color accent);

// A vertical gradient of at most 64 bands; a band is blended unless its alpha is 255.
void fill_gradient(SDL_Renderer* renderer, int x, int y0, int w, int h, SDL_Color top,
                   SDL_Color bottom);
// Band i of n of that gradient: its rows and its colour.
void gradient_band(int i, int n, int y0, int h, SDL_Color top, SDL_Color bottom, int* row_begin,
                   int* row_end, SDL_Color* colour);
