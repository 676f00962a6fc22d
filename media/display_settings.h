// The display settings the picture, its CRT overlays and the frame pacing read: the values of
// the settings file's "display" section, kept by the host and passed to the media code.
#pragma once

struct DisplaySettings {
    int fullscreen = 0;     // borderless desktop fullscreen
    int window_scale = 3;   // window height as a multiple of the native height
    int scale_mode = 0;     // 0 fit to screen, 1 integer multiples
    int aspect_mode = 0;    // 0 the display aspect, 1 square pixels
    int filter = 0;         // 0 nearest, 1 bilinear
    int vsync = 1;          // present in step with the display
    int pacing = 0;         // 0 exact game rate, 1 display sync
    int scanlines = 0;      // percent
    int mask = 0;           // 0 off, 1 aperture grille, 2 shadow mask, 3 slot mask
    int mask_strength = 30; // percent
    int brightness = 100;   // percent
    int gamma = 100;        // percent
    int border = 1;         // 0 black, 1 gradient wallpaper, 2 ambient glow
    int rotation = 0;       // quarter turns clockwise
};
