// The program's window and renderer: the windowed size for a scale, the fit to the desktop, the
// --window override, and the accelerated renderer with its software fallback.
#pragma once

struct HostState;

struct WindowSize {
    int width;
    int height;
};

// The windowed size for a scale: height = scale x native height, width = height x display
// aspect rounded to the nearest pixel; swapped when the rotation is a quarter or three quarter
// turn.
WindowSize window_size_for_scale(int scale, int native_height, double aspect, int rotation);

// Lowers scale (not below 1) until the window plus its frame (40 x 80 pixels) fits the desktop;
// a scale too large for either desktop side is brought down at once, not step by step.
int fit_scale_to_desktop(int scale, int desktop_width, int desktop_height, int native_height,
                         double aspect, int rotation);

// Creates the centred, resizable window from the settings and the command line; lowers
// window_scale when the desktop is too small. Logs "SDL_CreateWindow failed: %s" on failure.
bool create_main_window(HostState& hs);

// Creates the accelerated renderer (with vsync when set), else the software one, and logs
// "renderer: %s". Logs "SDL_CreateRenderer failed: %s" when both fail.
bool create_main_renderer(HostState& hs);

// Destroys the renderer, then the window.
void destroy_main_window(HostState& hs);
