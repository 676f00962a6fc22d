// A software renderer drawing into a memory surface, so drawing code can be checked pixel by
// pixel without a window.
#pragma once

#include <SDL.h>
#include <cstdint>

struct SwCanvas {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;

    SwCanvas(int w, int h) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (surface)
            renderer = SDL_CreateSoftwareRenderer(surface);
    }
    ~SwCanvas() {
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (surface)
            SDL_FreeSurface(surface);
    }
    SwCanvas(const SwCanvas&) = delete;
    SwCanvas& operator=(const SwCanvas&) = delete;

    // The pixel at (x, y) as 0x00RRGGBB.
    uint32_t at(int x, int y) const {
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
        return reinterpret_cast<const uint32_t*>(row)[x] & 0x00FFFFFFu;
    }
};
