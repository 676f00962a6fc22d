// Scanline and phosphor-mask overlays. Both are plain textures; the mask is regenerated only
// when the picture rectangle's size or the mask settings change.
#include "media/crt.h"

#include <cstdlib>

namespace {

uint32_t argb(int r, int g, int b) {
    return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// The red-green-blue triad of phase k: the lit channel at full level, the others at b.
uint32_t triad(int k, int b) {
    return argb(k == 0 ? 255 : b, k == 1 ? 255 : b, k == 2 ? 255 : b);
}

// Works per channel, 255 becoming 229, and argb makes the result opaque again.
uint32_t darken_tenth(uint32_t px) {
    const int r = int((px >> 16) & 255) * 9 / 10;
    const int g = int((px >> 8) & 255) * 9 / 10;
    const int b = int(px & 255) * 9 / 10;
    return argb(r, g, b);
}

bool make_scanlines(CrtOverlays& crt, SDL_Renderer* renderer, int native_height) {
    if (native_height <= 0)
        return false;
    const int rows = 2 * native_height;
    uint32_t* px = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * rows));
    if (!px)
        return false;
    // Two rows per native line: the even one lets the picture through, the odd one is black. One
    // pixel of width is enough because drawing stretches it across the rectangle.
    for (int r = 0; r < rows; ++r)
        px[r] = (r & 1) ? 0xFF000000u : 0x00000000u;
    SDL_Texture* tex =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, rows);
    if (tex) {
        // The pitch is 4 bytes, a single pixel per row.
        SDL_UpdateTexture(tex, nullptr, px, 4);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        // Linear scaling softens the line edges when the rows do not map evenly onto screen
        // pixels.
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    }
    std::free(px);
    crt.scanlines = tex;
    return tex != nullptr;
}

SDL_Texture* make_mask(SDL_Renderer* renderer, int w, int h, int mask, int strength) {
    if (w <= 0 || h <= 0)
        return nullptr;
    const size_t count = size_t(w) * size_t(h);
    uint32_t* px = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * count));
    if (!px)
        return nullptr;
    crt_fill_mask(px, w, h, mask, strength);
    SDL_Texture* tex =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (tex) {
        SDL_UpdateTexture(tex, nullptr, px, w * 4);
        // Multiplies the picture by the mask: white leaves a pixel alone, a dimmed channel darkens
        // it.
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_MOD);
    }
    std::free(px);
    return tex;
}

} // namespace

int crt_dim_level(int mask_strength) {
    // Integer steps at strength 30: 255 * 30 / 100 = 76, 2 * 76 / 3 = 50, so the level is 205.
    return 255 - (2 * (255 * mask_strength / 100)) / 3;
}

void crt_fill_mask(uint32_t* pixels, int w, int h, int mask, int mask_strength) {
    const int b = crt_dim_level(mask_strength);
    const uint32_t grey = argb(b, b, b);
    for (int y = 0; y < h; ++y) {
        uint32_t* row = pixels + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            uint32_t px = 0xFFFFFFFFu;
            switch (mask) {
            case 1: px = triad(x % 3, b); break;
            case 2:
                // Rows go in pairs: y & 2 is 0 for rows 0-1 and 2 for rows 2-3, which shifts the
                // triads two columns. Odd rows are also darkened. With b = 205, the pixel at x =
                // 0, y = 3 has phase 2 and ends as 184, 184, 229.
                px = triad((x + (y & 2)) % 3, b);
                if (y & 1)
                    px = darken_tenth(px);
                break;
            case 3: {
                // Columns form groups of three that alternate between 0 and 1. Row 1 of every four
                // greys out group 1 and row 3 greys out group 0, so the grey bars are staggered
                // like bricks; rows 0 and 2 are full triads.
                const int group = (x / 3) % 2;
                const int phase = y % 4;
                if (phase == 1)
                    px = group == 0 ? triad(x % 3, b) : grey;
                else if (phase == 3)
                    px = group == 0 ? grey : triad(x % 3, b);
                else
                    px = triad(x % 3, b);
                break;
            }
            // An unknown mask type stays white, which has no effect when multiplied.
            default: break;
            }
            row[x] = px;
        }
    }
}

void prepare_crt_overlays(CrtOverlays& crt, SDL_Renderer* renderer, int native_height,
                          const SDL_Rect& rect, int mask, int mask_strength) {
    // Tried again on each call while the texture is missing.
    if (!crt.scanlines)
        make_scanlines(crt, renderer, native_height);
    // The old mask texture and its key are kept, so turning the same mask back on needs no
    // rebuild.
    if (mask == 0)
        return;
    // Only the size counts, not the position, so moving the picture does not rebuild the mask.
    // has_key keeps the initial zeros from passing for a real key.
    if (crt.has_key && crt.key_w == rect.w && crt.key_h == rect.h && crt.key_mask == mask &&
        crt.key_strength == mask_strength)
        return;
    if (crt.mask) {
        SDL_DestroyTexture(crt.mask);
        crt.mask = nullptr;
    }
    crt.mask = make_mask(renderer, rect.w, rect.h, mask, mask_strength);
    ++crt.mask_builds;
    // Set even after a failed build, so the failure is not repeated every frame but only once the
    // size or settings change.
    crt.has_key = true;
    crt.key_w = rect.w;
    crt.key_h = rect.h;
    crt.key_mask = mask;
    crt.key_strength = mask_strength;
}

void draw_crt_overlays(CrtOverlays& crt, SDL_Renderer* renderer, int native_height,
                       const SDL_Rect& rect, double angle, int scanlines, int mask,
                       int mask_strength) {
    if (scanlines > 0) {
        prepare_crt_overlays(crt, renderer, native_height, rect, mask, mask_strength);
        if (crt.scanlines) {
            // The percentage becomes the opacity of the black rows: 50 gives 127.
            SDL_SetTextureAlphaMod(crt.scanlines, static_cast<Uint8>(scanlines * 255 / 100));
            SDL_RenderCopyEx(renderer, crt.scanlines, nullptr, &rect, angle, nullptr,
                             SDL_FLIP_NONE);
        }
    }
    if (mask > 0) {
        // Needed here too because scanlines may be off; when they are on, this second call finds
        // the key matching and returns at once.
        prepare_crt_overlays(crt, renderer, native_height, rect, mask, mask_strength);
        if (crt.mask)
            SDL_RenderCopyEx(renderer, crt.mask, nullptr, &rect, angle, nullptr, SDL_FLIP_NONE);
    }
}

void crt_destroy(CrtOverlays& crt) {
    if (crt.scanlines)
        SDL_DestroyTexture(crt.scanlines);
    if (crt.mask)
        SDL_DestroyTexture(crt.mask);
    // Also clears the key, so the next prepare_crt_overlays builds both textures anew instead of
    // trusting a match.
    crt = CrtOverlays{};
}
