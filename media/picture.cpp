// The picture: frame conversion and tone mapping, upload to the streaming texture, placement
// and rotation inside the output, and the backgrounds around it.
#include "media/picture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Carries a game frame from the adapter to the window. fetch_frame fills the native buffer,
// upload_frame maps it through the tone table and copies it to the streaming texture, and then
// draw_background and draw_picture put it on screen. picture_create must succeed first. The glow
// background samples the same texture as the picture, so both functions set its colour modulation
// before copying. Textures have to be destroyed while their renderer still exists; the buffers are
// freed separately.
constexpr int kGlowWidth = 24;
constexpr int kGlowHeight = 18;

SDL_ScaleMode scale_mode_for(int filter) {
    return filter == 1 ? SDL_ScaleModeLinear : SDL_ScaleModeNearest;
}

int round_half_up(double v) {
    // The cast truncates toward zero, so this rounds correctly only for values that are not
    // negative.
    return static_cast<int>(v + 0.5);
}

// The integer-scaled size for factor k.
void integer_size(int k, int width, int height, double aspect, int aspect_mode, int* w, int* h) {
    *h = height * k;
    *w = aspect_mode == 1 ? width * k : round_half_up(double(height) * k * aspect);
}

// Shrinks the frame into a tiny target texture and stretches that over the whole output with
// linear filtering, which produces the blur.
void draw_glow(Picture& pic) {
    SDL_Renderer* r = pic.renderer;
    // glow_failed stops a failed creation from being tried again on every frame.
    if (!pic.glow && !pic.glow_failed) {
        pic.glow = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                     kGlowWidth, kGlowHeight);
        if (pic.glow)
            SDL_SetTextureScaleMode(pic.glow, SDL_ScaleModeLinear);
        else
            pic.glow_failed = true;
    }
    if (!pic.glow || SDL_SetRenderTarget(r, pic.glow) != 0) {
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderFillRect(r, nullptr);
        return;
    }
    SDL_ScaleMode filter_mode = SDL_ScaleModeNearest;
    // The texture is shared with draw_picture, so the user's scale mode is saved here and put back
    // after the copy.
    SDL_GetTextureScaleMode(pic.texture, &filter_mode);
    SDL_SetTextureScaleMode(pic.texture, SDL_ScaleModeLinear);
    // The glow is the frame's own colours, whatever dimming the last picture copy used.
    SDL_SetTextureColorMod(pic.texture, 255, 255, 255);
    SDL_RenderCopy(r, pic.texture, nullptr, nullptr);
    SDL_SetTextureScaleMode(pic.texture, filter_mode);
    // Drawing must return to the window before the glow is copied, as a texture cannot be drawn
    // onto itself.
    SDL_SetRenderTarget(r, nullptr);
    SDL_SetTextureColorMod(pic.glow, 70, 70, 80);
    SDL_RenderCopy(r, pic.glow, nullptr, nullptr);
}

} // namespace

void convert_rgb555(const uint16_t* src, uint32_t* dst, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = src[i];
        const uint32_t r = (p >> 10) & 31;
        const uint32_t g = (p >> 5) & 31;
        const uint32_t b = p & 31;
        // Repeating the top three bits in the low ones spreads 0 to 31 over the full 0 to 255: 31
        // becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132.
        dst[i] = ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2);
    }
}

// Brightness 100 with gamma 100 maps each value to itself. Gamma 200 gives exponent 0.5, which
// lifts 64 to 128. Gamma must be above zero.
void build_tone_table(uint8_t tone[256], int brightness, int gamma) {
    const double scale = brightness / 100.0;
    const double exponent = 1.0 / (gamma / 100.0);
    for (int i = 0; i < 256; ++i) {
        const double v = scale * std::pow(i / 255.0, exponent);
        tone[i] = v > 1.0 ? 255 : static_cast<uint8_t>(v * 255.0 + 0.5);
    }
}

