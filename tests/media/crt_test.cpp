// Mask patterns, the rebuild rule of the mask texture, and the overlays drawn over a rotated
// picture through a software renderer.
#include "media/crt.h"

#include <gtest/gtest.h>
#include <vector>

#include "media/picture.h"
#include "tests/media/sw_canvas.h"

namespace {

uint32_t rgb(int r, int g, int b) {
    return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

std::vector<uint32_t> mask_pixels(int w, int h, int mask, int strength) {
    std::vector<uint32_t> px(size_t(w) * h);
    crt_fill_mask(px.data(), w, h, mask, strength);
    return px;
}

} // namespace

TEST(Crt, DimLevel) {
    EXPECT_EQ(crt_dim_level(0), 255);
    EXPECT_EQ(crt_dim_level(30), 205);
    EXPECT_EQ(crt_dim_level(50), 171);
    EXPECT_EQ(crt_dim_level(100), 85);
}

TEST(Crt, MaskPatterns) {
    const int w = 12;
    const int h = 8;
    const int b = 205;
    const uint32_t triad[3] = {rgb(255, b, b), rgb(b, 255, b), rgb(b, b, 255)};
    const uint32_t grey = rgb(b, b, b);

    const std::vector<uint32_t> grille = mask_pixels(w, h, 1, 30);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(grille[y * w + x], triad[x % 3]) << x << "," << y;

    const std::vector<uint32_t> shadow = mask_pixels(w, h, 2, 30);
    EXPECT_EQ(shadow[0], rgb(255, 205, 205));
    EXPECT_EQ(shadow[w], rgb(229, 184, 184));
    // Shifted by two columns every two rows.
    EXPECT_EQ(shadow[2 * w + 1], triad[0]);
    EXPECT_EQ(shadow[2 * w + 0], triad[2]);

    const std::vector<uint32_t> slot = mask_pixels(w, h, 3, 30);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool first_group = (x / 3) % 2 == 0;
            uint32_t want = triad[x % 3];
            if (y % 4 == 1 && !first_group)
                want = grey;
            if (y % 4 == 3 && first_group)
                want = grey;
            ASSERT_EQ(slot[y * w + x], want) << x << "," << y;
        }

    // Strength 0: pure white (the shadow mask still darkens its odd rows by a tenth).
    for (int mask : {1, 3})
        for (uint32_t px : mask_pixels(w, h, mask, 0))
            ASSERT_EQ(px, 0xFFFFFFFFu);
}

TEST(Crt, MaskRebuiltOnlyWhenItsKeyChanges) {
    SwCanvas canvas(64, 64);
    CrtOverlays crt;
    const SDL_Rect a{0, 0, 30, 20};
    const SDL_Rect moved{5, 7, 30, 20};
    const SDL_Rect bigger{0, 0, 40, 20};
    prepare_crt_overlays(crt, canvas.renderer, 224, a, 1, 30);
    EXPECT_NE(crt.scanlines, nullptr);
    EXPECT_NE(crt.mask, nullptr);
    EXPECT_EQ(crt.mask_builds, 1);
    prepare_crt_overlays(crt, canvas.renderer, 224, moved, 1, 30);
    EXPECT_EQ(crt.mask_builds, 1);
    prepare_crt_overlays(crt, canvas.renderer, 224, bigger, 1, 30);
    EXPECT_EQ(crt.mask_builds, 2);
    prepare_crt_overlays(crt, canvas.renderer, 224, bigger, 1, 40);
    EXPECT_EQ(crt.mask_builds, 3);
    prepare_crt_overlays(crt, canvas.renderer, 224, bigger, 3, 40);
    EXPECT_EQ(crt.mask_builds, 4);
    // Without a mask nothing is rebuilt; scanlines alone leave the mask as it is.
    prepare_crt_overlays(crt, canvas.renderer, 224, a, 0, 40);
    draw_crt_overlays(crt, canvas.renderer, 224, bigger, 0.0, 50, 3, 40);
    draw_crt_overlays(crt, canvas.renderer, 224, bigger, 0.0, 0, 3, 40);
    EXPECT_EQ(crt.mask_builds, 4);
    // A rectangle the mask cannot be made for records its key and is not retried.
    const SDL_Rect empty{0, 0, 0, 10};
    prepare_crt_overlays(crt, canvas.renderer, 224, empty, 3, 40);
    prepare_crt_overlays(crt, canvas.renderer, 224, empty, 3, 40);
    EXPECT_EQ(crt.mask, nullptr);
    EXPECT_EQ(crt.mask_builds, 5);
    crt_destroy(crt);
}

TEST(Crt, OverlaysTurnWithThePicture) {
    // A white 4 x 2 frame drawn at a quarter turn over the whole 80 x 160 output.
    SwCanvas canvas(80, 160);
    Picture pic;
    ASSERT_TRUE(picture_create(pic, canvas.renderer, 4, 2, 2.0, 0));
    for (int i = 0; i < 8; ++i)
        pic.native[i] = 0xFFFFFF;
    DisplaySettings ds;
    ds.rotation = 1;
    ds.aspect_mode = 1;
    ds.mask = 1;
    ds.mask_strength = 100;
    upload_frame(pic, ds);
    draw_picture(pic, ds, 80, 160, false);
    // The aperture grille's columns run along the picture's own columns: horizontal on screen.
    const uint32_t lit[3] = {0xFF5555, 0x55FF55, 0x5555FF};
    for (int y = 10; y < 20; ++y) {
        const uint32_t row = canvas.at(3, y);
        EXPECT_EQ(canvas.at(40, y), row);
        EXPECT_EQ(canvas.at(77, y), row);
        EXPECT_TRUE(row == lit[0] || row == lit[1] || row == lit[2]) << std::hex << row;
        EXPECT_NE(canvas.at(3, y + 1), row);
    }

    // Full-strength scanlines without a mask: each native line is lit in one half, black in the
    // other. Upright, the 4 x 2 picture fills 80 x 40 at y = 60, 20 rows per native line.
    ds.rotation = 0;
    ds.mask = 0;
    ds.scanlines = 100;
    SDL_SetRenderDrawColor(canvas.renderer, 0, 0, 0, 255);
    SDL_RenderClear(canvas.renderer);
    draw_picture(pic, ds, 80, 160, false);
    // Linear scaling blends the halves where they meet; the middle of each half is nearly pure.
    for (int y : {65, 85})
        EXPECT_GE(canvas.at(40, y) & 0xFF, 0xE0u) << y;
    for (int y : {75, 95})
        EXPECT_LE(canvas.at(40, y) & 0xFF, 0x20u) << y;
    EXPECT_EQ(canvas.at(40, 50), 0u); // outside the picture
    picture_destroy_textures(pic);
    picture_free_buffers(pic);
}
