"""Draws the interface's sprites and writes each as data/ui/NAME.png.

Plain Python 3 with only the standard library (zlib, struct, math): the pictures are flat 2D shapes,
so no Blender scene is built. `make assets` runs it through Blender's Python like the other asset
scripts; `python3 scripts/assets/ui_icons.py` runs it just as well.

Every shape is a signed distance field in a -1..1 square (y up), so an edge's coverage is computed
exactly from its distance to the pixel centre: anti-aliased at any size without supersampling. The
shapes are white, so an interface Image's colour tints them; a soft dark outline around each keeps
it readable over a bright sky. Transparent pixels are white too, so mipmaps never darken an edge.
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "ui")

OUTLINE = 0.07        # width of the soft dark outline, in the -1..1 square's units
OUTLINE_ALPHA = 0.55  # its strongest opacity, at the shape's edge


# --- signed distances (negative inside) ---------------------------------------------------------

def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, half_width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - half_width


def capsule(ax, ay, bx, by, r):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy

    def d(x, y):
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - r
    return d


def rounded_box(cx, cy, hx, hy, r, angle=0.0):
    c, s = math.cos(angle), math.sin(angle)

    def d(x, y):
        px, py = x - cx, y - cy
        px, py = c * px + s * py, -s * px + c * py
        qx, qy = abs(px) - hx + r, abs(py) - hy + r
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r
    return d


def polygon(points):
    """Exact distance to a simple polygon, counter-clockwise or not."""
    def d(x, y):
        best = float("inf")
        inside = False
        n = len(points)
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[i - 1]
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
            best = min(best, math.hypot(wx - ex * t, wy - ey * t))
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                inside = not inside
        return -best if inside else best
    return d


def arc(cx, cy, r, half_width, start, end):
    """A ring's part from angle `start` to `end` (radians, counter-clockwise), round ends."""
    ends = [(cx + r * math.cos(a), cy + r * math.sin(a)) for a in (start, end)]
    span = (end - start) % (2 * math.pi)

    def d(x, y):
        a = (math.atan2(y - cy, x - cx) - start) % (2 * math.pi)
        if a <= span:
            return abs(math.hypot(x - cx, y - cy) - r) - half_width
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - half_width
    return d


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def intersect(*shapes):
    return lambda x, y: max(s(x, y) for s in shapes)


def subtract(shape, cut):
    return lambda x, y: max(shape(x, y), -cut(x, y))


def rotated(shape, angle, cx=0.0, cy=0.0):
    c, s = math.cos(-angle), math.sin(-angle)
    return lambda x, y: shape(cx + c * (x - cx) - s * (y - cy), cy + s * (x - cx) + c * (y - cy))


# --- pictures ------------------------------------------------------------------------------------

def render(width, height, layers, outline=True):
    """RGBA rows of `layers`: (distance, alpha, grey, soft) drawn in order, the first one outlined.

    A layer's `soft` > 0 fades its edge over that many units instead of one pixel (glows).
    """
    px = 2.0 / min(width, height)  # one pixel in the square's units
    sx, sy = width / min(width, height), height / min(width, height)
    rows = []
    for j in range(height):
        row = bytearray()
        y = (1 - (j + 0.5) * 2.0 / height) * sy
        for i in range(width):
            x = ((i + 0.5) * 2.0 / width - 1) * sx
            a, c = 0.0, 0.0  # premultiplied grey and alpha
            for k, (shape, alpha, grey, soft) in enumerate(layers):
                d = shape(x, y)
                if k == 0 and outline and d > 0:
                    t = max(0.0, 1.0 - d / OUTLINE)
                    oa = OUTLINE_ALPHA * t * t
                    a, c = a + oa * (1 - a), c * (1 - oa)
                cover = max(0.0, min(1.0, 0.5 - d / (soft if soft > 0 else px)))
                la = alpha * cover
                c = grey * la + c * (1 - la)
                a = la + a * (1 - la)
            grey_out = c / a if a > 1e-6 else 1.0
            row += bytes((round(255 * grey_out),) * 3 + (round(255 * a),))
        rows.append(bytes(row))
    return rows


