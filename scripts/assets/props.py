"""Builds the level props and exports each as data/models/NAME.glb.

Run headless: blender -b --python scripts/assets/props.py (make assets does). Sizes match the
colliders in data/templates, so swapping a primitive for its model changes no gameplay:
  barrel  0.6 m across, 0.9 m tall, centred, axis up
  coin    0.5 m across, 0.08 m thick, centred, facing forward (+z)
  crate   1 m cube, centred (the template scales it)
Blender is z up; the glTF exporter turns it y up with Blender's -y facing glTF's +z.
"""
import math
import os
import sys

import bmesh
from mathutils import Matrix

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import palette  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "models")


def ring(bm, r_in, r_out, z0, z1, segments):
    """A closed tube about z: an outer and an inner wall joined top and bottom."""
    rings = []
    for r, z in ((r_out, z0), (r_out, z1), (r_in, z1), (r_in, z0)):
        rings.append([bm.verts.new((r * math.cos(2 * math.pi * i / segments),
                                    r * math.sin(2 * math.pi * i / segments), z)) for i in range(segments)])
    for k in range(4):
        a, b = rings[k], rings[(k + 1) % 4]
        for i in range(segments):
            j = (i + 1) % segments
            bm.faces.new((a[i], a[j], b[j], b[i]))


def cylinder(bm, radius, z0, z1, segments, x=0.0, y=0.0):
    bmesh.ops.create_cone(bm, cap_ends=True, cap_tris=False, segments=segments, radius1=radius,
                          radius2=radius, depth=z1 - z0,
                          matrix=Matrix.Translation((x, y, (z0 + z1) / 2)))


def box(bm, lo, hi):
    size = [h - l for l, h in zip(lo, hi)]
    centre = [(l + h) / 2 for l, h in zip(lo, hi)]
    scale = Matrix.Diagonal((size[0], size[1], size[2], 1.0))
    bmesh.ops.create_cube(bm, size=1.0, matrix=Matrix.Translation(centre) @ scale)


def profile_disc(bm, profile, segments):
    """A closed solid of revolution about z from (radius, z) pairs, bottom to top, capped."""
    loops = [[bm.verts.new((r * math.cos(2 * math.pi * i / segments), r * math.sin(2 * math.pi * i / segments), z))
              for i in range(segments)] for r, z in profile]
    for a, b in zip(loops, loops[1:]):
        for i in range(segments):
            j = (i + 1) % segments
            bm.faces.new((a[i], a[j], b[j], b[i]))
    bm.faces.new(list(reversed(loops[0])))
    bm.faces.new(loops[-1])


def star_prism(bm, points, r_out, r_in, z0, z1):
    """A star with `points` tips, the first pointing along +y, extruded from z0 to z1."""
    outline = []
    for i in range(points * 2):
        a = math.pi / 2 + math.pi * i / points
        r = r_out if i % 2 == 0 else r_in
        outline.append((r * math.cos(a), r * math.sin(a)))
    bottom = [bm.verts.new((x, y, z0)) for x, y in outline]
    top = [bm.verts.new((x, y, z1)) for x, y in outline]
    centre_b, centre_t = bm.verts.new((0, 0, z0)), bm.verts.new((0, 0, z1))
    n = len(outline)
    for i in range(n):
        j = (i + 1) % n
        bm.faces.new((bottom[i], bottom[j], top[j], top[i]))
        bm.faces.new((centre_t, top[i], top[j]))
        bm.faces.new((centre_b, bottom[j], bottom[i]))


def barrel():
    seg = 12
    h = 0.45  # half height

    def paint(bm):
        cylinder(bm, 0.28, -h + 0.03, h - 0.03, seg)

    def stripe(bm):
        ring(bm, 0.27, 0.286, -0.075, 0.075, seg)

    def metal(bm):
        ring(bm, 0.27, 0.30, -h, -h + 0.05, seg)  # bottom rim
        ring(bm, 0.255, 0.30, h - 0.05, h, seg)  # top rim, the lid sits inside it
        for z in (-0.24, 0.24):  # rolling hoops
            ring(bm, 0.27, 0.295, z - 0.022, z + 0.022, seg)
        cylinder(bm, 0.045, h - 0.04, h - 0.005, 8, x=0.13, y=0.05)  # bung

    def lid(bm):
        cylinder(bm, 0.256, h - 0.06, h - 0.02, seg)

    parts = [palette.mesh_object("paint", paint, palette.material("barrel_red")),
             palette.mesh_object("stripe", stripe, palette.material("warning")),
             palette.mesh_object("metal", metal, palette.material("steel_dark")),
             palette.mesh_object("lid", lid, palette.material("steel"))]
    return palette.join("Barrel", parts)


def coin():
    seg = 16

    def disc(bm):
        # Bevelled edge: the faces are 0.06 apart, the rim narrows to them.
        profile_disc(bm, [(0.215, -0.03), (0.25, -0.012), (0.25, 0.012), (0.215, 0.03)], seg)

    def emblem(bm):
        # One star through the disc, standing 1 cm proud of both faces.
        star_prism(bm, 5, 0.14, 0.06, -0.04, 0.04)

    parts = [palette.mesh_object("disc", disc, palette.material("gold")),
             palette.mesh_object("emblem", emblem, palette.material("gold_deep"))]
    obj = palette.join("Coin", parts)
    # Built facing Blender's z; turned to face -y, which the exporter makes glTF's +z. The star's
    # tip turns from +y to +z, up.
    obj.data.transform(Matrix.Rotation(math.radians(90), 4, "X"))
    return obj


def crate():
    e = 0.5      # half size
    beam = 0.12  # frame beams along every edge
    inner = e - beam

    def core(bm):
        # Raw wood inside, seen between the planks and on cut faces.
        box(bm, (-0.45,) * 3, (0.45,) * 3)

    def frame(bm):
        for axis in range(3):
            for s1 in (-1, 1):
                for s2 in (-1, 1):
                    lo, hi = [0.0] * 3, [0.0] * 3
                    lo[axis], hi[axis] = -e, e
                    o1, o2 = [a for a in range(3) if a != axis]
                    lo[o1], hi[o1] = sorted((s1 * e, s1 * inner))
                    lo[o2], hi[o2] = sorted((s2 * e, s2 * inner))
                    box(bm, lo, hi)

    def planks(bm):
        width, gap = 0.235, 0.02
        for axis in range(3):
            u, v = [a for a in range(3) if a != axis]
            for side in (-1, 1):
                for k in (-1, 0, 1):
                    c = k * (width + gap)
                    lo, hi = [0.0] * 3, [0.0] * 3
                    lo[axis], hi[axis] = sorted((side * 0.44, side * 0.48))
                    lo[u], hi[u] = -inner, inner
                    lo[v], hi[v] = c - width / 2, c + width / 2
                    box(bm, lo, hi)

    parts = [palette.mesh_object("core", core, palette.material("wood_cut")),
             palette.mesh_object("frame", frame, palette.material("wood_dark")),
             palette.mesh_object("planks", planks, palette.material("wood"))]
    return palette.union("Crate", parts)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, build in (("barrel", barrel), ("coin", coin), ("crate", crate)):
        palette.reset_scene()
        palette._materials.clear()
        obj = build()
        path = os.path.abspath(os.path.join(OUT, name + ".glb"))
        palette.export_glb(obj, path)
        print("props: wrote", path, len(obj.data.polygons), "faces")


main()