void apply_tone(const uint8_t tone[256], const uint32_t* src, uint32_t* dst, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t w = src[i];
        dst[i] = 0xFF000000u | uint32_t(tone[(w >> 16) & 255]) << 16 |
                 uint32_t(tone[(w >> 8) & 255]) << 8 | tone[w & 255];
    }
}

PictureRect picture_rect(int avail_w, int avail_h, int width, int height, double display_aspect,
                         int rotation, int scale_mode, int aspect_mode) {
    const double a = aspect_mode == 1 ? double(width) / double(height) : display_aspect;
    // Extents along the picture's own horizontal and vertical axes.
    const bool quarter = (rotation & 1) != 0;
    // The rectangle is placed unrotated and later turned about its centre, so a quarter turn swaps
    // the limits. For 480x640 available and a 4:3 picture it is 640x480 at x -80, y 80, which
    // covers the area exactly once turned.
    const int ex = quarter ? avail_h : avail_w;
    const int ey = quarter ? avail_w : avail_h;
    int pw = 0;
    int ph = 0;
    if (scale_mode == 1) {
        int k = height > 0 ? ey / height : 1;
        if (k < 1)
            k = 1;
        for (;; --k) {
            integer_size(k, width, height, a, aspect_mode, &pw, &ph);
            if (k == 1 || (ph <= ey && pw <= ex))
                break;
        }
    } else {
        // Takes the full height first and falls back to the full width when that would be too
        // wide.
        pw = round_half_up(ey * a);
        if (ex < pw) {
            pw = ex;
            ph = round_half_up(ex / a);
        } else {
            ph = ey;
        }
    }
    PictureRect rect;
    rect.x = (avail_w - pw) / 2;
    rect.y = (avail_h - ph) / 2;
    rect.w = pw;
    rect.h = ph;
    return rect;
}

// Overwrites the pointers without freeing them, so pic must not own buffers or textures yet. After
// a failure, whatever was made stays in pic for the two release functions.
bool picture_create(Picture& pic, SDL_Renderer* renderer, int width, int height,
                    double display_aspect, int filter) {
    pic.renderer = renderer;
    pic.width = width;
    pic.height = height;
    pic.display_aspect = display_aspect;
    pic.tone_dirty = true;
    if (width <= 0 || height <= 0)
        return false;
    const size_t count = size_t(width) * size_t(height);
    pic.native = static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t)));
    pic.native555 = static_cast<uint16_t*>(std::calloc(count, sizeof(uint16_t)));
    pic.display = static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t)));
    if (!pic.native || !pic.native555 || !pic.display)
        return false;
    pic.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    width, height);
    if (!pic.texture)
        return false;
    picture_set_filter(pic, filter);
    return true;
}

void picture_destroy_textures(Picture& pic) {
    crt_destroy(pic.crt);
    if (pic.glow)
        SDL_DestroyTexture(pic.glow);
    if (pic.texture)
        SDL_DestroyTexture(pic.texture);
    pic.glow = nullptr;
    pic.texture = nullptr;
}

void picture_free_buffers(Picture& pic) {
    std::free(pic.native);
    std::free(pic.native555);
    std::free(pic.display);
    pic.native = nullptr;
    pic.native555 = nullptr;
    pic.display = nullptr;
}

void picture_set_filter(Picture& pic, int filter) {
    if (pic.texture)
        SDL_SetTextureScaleMode(pic.texture, scale_mode_for(filter));
}

void fetch_frame(Picture& pic, const GameAdapter& adapter) {
    const size_t count = size_t(pic.width) * size_t(pic.height);
    // With neither callback set, native keeps its previous contents.
    if (adapter.get_frame_xrgb8888) {
        adapter.get_frame_xrgb8888(pic.native);
    } else if (adapter.get_frame_rgb555) {
        adapter.get_frame_rgb555(pic.native555);
        convert_rgb555(pic.native555, pic.native, count);
    }
}

