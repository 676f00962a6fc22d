// Video chip state: the renderer's work buffers and the finished frame.
#pragma once

#include <cstdint>

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 224;

struct VideoState {
    uint32_t frame[kScreenWidth * kScreenHeight]; // finished picture, 0x00RRGGBB
};
