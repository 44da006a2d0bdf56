#!/usr/bin/env python3
"""Draws the game's app icon (a hooked rope across an orange ring on the night-blue ground) at the
sizes the web app manifest names, as PNG files: web-icon.py OUT_DIR SIZE..."""
import math
import struct
import sys
import zlib

GROUND = (16, 20, 28)
ORANGE = (240, 138, 36)
STEEL = (214, 222, 232)


def coverage(distance, half_width, pixel):
    """How much of a pixel a band of half_width around a curve covers (a one-pixel ramp)."""
    return max(0.0, min(1.0, (half_width - distance) / pixel + 0.5))


def draw(size):
    rows = []
    px = 1.0 / size
    for j in range(size):
        row = bytearray([0])  # filter: none
        for i in range(size):
            # Centre of the pixel in -1..1, y up.
            x = (i + 0.5) / size * 2 - 1
            y = 1 - (j + 0.5) / size * 2
            colour = list(GROUND)
            r = math.hypot(x, y)
            ring = coverage(abs(r - 0.56), 0.09, 2 * px)
            # The rope: a diagonal from bottom-left to the hook at the top-right.
            t = max(0.0, min(1.0, ((x + 0.62) * 0.7071 + (y + 0.62) * 0.7071) / 1.75))
            cx, cy = -0.62 + t * 1.237, -0.62 + t * 1.237
            rope = coverage(math.hypot(x - cx, y - cy), 0.045, 2 * px)
            # The hook's head: a small diamond at the rope's end.
            hook = coverage(abs(x - 0.62) + abs(y - 0.62), 0.17, 2 * px)
            for a, c in ((ring, ORANGE), (rope, STEEL), (hook, STEEL)):
                colour = [round(colour[k] * (1 - a) + c[k] * a) for k in range(3)]
            row += bytes(colour)
        rows.append(bytes(row))
    return b"".join(rows)


def png(size):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(draw(size), 9))
            + chunk(b"IEND", b""))


if __name__ == "__main__":
    out = sys.argv[1]
    for s in sys.argv[2:]:
        with open(f"{out}/icon-{s}.png", "wb") as f:
            f.write(png(int(s)))
