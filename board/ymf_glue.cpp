// Sound chip glue. Silent until the sound chip core is in place.
#include "board/ymf_glue.h"

#include <cstring>
#include <new>

struct YmfGlue {
    SoundBoardHooks hooks;
};

uint8_t sound_read(YmfGlue*, int) {
    return 0;
}
void sound_write(YmfGlue*, int, uint8_t) {}

YmfGlue* sound_create(uint8_t*, uint32_t, const SoundBoardHooks& hooks) {
    YmfGlue* glue = new (std::nothrow) YmfGlue;
    if (glue)
        glue->hooks = hooks;
    return glue;
}
void sound_destroy(YmfGlue* glue) {
    delete glue;
}
void sound_reset(YmfGlue*) {}
void sound_timer_expired(YmfGlue*, int) {}
void sound_generate(YmfGlue*, int32_t* out, int n) {
    std::memset(out, 0, sizeof(int32_t) * n);
}
size_t sound_save(YmfGlue*, uint8_t*, size_t) {
    return 0;
}
bool sound_restore(YmfGlue*, const uint8_t*, size_t size) {
    return size == 0;
}