void upload_frame(Picture& pic, const DisplaySettings& ds) {
    // Code that changes brightness or gamma must set tone_dirty, or the old table stays in use.
    if (pic.tone_dirty) {
        build_tone_table(pic.tone, ds.brightness, ds.gamma);
        pic.tone_dirty = false;
    }
    apply_tone(pic.tone, pic.native, pic.display, size_t(pic.width) * size_t(pic.height));
    if (pic.texture)
        SDL_UpdateTexture(pic.texture, nullptr, pic.display, pic.width * 4);
}

void draw_picture(Picture& pic, const DisplaySettings& ds, int avail_w, int avail_h, bool dimmed) {
    const PictureRect pr = picture_rect(avail_w, avail_h, pic.width, pic.height, pic.display_aspect,
                                        ds.rotation, ds.scale_mode, ds.aspect_mode);
    const SDL_Rect dst{pr.x, pr.y, pr.w, pr.h};
    const double angle = (ds.rotation & 3) * 90.0;
    if (pic.texture) {
        if (dimmed)
            SDL_SetTextureColorMod(pic.texture, 90, 90, 100);
        else
            SDL_SetTextureColorMod(pic.texture, 255, 255, 255);
        // The null centre makes SDL turn about the middle of dst, which picture_rect relies on.
        // The overlays below get the same dst and angle so they stay aligned.
        SDL_RenderCopyEx(pic.renderer, pic.texture, nullptr, &dst, angle, nullptr, SDL_FLIP_NONE);
    }
    draw_crt_overlays(pic.crt, pic.renderer, pic.height, dst, angle, ds.scanlines, ds.mask,
                      ds.mask_strength);
}

void draw_background(Picture& pic, const DisplaySettings& ds, SDL_Color accent) {
    SDL_Renderer* r = pic.renderer;
    int out_w = 0;
    int out_h = 0;
    SDL_GetRendererOutputSize(r, &out_w, &out_h);
    switch (ds.border) {
    case 1: {
        fill_gradient(r, 0, 0, out_w, out_h, SDL_Color{0x12, 0x15, 0x1E, 255},
                      SDL_Color{0x06, 0x07, 0x0B, 255});
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(r, accent.r, accent.g, accent.b, 10);
        // Six faint lines split the height into sevenths: at 700 rows they sit at 100, 200 and so
        // on to 600.
        for (int k = 1; k <= 6; ++k) {
            const SDL_Rect line{0, k * out_h / 7, out_w, 1};
            SDL_RenderFillRect(r, &line);
        }
        break;
    }
    case 2: draw_glow(pic); break;
    default:
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderFillRect(r, nullptr);
        break;
    }
}

// Multiplying before dividing makes each band end where the next begins, without gaps: 100 rows in
// 64 bands give rows 0 to 1, then 1 to 3. n must not be zero.
void gradient_band(int i, int n, int y0, int h, SDL_Color top, SDL_Color bottom, int* row_begin,
                   int* row_end, SDL_Color* colour) {
    *row_begin = y0 + i * h / n;
    *row_end = y0 + (i + 1) * h / n;
    // The bottom colour would be reached only at i == n, so the last band stops one step short of
    // it.
    auto mix = [&](int t, int b) { return static_cast<Uint8>(t + i * (b - t) / n); };
    *colour = SDL_Color{mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b),
                        mix(top.a, bottom.a)};
}

void fill_gradient(SDL_Renderer* renderer, int x, int y0, int w, int h, SDL_Color top,
                   SDL_Color bottom) {
    if (h <= 0 || w <= 0)
        return;
    // Never more bands than rows, so each band is at least one row high.
    const int n = h < 64 ? h : 64;
    for (int i = 0; i < n; ++i) {
        int begin = 0;
        int end = 0;
        SDL_Color c{};
        gradient_band(i, n, y0, h, top, bottom, &begin, &end, &c);
        if (end <= begin)
            continue;
        SDL_SetRenderDrawBlendMode(renderer, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
        const SDL_Rect band{x, begin, w, end - begin};
        SDL_RenderFillRect(renderer, &band);
    }
}
