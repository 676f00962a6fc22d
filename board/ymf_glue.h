// Glue between the board and the YMF278B sound chip core.
#pragma once

#include <cstdint>

struct SoundGlue {
    void* chip; // the sound chip instance, created by each load
};
