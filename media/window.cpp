// Window and renderer creation.
#include "media/window.h"

#include <SDL.h>

#include "host/host_state.h"
#include "host/log.h"

namespace {

constexpr int kMinWindowWidth = 320;
constexpr int kMinWindowHeight = 240;
constexpr int kFrameAllowanceX = 40; // room left for the window frame on the desktop
constexpr int kFrameAllowanceY = 80;
constexpr int kMaxWindowSide = 1 << 20;

} // namespace

WindowSize window_size_for_scale(int scale, int native_height, double aspect, int rotation) {
    // A scale from the command line is not limited; keep the arithmetic inside int and let the
    // window system refuse a size it cannot make.
    long long hl = static_cast<long long>(scale) * native_height;
    if (hl > kMaxWindowSide)
        hl = kMaxWindowSide;
    if (hl < 0)
        hl = 0;
    double wd = static_cast<double>(hl) * aspect + 0.5;
    int h = static_cast<int>(hl);
    int w = wd > kMaxWindowSide ? kMaxWindowSide : wd < 0 ? 0 : static_cast<int>(wd);
    if (rotation & 1)
        return {h, w};
    return {w, h};
}

int fit_scale_to_desktop(int scale, int desktop_width, int desktop_height, int native_height,
                         double aspect, int rotation) {
    // A scale whose height alone is larger than both desktop sides never fits, whatever the
    // rotation; starting below it gives the same answer without stepping down one by one from
    // an unlimited command-line scale.
    if (native_height > 0) {
        int side = desktop_width > desktop_height ? desktop_width : desktop_height;
        int highest = side / native_height;
        if (highest < 1)
            highest = 1;
        if (scale > highest)
            scale = highest;
    }
    while (scale > 1) {
        WindowSize s = window_size_for_scale(scale, native_height, aspect, rotation);
        if (s.width + kFrameAllowanceX <= desktop_width &&
            s.height + kFrameAllowanceY <= desktop_height)
            break;
        --scale;
    }
    return scale;
}

bool create_main_window(HostState& hs) {
    HostSettings& s = hs.settings;
    const GameAdapter& a = hs.adapter;
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        int fitted = fit_scale_to_desktop(s.window_scale, desktop.w, desktop.h, a.height, a.aspect,
                                          s.rotation);
        if (fitted != s.window_scale)
            s.window_scale = fitted;
    }
    WindowSize size = window_size_for_scale(s.window_scale, a.height, a.aspect, s.rotation);
    const LaunchOptions& o = hs.options;
    if (o.window_width >= 320 && o.window_height >= 240)
        size = {o.window_width, o.window_height};

    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (s.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    hs.window = SDL_CreateWindow(a.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 size.width, size.height, flags);
    if (!hs.window) {
        log_line("SDL_CreateWindow failed: %s", SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(hs.window, kMinWindowWidth, kMinWindowHeight);
    return true;
}

bool create_main_renderer(HostState& hs) {
    Uint32 flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
    if (hs.settings.vsync)
        flags |= SDL_RENDERER_PRESENTVSYNC;
    hs.renderer = SDL_CreateRenderer(hs.window, -1, flags);
    if (!hs.renderer)
        hs.renderer = SDL_CreateRenderer(hs.window, -1, SDL_RENDERER_SOFTWARE);
    if (!hs.renderer) {
        log_line("SDL_CreateRenderer failed: %s", SDL_GetError());
        return false;
    }
    SDL_RendererInfo info;
    const char* name = SDL_GetRendererInfo(hs.renderer, &info) == 0 && info.name ? info.name : "?";
    log_line("renderer: %s", name);
    return true;
}

void destroy_main_window(HostState& hs) {
    if (hs.renderer) {
        SDL_DestroyRenderer(hs.renderer);
        hs.renderer = nullptr;
    }
    if (hs.window) {
        SDL_DestroyWindow(hs.window);
        hs.window = nullptr;
    }
}
