#!/usr/bin/env python3
"""Lays a trim stripe along the top edges of a level's platforms, pads and walls.

Usage: level_trim.py data/scenes/level1.json [...]  (rewrites each scene in place; run again after
moving a box). Every upright box drawn with a level material (records/materials/level*) gets draw-only
strips named BOXTrim0.. right after it: no collider, so nothing a player, enemy or the navigation
mesh touches changes. Thin boxes (walls, cover) get one slab over their whole top; wide ones four
strips around the rim. Strips stand 1 cm proud of the top and 2 cm out past the sides.
The trim material is the box's level material's scheme: level2_wall.json -> level2_trim.json.
"""
import json
import re
import sys

WIDTH = 0.25   # metres of a rim strip
DEPTH = 0.08   # metres the strip reaches down the sides
PROUD = 0.01   # above the top, so the stripe wins over the top face
OVER = 0.02    # past the sides
SLAB_BELOW = 1.0  # boxes this thin or thinner get one slab


def trim_material(material):
    scheme = re.match(r"records/materials/(level\d*)_", material)
    return "records/materials/%s_trim.json" % scheme.group(1) if scheme else None


def strips(pos, scale):
    sx, sy, sz = scale
    top = pos[1] + sy / 2 + PROUD - DEPTH / 2
    if min(sx, sz) <= SLAB_BELOW:
        return [([pos[0], top, pos[2]], [sx + 2 * OVER, DEPTH, sz + 2 * OVER])]
    ex, ez = sx / 2 + OVER - WIDTH / 2, sz / 2 + OVER - WIDTH / 2
    along_z = sz + 2 * OVER - 2 * WIDTH
    return [([pos[0], top, pos[2] - ez], [sx + 2 * OVER, DEPTH, WIDTH]),
            ([pos[0], top, pos[2] + ez], [sx + 2 * OVER, DEPTH, WIDTH]),
            ([pos[0] - ex, top, pos[2]], [WIDTH, DEPTH, along_z]),
            ([pos[0] + ex, top, pos[2]], [WIDTH, DEPTH, along_z])]


def rounded(v):
    return [round(x, 4) for x in v]


TRIM_LINE = re.compile(r'^\s*\{"name": "[^"]+Trim\d+".*$\n?', re.M)


def main(paths):
    for path in paths:
        with open(path) as f:
            text = TRIM_LINE.sub("", f.read())
        # Strips from an earlier run went last; the comma before them goes with them.
        text = re.sub(r",(\s*\n\s*\]\s*\}\s*)$", r"\1", text)
        scene = json.loads(text)
        lines = []
        for o in scene["objects"]:
            if any(abs(a) > 1e-6 for a in o.get("rotation", [0, 0, 0])) or o.get("children"):
                continue
            renderer = next((c for c in o.get("components", []) if c["type"] == "MeshRenderer"), None)
            mesh = next((c for c in o.get("components", []) if c["type"] == "MeshFilter"), None)
            if not renderer or not mesh or mesh.get("mesh") != "cube" or not renderer.get("materials"):
                continue
            material = trim_material(renderer["materials"][0])
            if not material:
                continue
            for i, (p, s) in enumerate(strips(o.get("position", [0, 0, 0]), o.get("scale", [1, 1, 1]))):
                lines.append(json.dumps({"name": "%sTrim%d" % (o["name"], i), "position": rounded(p),
                                         "scale": rounded(s),
                                         "components": [{"type": "MeshFilter", "mesh": "cube"},
                                                        {"type": "MeshRenderer", "materials": [material],
                                                         "castShadows": False}]}))
        # Appended after every other object, one a line, so the rest of the file is left as it is.
        end = re.search(r"(\s*\n\s*\]\s*\}\s*)$", text)
        text = text[:end.start()] + "".join(",\n    " + line for line in lines) + text[end.start():]
        json.loads(text)
        with open(path, "w") as f:
            f.write(text)
        print("level_trim: wrote", path, len(lines), "strips")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1:])
