// Frame conversion, the tone table, the picture rectangle, and drawing the picture, its
// rotation and the backgrounds through a software renderer.
#include "media/picture.h"

#include <gtest/gtest.h>
#include <vector>

#include "tests/media/sw_canvas.h"

TEST(Picture, Rgb555WidensEachChannel) {
    const struct {
        uint16_t in;
        uint32_t out;
    } cases[] = {
        {0x7FFF, 0x00FFFFFF}, {0x0421, 0x00080808}, {0x0000, 0x00000000}, {0x8000, 0x00000000},
        {0x7C00, 0x00FF0000}, {0x03E0, 0x0000FF00}, {0x001F, 0x000000FF}, {0x4210, 0x00848484},
    };
    for (const auto& c : cases) {
        uint32_t out = 0xDEADBEEF;
        convert_rgb555(&c.in, &out, 1);
        EXPECT_EQ(out, c.out) << std::hex << c.in;
    }
}

TEST(Picture, ToneTable) {
    uint8_t tone[256];
    build_tone_table(tone, 100, 100);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(tone[i], i);

    build_tone_table(tone, 150, 100);
    EXPECT_EQ(tone[169], 254);
    for (int i = 170; i < 256; ++i)
        ASSERT_EQ(tone[i], 255) << i;
    EXPECT_EQ(tone[100], 150);

    // Gamma above 100 lifts the mid-tones, leaving black and white where they are.
    build_tone_table(tone, 100, 200);
    EXPECT_EQ(tone[0], 0);
    EXPECT_EQ(tone[128], 181);
    EXPECT_EQ(tone[255], 255);
    build_tone_table(tone, 50, 50);
    EXPECT_EQ(tone[255], 128);
    EXPECT_EQ(tone[128], 32);

    // The display word is opaque and ignores the native word's top byte.
    build_tone_table(tone, 100, 100);
    const uint32_t native[2] = {0x00123456, 0x7F00FF80};
    uint32_t shown[2] = {};
    apply_tone(tone, native, shown, 2);
    EXPECT_EQ(shown[0], 0xFF123456u);
    EXPECT_EQ(shown[1], 0xFF00FF80u);
}

TEST(Picture, RectangleForScaleAspectAndRotation) {
    const double a43 = 4.0 / 3.0;
    const struct {
        int aw, ah, rotation, scale_mode, aspect_mode;
        PictureRect want;
    } cases[] = {
        // Fit, display aspect, quarter turn: 720 x 540 turned into a 540 x 720 picture.
        {1280, 720, 3, 0, 0, {280, 90, 720, 540}},
        {1280, 720, 1, 0, 0, {280, 90, 720, 540}},
        // Integer, quarter turn: k falls from 5 to 2.
        {1280, 720, 3, 1, 0, {341, 136, 597, 448}},
        // Integer, upright: k = 3.
        {1280, 720, 0, 1, 0, {192, 24, 896, 672}},
        {1280, 720, 2, 1, 0, {192, 24, 896, 672}},
        // Fit, upright, height-limited and width-limited.
        {1280, 720, 0, 0, 0, {160, 0, 960, 720}},
        {800, 1000, 0, 0, 0, {0, 200, 800, 600}},
        // Square pixels: 320/224 for Fit, the same k for both axes with Integer.
        {1280, 720, 0, 0, 1, {125, 0, 1029, 720}},
        {1280, 720, 0, 1, 1, {160, 24, 960, 672}},
        // Integer in a window smaller than the picture keeps k = 1 and overhangs evenly.
        {200, 100, 0, 1, 0, {-49, -62, 299, 224}},
        {100, 200, 3, 1, 1, {-110, -12, 320, 224}},
    };
    for (const auto& c : cases) {
        const PictureRect r =
            picture_rect(c.aw, c.ah, 320, 224, a43, c.rotation, c.scale_mode, c.aspect_mode);
        EXPECT_EQ(r.x, c.want.x) << c.aw << "x" << c.ah << " r" << c.rotation << " s"
                                 << c.scale_mode << " a" << c.aspect_mode;
        EXPECT_EQ(r.y, c.want.y) << c.aw << "x" << c.ah << " r" << c.rotation;
        EXPECT_EQ(r.w, c.want.w) << c.aw << "x" << c.ah << " r" << c.rotation;
        EXPECT_EQ(r.h, c.want.h) << c.aw << "x" << c.ah << " r" << c.rotation;
    }
}

TEST(Picture, GradientBandsTileTheRowsAndTruncateTowardZero) {
    const SDL_Color top{0x12, 0x15, 0x1E, 255};
    const SDL_Color bottom{0x06, 0x07, 0x0B, 200};
    for (int h : {1, 10, 63, 64, 65, 720}) {
        const int n = h < 64 ? h : 64;
        int next = 5;
        for (int i = 0; i < n; ++i) {
            int b = 0;
            int e = 0;
            SDL_Color c{};
            gradient_band(i, n, 5, h, top, bottom, &b, &e, &c);
            ASSERT_EQ(b, next);
            ASSERT_GT(e, b);
            next = e;
        }
        EXPECT_EQ(next, 5 + h);
    }
    int b = 0;
    int e = 0;
    SDL_Color c{};
    gradient_band(63, 64, 0, 720, top, bottom, &b, &e, &c);
    // 0x12 + 63 * (6 - 18) / 64 = 18 - 11 (truncated toward zero).
    EXPECT_EQ(c.r, 7);
    EXPECT_EQ(c.a, 255 - 54);
    gradient_band(0, 64, 0, 720, top, bottom, &b, &e, &c);
    EXPECT_EQ(c.r, 0x12);
    EXPECT_EQ(c.a, 255);
}