def write_png(name, width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\x00" + r for r in rows)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    path = os.path.join(OUT, name + ".png")
    with open(path, "wb") as f:
        f.write(png)
    print("icons: wrote", os.path.normpath(path), width, "x", height)


def icon(name, shape, size=128):
    write_png(name, size, size, render(size, size, [(shape, 1.0, 1.0, 0)]))


def blade(length, width, angle, cx=0.0, cy=0.0):
    """A straight sword pointing along `angle`: tapered blade, guard, grip and pommel."""
    base = -length * 0.42
    shape = union(
        polygon([(-width, base), (width, base), (width, length * 0.62), (0, length), (-width, length * 0.62)]),
        rounded_box(0, base - 0.02, width * 3.2, 0.045, 0.04),
        capsule(0, base - 0.05, 0, base - 0.3, width * 0.9),
        circle(0, base - 0.36, width * 1.5),
    )
    return rotated(lambda x, y: shape(x - cx, y - cy), angle - math.pi / 2, cx, cy)


def knife(angle, length=0.95):
    """A throwing knife pointing along `angle` from the centre's lower part."""
    shape = union(
        polygon([(-0.09, 0.0), (0.09, 0.0), (0.05, length * 0.7), (0, length), (-0.05, length * 0.7)]),
        rounded_box(0, -0.03, 0.16, 0.035, 0.03),
        capsule(0, -0.06, 0, -0.32, 0.06),
    )
    return rotated(lambda x, y: shape(x, y + 0.45), angle - math.pi / 2, 0, -0.45)


def pistol(long_body):
    body_end = 0.75 if long_body else 0.55
    parts = [
        rounded_box(0.05 if long_body else -0.05, 0.22, body_end, 0.16, 0.06),          # slide
        rounded_box(-0.38, -0.25, 0.14, 0.36, 0.06, angle=-0.28),                       # grip
        arc(-0.02, -0.02, 0.16, 0.04, math.pi, 2 * math.pi),                            # trigger guard
        rounded_box(body_end + 0.05, 0.26, 0.12, 0.07, 0.03),                           # muzzle
    ]
    if long_body:
        parts += [rounded_box(0.3, -0.25, 0.1, 0.3, 0.04, angle=0.12),                  # magazine
                  rounded_box(-0.82, 0.18, 0.14, 0.12, 0.04)]                           # stock
    return union(*parts)


def main():
    os.makedirs(OUT, exist_ok=True)
    tau = 2 * math.pi

    # Button pictures: white shapes within the round button, about 60% of its size.
    ticks = [capsule(0.42 * math.cos(a), 0.42 * math.sin(a), 0.8 * math.cos(a), 0.8 * math.sin(a), 0.07)
             for a in (0, tau / 4, tau / 2, 3 * tau / 4)]
    icon("fire", union(ring(0, 0, 0.58, 0.07), circle(0, 0, 0.16), *ticks))
    icon("hook", union(
        capsule(0, 0.55, 0, -0.45, 0.08),
        ring(0, 0.7, 0.15, 0.06),
        arc(0, -0.1, 0.55, 0.08, math.radians(200), math.radians(340)),
        polygon([(-0.62, -0.3), (-0.42, -0.2), (-0.72, 0.15)]),
        polygon([(0.62, -0.3), (0.42, -0.2), (0.72, 0.15)]),
        polygon([(-0.1, -0.58), (0.1, -0.58), (0, -0.85)]),
    ))
    icon("jump", union(
        capsule(-0.52, 0.02, 0, 0.5, 0.11), capsule(0, 0.5, 0.52, 0.02, 0.11),
        capsule(-0.4, -0.42, 0, -0.05, 0.09), capsule(0, -0.05, 0.4, -0.42, 0.09),
    ))
    icon("next", union(
        arc(0, 0, 0.55, 0.085, math.radians(25), math.radians(150)),
        arc(0, 0, 0.55, 0.085, math.radians(205), math.radians(330)),
        polygon([(0.52, 0.0), (0.28, 0.3), (0.78, 0.3)]),
        polygon([(-0.52, 0.0), (-0.28, -0.3), (-0.78, -0.3)]),
    ))
    icon("arrow_right", union(capsule(-0.22, 0.5, 0.3, 0, 0.12), capsule(0.3, 0, -0.22, -0.5, 0.12)))
    icon("arrow_left", union(capsule(0.22, 0.5, -0.3, 0, 0.12), capsule(-0.3, 0, 0.22, -0.5, 0.12)))
    icon("check", union(capsule(-0.55, 0.02, -0.18, -0.38, 0.13), capsule(-0.18, -0.38, 0.58, 0.45, 0.13)))
    icon("pause", union(rounded_box(-0.25, 0, 0.12, 0.5, 0.07), rounded_box(0.25, 0, 0.12, 0.5, 0.07)))
    teeth = [rounded_box(0, 0, 0.16, 0.8, 0.05, angle=k * tau / 8) for k in range(4)]
    icon("settings", subtract(union(circle(0, 0, 0.58), *teeth), circle(0, 0, 0.24)))
    icon("coin", subtract(circle(0, 0, 0.85), ring(0, 0, 0.62, 0.05)), size=64)

    # One picture per item, for the weapon indicator and the store.
    icon("item_blade", blade(1.45, 0.1, math.radians(45), 0.0, 0.0))
    icon("item_knives", union(knife(math.radians(48)), knife(math.radians(90)), knife(math.radians(132))))
    icon("item_gun", pistol(False))
    icon("item_rapid_gun", pistol(True))

    # Round button: a translucent disc with a solid rim, so the tint reads and the icon stays on top.
    write_png("button_round", 128, 128, render(128, 128, [
        (circle(0, 0, 0.92), 0.45, 1.0, 0), (ring(0, 0, 0.86, 0.06), 1.0, 1.0, 0)]))
    # Joystick: a ring with a faint floor and four direction marks; a knob with a lit centre.
    marks = [rotated(polygon([(0.62, -0.09), (0.62, 0.09), (0.74, 0.0)]), k * tau / 4) for k in range(4)]
    write_png("joystick_ring", 256, 256, render(256, 256, [
        (circle(0, 0, 0.94), 0.16, 1.0, 0), (ring(0, 0, 0.9, 0.035), 1.0, 1.0, 0),
        (union(*marks), 0.8, 1.0, 0)]))
    write_png("joystick_knob", 128, 128, render(128, 128, [
        (circle(0, 0, 0.9), 0.75, 1.0, 0), (ring(0, 0, 0.84, 0.06), 1.0, 1.0, 0),
        (circle(0, 0, 0.35), 0.35, 1.0, 0.3)]))
    # A hint's marker around the button it speaks of: a bright ring over a soft halo.
    write_png("marker_ring", 128, 128, render(128, 128, [
        (ring(0, 0, 0.8, 0.16), 0.35, 1.0, 0.12), (ring(0, 0, 0.8, 0.045), 1.0, 1.0, 0)], outline=False))
    # A soft round glow (aim dot, pickups' sparkle).
    write_png("soft_circle", 64, 64, render(64, 64, [(circle(0, 0, 0.45), 1.0, 1.0, 0.55)], outline=False))

    # Menu buttons and panels, drawn sliced (imageType "Sliced" with the border given beside each):
    # the corners keep their size and only the straight middle stretches, so every shape stays
    # inside the middle row and column or the corners. Grey below white lets the tint still read.
    # Button: 96 px, corners of 22 px within a 28 px border; a lit band along the top, a darker
    # one along the bottom and a light rim give it depth.
    u = 48.0  # pixels per unit at 96 px
    body = rounded_box(0, 0, 0.93, 0.93, 22 / u)
    write_png("button_rounded", 96, 96, render(96, 96, [
        (body, 1.0, 0.82, 0),
        (intersect(body, rounded_box(0, 0.67, 0.84, 0.18, 0.18)), 0.6, 1.0, 0.12),
        (intersect(body, rounded_box(0, -0.8, 1.0, 0.2, 0.0)), 0.5, 0.6, 0.16),
        (subtract(body, rounded_box(0, 0, 0.87, 0.87, 19 / u)), 0.45, 1.0, 0)]))
    # Panel: 128 px, corners of 30 px within a 40 px border, a faint light rim inside the edge.
    u = 64.0
    body = rounded_box(0, 0, 0.94, 0.94, 30 / u)
    write_png("panel_rounded", 128, 128, render(128, 128, [
        (body, 1.0, 0.9, 0),
        (subtract(body, rounded_box(0, 0, 0.9, 0.9, 27 / u)), 0.35, 1.0, 0)]))
    # Lock for levels not yet reached: a shackle over a body with a keyhole.
    icon("lock", union(
        subtract(rounded_box(0, -0.3, 0.55, 0.42, 0.1),
                 union(circle(0, -0.22, 0.11), polygon([(-0.06, -0.25), (0.06, -0.25), (0.08, -0.52),
                                                        (-0.08, -0.52)]))),
        arc(0, 0.2, 0.34, 0.085, 0.0, math.pi),
        capsule(-0.34, 0.2, -0.34, 0.05, 0.085), capsule(0.34, 0.2, 0.34, 0.05, 0.085)))

    # Bars at the aspect of their rectangles, so the rounded ends are not stretched: a frame with a
    # dark inside, and a fill that is cut straight where it ends.
    for name, w, h in (("bar_health", 400, 32), ("bar_charge", 280, 32)):
        r = 0.9  # end radius in the picture's height units
        sx = w / h
        frame = rounded_box(0, 0, sx - 0.06, 0.94, r)
        write_png(name + "_frame", w, h, render(w, h, [
            (frame, 0.5, 0.0, 0), (subtract(frame, rounded_box(0, 0, sx - 0.22, 0.78, r - 0.16)), 1.0, 1.0, 0)]))
        write_png(name + "_fill", w, h, render(w, h, [
            (rounded_box(0, 0, sx - 0.24, 0.76, r - 0.18), 1.0, 1.0, 0),
            (rounded_box(0, 0.3, sx - 0.4, 0.2, 0.2), 0.25, 1.0, 0.2)], outline=False))

    # The hit-direction cue: a glow along one screen edge, brightest at the edge's middle and fading
    # toward the screen's centre and the corners; one picture per edge.
    edge = circle(0, 1.9, 1.75)
    glow = lambda x, y: edge(x * 1.6, y)
    for name, angle in (("top", 0.0), ("left", tau / 4), ("bottom", tau / 2), ("right", 3 * tau / 4)):
        write_png("hit_" + name, 128, 128, render(128, 128, [(rotated(glow, angle), 1.0, 1.0, 0.8)],
                                                  outline=False))


if __name__ == "__main__":
    main()
