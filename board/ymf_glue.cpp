// Sound chip glue.
#include "board/ymf_glue.h"

uint8_t sound_read(YmfGlue*, int) {
    return 0;
}
void sound_write(YmfGlue*, int, uint8_t) {}
