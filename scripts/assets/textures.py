"""Writes the surface textures and particle sprites as PNGs under data/textures.

Pure Python (the standard library only: zlib for the PNG stream), so it runs in Blender's Python
(make assets runs every script here with blender -b) and in a plain python3 alike; Blender's image
API would only add a scene to bake through. Every pattern is built from periodic noise and shapes
that wrap, so surfaces tile without seams.

Surfaces are mostly light neutral values: the material's colour tints them, so one texture serves
every level's colour scheme. Sprites are white with the shape in alpha; the particle colour tints them.
  concrete      256 px  cast panels with seams, tie holes and grain
  metal_plate   256 px  four plates with bevelled seams and rivets, brushed
  wood_painted  256 px  four painted planks, the paint worn through to the grain
  trim          128 px  a hazard stripe band with a bright edge: platform and wall tops
  wood_inner    128 px  raw wood fibres, the inside of a cut crate
  particle_*     64 px  dot, spark, debris, smoke, flash
"""
import math
import os
import random
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "textures")


def write_png(name, size, pixels, alpha):
    """pixels: rows top to bottom of (r, g, b[, a]) floats 0..1."""
    channels = 4 if alpha else 3
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for px in row:
            for c in px[:channels]:
                raw.append(max(0, min(255, int(round(c * 255)))))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    colour_type = 6 if alpha else 2
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, colour_type, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    path = os.path.join(OUT, name + ".png")
    with open(path, "wb") as f:
        f.write(png)
    print("textures: wrote", os.path.relpath(path, os.path.join(OUT, "..", "..")))


class Noise:
    """Value noise on a lattice that wraps every `period` cells: tileable by construction."""

    def __init__(self, seed, period):
        rng = random.Random(seed)
        self.period = period
        self.values = [rng.random() for _ in range(period * period)]

    def at(self, x, y):
        p = self.period
        x0, y0 = int(math.floor(x)), int(math.floor(y))
        fx, fy = x - x0, y - y0
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        v = self.values
        a = v[(y0 % p) * p + x0 % p]
        b = v[(y0 % p) * p + (x0 + 1) % p]
        c = v[((y0 + 1) % p) * p + x0 % p]
        d = v[((y0 + 1) % p) * p + (x0 + 1) % p]
        return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy


def fbm(seed, size, base, octaves):
    """A tileable fractal noise field, size x size, values about 0..1: `base` cells over the texture."""
    layers = [Noise(seed + k, base << k) for k in range(octaves)]
    field = []
    for y in range(size):
        row = []
        for x in range(size):
            total, amp, norm = 0.0, 1.0, 0.0
            for k, n in enumerate(layers):
                s = (base << k) / size
                total += amp * n.at(x * s, y * s)
                norm += amp
                amp *= 0.5
            row.append(total / norm)
        field.append(row)
    return field


def wrap_dist(a, b, size):
    d = abs(a - b) % size
    return min(d, size - d)


def grey(v):
    return (v, v, v)


def concrete():
    size = 256
    n = fbm(11, size, 4, 5)
    fine = fbm(12, size, 32, 2)
    rng = random.Random(13)
    pits = [(rng.randrange(size), rng.randrange(size), rng.uniform(0.6, 1.6)) for _ in range(90)]
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            v = 0.72 + 0.22 * (n[y][x] - 0.5) + 0.12 * (fine[y][x] - 0.5)
            # Panel seams every half texture, slightly recessed with a lit lower lip.
            sx, sy = x % 128, y % 128
            if sx < 2 or sy < 2:
                v *= 0.55
            elif sy == 2 or sx == 2:
                v *= 1.08
            # Tie holes near each panel's corners.
            for hx, hy in ((20, 20), (108, 20), (20, 108), (108, 108)):
                r = math.hypot(sx - hx, sy - hy)
                if r < 3.2:
                    v *= 0.6 + 0.25 * r / 3.2
            row.append(v)
        rows.append(row)
    for px, py, r in pits:
        for dy in range(-2, 3):
            for dx in range(-2, 3):
                if dx * dx + dy * dy <= r * r:
                    yy, xx = (py + dy) % size, (px + dx) % size
                    rows[yy][xx] *= 0.9
    write_png("concrete", size, [[grey(v) for v in row] for row in rows], False)


def metal_plate():
    size = 256
    brushed = Noise(21, 64)
    n = fbm(22, size, 4, 3)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            streak = brushed.at(x / 32.0, y * 0.9) - 0.5
            v = 0.7 + 0.08 * streak + 0.12 * (n[y][x] - 0.5)
            sx, sy = x % 128, y % 128
            # Seam: a dark groove, a lit top-left bevel, a shaded bottom-right one.
            if sx < 2 or sy < 2:
                v = 0.22
            elif sx < 5 or sy < 5:
                v += 0.14
            elif sx > 123 or sy > 123:
                v -= 0.12
            for cx in (12, 116):
                for cy in (12, 116):
                    r = math.hypot(sx - cx, sy - cy)
                    if r < 4.5:
                        # A domed rivet, lit from the top left.
                        v = 0.55 + 0.4 * max(0.0, 1 - math.hypot(sx - cx + 1.5, sy - cy + 1.5) / 4.5)
                    elif r < 6:
                        v -= 0.1
            row.append(grey(v))
        rows.append(row)
    write_png("metal_plate", size, rows, False)


