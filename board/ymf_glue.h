// Glue between the board and the YMF278B sound chip core.
#pragma once

#include <cstdint>

struct YmfGlue;

// Chip port access; port is taken modulo 8.
uint8_t sound_read(YmfGlue* glue, int port);
void sound_write(YmfGlue* glue, int port, uint8_t value);
