#!/usr/bin/env python3
"""Writes the video scene cartridge's tile graphics (graphics pair 1, from 0x400000).

4-bit tiles (128 bytes, upper nibble = left pixel), tile numbers from 0x8000:
  0 solid value 1            1 checker of 2 and 3 (4 x 4 blocks)
  2 ring of value 4          3 diagonal stripes of 5-8
  4 disc of value 9          5 triangle of value 10 (x >= y), for flips
  6 column ramp 1-15         7 row ramp 1-15
8-bit tiles (256 bytes) from byte 0x1000 of the pair, tile numbers from 0x4010:
  0 the per-pixel alpha ramp 192 + (x + y) * 2   1 value 16 y + x
"""
import sys


def tile4(fn):
    out = bytearray()
    for y in range(16):
        for x in range(0, 16, 2):
            out.append((fn(x, y) & 15) << 4 | (fn(x + 1, y) & 15))
    return out


def tile8(fn):
    return bytearray(fn(x, y) & 255 for y in range(16) for x in range(16))


def ring(x, y):
    return 4 if x in (0, 15) or y in (0, 15) or x in (1, 14) or y in (1, 14) else 0


def disc(x, y):
    return 9 if (2 * x - 15) ** 2 + (2 * y - 15) ** 2 < 196 else 0


tiles4 = [
    lambda x, y: 1,
    lambda x, y: 2 if ((x // 4) + (y // 4)) % 2 == 0 else 3,
    ring,
    lambda x, y: 5 + (x + y) // 2 % 4,
    disc,
    lambda x, y: 10 if x >= y else 0,
    lambda x, y: 1 + x % 15,
    lambda x, y: 1 + y % 15,
]
tiles8 = [
    lambda x, y: 192 + (x + y) * 2,
    lambda x, y: 16 * y + x,
]

data = bytearray()
for fn in tiles4:
    data += tile4(fn)
data += bytearray(0x1000 - len(data))
for fn in tiles8:
    data += tile8(fn)
with open(sys.argv[1], "wb") as f:
    f.write(data)