def wood_painted():
    size = 256
    grain = Noise(31, 16)
    wear = fbm(32, size, 8, 4)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            plank, py = divmod(y, 64)
            # Grain runs along x; each plank's pattern is shifted so neighbours differ.
            g = grain.at(x / 16.0 + plank * 3.7, (py + plank * 17) / 6.0)
            wood = 0.42 + 0.2 * g
            paint = 0.86 + 0.05 * (g - 0.5)
            # Paint chipped through along the noise's peaks and the plank edges, blended at the rim.
            chip = max(0.0, min(1.0, (wear[y][x] - (0.7 if py >= 5 else 0.6)) * 12))
            v = paint + (wood + 0.15 - paint) * chip
            if py < 2:
                v = 0.18  # the gap between planks
            elif py == 2 or py == 63:
                v *= 0.8
            # Nail heads where the planks cross the hidden battens.
            for cx in (30, 158):
                if math.hypot(x - cx, py - 32) < 2.2:
                    v = 0.35
            row.append((v, v * 0.98, v * 0.95))
        rows.append(row)
    write_png("wood_painted", size, rows, False)


def trim():
    size = 128
    n = fbm(41, size, 8, 3)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            stripe = ((x + y) // 32) % 2 == 0
            v = 0.95 if stripe else 0.16
            # Worn: the stripes' paint chips along the noise.
            if n[y][x] > 0.7:
                v = 0.5
            v += 0.06 * (n[y][x] - 0.5)
            row.append(grey(v))
        rows.append(row)
    write_png("trim", size, rows, False)


def wood_inner():
    size = 128
    fibre = Noise(51, 32)
    knots = fbm(52, size, 4, 2)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            w = knots[y][x]
            # Fibres along y, bent around the slow noise: rings seen across a cut board.
            t = x / 4.0 + 6.0 * w
            ring = 0.5 + 0.5 * math.sin(t * 2 * math.pi / 8.0 * 2)
            f = fibre.at(x / 2.0, y / 16.0)
            v = 0.74 + 0.12 * ring + 0.1 * (f - 0.5)
            row.append((v, v * 0.96, v * 0.9))
        rows.append(row)
    write_png("wood_inner", size, rows, False)


def sprite(name, alpha_at):
    size = 64
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            u, v = (x + 0.5) / size * 2 - 1, (y + 0.5) / size * 2 - 1
            a = max(0.0, min(1.0, alpha_at(u, v)))
            row.append((1.0, 1.0, 1.0, a))
        rows.append(row)
    write_png("particle_" + name, size, rows, True)


def particles():
    sprite("dot", lambda u, v: math.exp(-4.0 * (u * u + v * v)) * (1 - min(1.0, u * u + v * v)))
    # A streak along x: the spark's quad is stretched along its motion.
    sprite("spark", lambda u, v: math.exp(-40.0 * v * v) * (1 - abs(u)) ** 0.6 * (1 - min(1.0, u * u + v * v)))
    # A broken chunk: a lumpy polygon, solid inside, with a soft rim.
    lumps = [0.78, 0.62, 0.9, 0.55, 0.85, 0.7, 0.95]
    def chunk(u, v):
        ang = math.atan2(v, u) / (2 * math.pi) * len(lumps)
        i = int(math.floor(ang)) % len(lumps)
        f = ang - math.floor(ang)
        radius = lumps[i] * (1 - f) + lumps[(i + 1) % len(lumps)] * f
        return (radius - math.hypot(u, v)) * 12
    sprite("debris", chunk)
    puff = Noise(61, 8)
    def smoke(u, v):
        r = math.hypot(u, v)
        lump = puff.at((u + 1) * 3, (v + 1) * 3)
        return (1 - r / (0.65 + 0.35 * lump)) * 1.4 * (0.55 + 0.45 * lump)
    sprite("smoke", smoke)
    def flash(u, v):
        r = math.hypot(u, v)
        ang = math.atan2(v, u)
        rays = 0.5 + 0.5 * math.cos(ang * 6)
        return math.exp(-9 * r * r) + 0.6 * rays ** 8 * max(0.0, 1 - r)
    sprite("flash", flash)


def main():
    os.makedirs(OUT, exist_ok=True)
    concrete()
    metal_plate()
    wood_painted()
    trim()
    wood_inner()
    particles()


main()