namespace {

// A 4 x 2 native frame with a distinct colour per pixel.
constexpr uint32_t kFrame[8] = {0x100000, 0x200000, 0x300000, 0x400000,
                                0x001000, 0x002000, 0x003000, 0x004000};

struct DrawFixture {
    SwCanvas canvas;
    Picture pic;
    DrawFixture(int w, int h) : canvas(w, h) {
        EXPECT_TRUE(picture_create(pic, canvas.renderer, 4, 2, 2.0, 0));
        std::copy(std::begin(kFrame), std::end(kFrame), pic.native);
    }
    ~DrawFixture() {
        picture_destroy_textures(pic);
        picture_free_buffers(pic);
    }
};

} // namespace

TEST(Picture, DrawnRotationMatchesTheUprightCapture) {
    // 80 x 160 output. A quarter turn makes the 160 x 80 rectangle cover the whole output, each
    // native pixel a 40 x 40 cell; upright or half-turned, the picture is 80 x 40 at y = 60 with
    // 20 x 20 cells. Cell (cx, cy) shows the source pixel the upright capture puts there.
    DrawFixture f(80, 160);
    DisplaySettings ds;
    ds.aspect_mode = 1;
    const struct {
        int rotation;
        int cells_x, cells_y, cell, top;
    } cases[] = {{0, 4, 2, 20, 60}, {1, 2, 4, 40, 0}, {2, 4, 2, 20, 60}, {3, 2, 4, 40, 0}};
    for (const auto& c : cases) {
        ds.rotation = c.rotation;
        upload_frame(f.pic, ds);
        SDL_SetRenderDrawColor(f.canvas.renderer, 0, 0, 0, 255);
        SDL_RenderClear(f.canvas.renderer);
        draw_picture(f.pic, ds, 80, 160, false);
        for (int cy = 0; cy < c.cells_y; ++cy)
            for (int cx = 0; cx < c.cells_x; ++cx) {
                int sx = cx;
                int sy = cy;
                switch (c.rotation) {
                case 1: sx = cy, sy = 1 - cx; break;
                case 2: sx = 3 - cx, sy = 1 - cy; break;
                case 3: sx = 3 - cy, sy = cx; break;
                default: break;
                }
                const int px = c.cell / 2 + c.cell * cx;
                const int py = c.top + c.cell / 2 + c.cell * cy;
                EXPECT_EQ(f.canvas.at(px, py), kFrame[sy * 4 + sx])
                    << "r" << c.rotation << " " << cx << "," << cy;
            }
    }

    // Upright and dimmed: each cell is the frame's pixel with the (90, 90, 100) modulation.
    ds.rotation = 0;
    // 80 wide, 40 tall at y = 60: cells of 20 x 20.
    const uint32_t white_dimmed = 0x5A5A64;
    f.pic.native[0] = 0xFFFFFF;
    upload_frame(f.pic, ds);
    SDL_RenderClear(f.canvas.renderer);
    draw_picture(f.pic, ds, 80, 160, true);
    EXPECT_EQ(f.canvas.at(10, 70), white_dimmed);
    EXPECT_EQ(f.canvas.at(10, 30), 0u); // above the picture
}

TEST(Picture, Backgrounds) {
    DrawFixture f(64, 140);
    DisplaySettings ds;
    SDL_Renderer* r = f.canvas.renderer;

    ds.border = 0;
    SDL_SetRenderDrawColor(r, 200, 200, 200, 255);
    SDL_RenderClear(r);
    draw_background(f.pic, ds, SDL_Color{0x40, 0x9C, 0xFF, 255});
    EXPECT_EQ(f.canvas.at(0, 0), 0u);
    EXPECT_EQ(f.canvas.at(63, 139), 0u);

    ds.border = 1;
    draw_background(f.pic, ds, SDL_Color{0x40, 0x9C, 0xFF, 255});
    EXPECT_EQ(f.canvas.at(3, 0), 0x12151Eu);
    // Lines of the accent at alpha 10 at y = k * 140 / 7; the rows beside them are plain bands.
    for (int k = 1; k <= 6; ++k) {
        const int y = k * 140 / 7;
        EXPECT_NE(f.canvas.at(10, y), f.canvas.at(10, y + 1)) << y;
        EXPECT_GT(f.canvas.at(10, y) & 0xFF, f.canvas.at(10, y + 1) & 0xFF) << y;
    }
    EXPECT_LE(f.canvas.at(3, 139) & 0xFF, 0x0Cu);

    // Ambient glow: a blurred copy of the frame modulated by (70, 70, 80).
    ds.border = 2;
    for (int i = 0; i < 8; ++i)
        f.pic.native[i] = 0xFFFFFF;
    upload_frame(f.pic, ds);
    draw_background(f.pic, ds, SDL_Color{0x40, 0x9C, 0xFF, 255});
    EXPECT_EQ(f.canvas.at(32, 70), 0x464650u);
}
