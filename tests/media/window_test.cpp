// Window sizing: the size for a scale, the fit to the desktop, and the window the program
// creates (on SDL's dummy video driver, whose desktop is 1024 x 768).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>

#include "host/host_state.h"
#include "media/window.h"

namespace {

TEST(WindowSize, ForScaleAndRotation) {
    struct Row {
        int scale, rotation;
        double aspect;
        int w, h;
    } rows[] = {
        {3, 0, 4.0 / 3.0, 896, 672},  {3, 2, 4.0 / 3.0, 896, 672}, {3, 3, 4.0 / 3.0, 672, 896},
        {4, 1, 4.0 / 3.0, 896, 1195}, {1, 0, 1.6, 358, 224},       {2, 0, 320.0 / 224.0, 640, 448},
    };
    for (const Row& r : rows) {
        WindowSize s = window_size_for_scale(r.scale, 224, r.aspect, r.rotation);
        EXPECT_EQ(s.width, r.w) << r.scale << " " << r.rotation;
        EXPECT_EQ(s.height, r.h) << r.scale << " " << r.rotation;
    }
    // An unlimited command-line scale stays inside int.
    WindowSize huge = window_size_for_scale(2147483647, 224, 4.0 / 3.0, 0);
    EXPECT_GT(huge.width, 0);
    EXPECT_GT(huge.height, 0);
}

TEST(WindowSize, DesktopFit) {
    EXPECT_EQ(fit_scale_to_desktop(4, 1920, 1080, 224, 4.0 / 3.0, 3), 3); // 896 x 1195 too tall
    EXPECT_EQ(fit_scale_to_desktop(4, 1920, 1080, 224, 4.0 / 3.0, 0), 4); // 1195 x 896 fits
    EXPECT_EQ(fit_scale_to_desktop(8, 100, 100, 224, 4.0 / 3.0, 0), 1);   // never below 1
    EXPECT_EQ(fit_scale_to_desktop(4, 1235, 976, 224, 4.0 / 3.0, 0), 4);  // exactly w+40, h+80
    EXPECT_EQ(fit_scale_to_desktop(4, 1234, 976, 224, 4.0 / 3.0, 0), 3);
    // An unlimited command-line scale comes down to the same answer at once.
    EXPECT_EQ(fit_scale_to_desktop(2147483647, 1920, 1080, 224, 4.0 / 3.0, 3), 3);
    EXPECT_EQ(fit_scale_to_desktop(2147483647, 1920, 1080, 224, 4.0 / 3.0, 0), 4);
    EXPECT_EQ(fit_scale_to_desktop(2147483647, 100, 100, 224, 4.0 / 3.0, 1), 1);
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        hs_ = std::make_unique<HostState>();
        host_state_init(*hs_, ashnwing_adapter());
        apply_default_settings(hs_->settings, hs_->adapter);
        hs_->settings.fullscreen = 0;
    }
    void TearDown() override {
        destroy_main_window(*hs_);
        SDL_Quit();
    }
    WindowSize size() const {
        WindowSize s{};
        SDL_GetWindowSize(hs_->window, &s.width, &s.height);
        return s;
    }
    std::unique_ptr<HostState> hs_;
};

TEST_F(MainWindow, ScaleLoweredToFitTheDesktop) {
    ASSERT_TRUE(create_main_window(*hs_));
    EXPECT_EQ(hs_->settings.window_scale, 2); // 672 x 896 does not fit 1024 x 768
    EXPECT_EQ(size().width, 448);
    EXPECT_EQ(size().height, 597);
    ASSERT_TRUE(create_main_renderer(*hs_));
    EXPECT_NE(hs_->renderer, nullptr);
}

TEST_F(MainWindow, ExactSizeFromTheCommandLine) {
    hs_->options.window_width = 1280;
    hs_->options.window_height = 800;
    ASSERT_TRUE(create_main_window(*hs_));
    EXPECT_EQ(size().width, 1280);
    EXPECT_EQ(size().height, 800);
}

TEST_F(MainWindow, TooSmallCommandLineSizeIsIgnored) {
    hs_->options.window_width = 300;
    hs_->options.window_height = 800;
    hs_->settings.rotation = 0;
    hs_->settings.window_scale = 2;
    ASSERT_TRUE(create_main_window(*hs_));
    EXPECT_EQ(size().width, 597);
    EXPECT_EQ(size().height, 448);
}

} // namespace
