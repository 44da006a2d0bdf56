"""The shapes and weapon parts the first-person hands (hands.py) and the store's displays
(store_weapons.py) are built from, so both draw the same weapons.

Shapes are bmeshes about their own origin; a weapon part adds its faces to a `Part` through a
frame, in engine axes (x right, y up, z forward, metres). Engine axes become Blender's as
(x, y, z) -> (-x, -z, y); the exporter turns Blender's z up and -y forward into glTF's y up and +z
forward, and the engine mirrors glTF's x on load.
"""
import json
import math
import os

import bmesh
import bpy
from mathutils import Matrix, Vector

import palette

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "data")

ENGINE_TO_BLENDER = Matrix(((-1, 0, 0, 0), (0, 0, -1, 0), (0, 1, 0, 0), (0, 0, 0, 1)))


def pose_matrix(position=(0, 0, 0), rotation=(0, 0, 0), scale=(1, 1, 1)):
    """The engine's object transform: roll about z, then pitch about x, then yaw about y."""
    pitch, yaw, roll = (math.radians(a) for a in rotation)
    r = Matrix.Rotation(yaw, 4, "Y") @ Matrix.Rotation(pitch, 4, "X") @ Matrix.Rotation(roll, 4, "Z")
    return Matrix.Translation(position) @ r @ Matrix.Diagonal((*scale, 1))


def rig_pose(hand, path, scaled=False):
    """Local-to-`Model` matrix of the object at `path` under Camera/Hands/<hand>/Model of
    templates/player.json; its scales only with `scaled` (the models are authored at their size,
    only the Blade keeps a scale)."""
    with open(os.path.join(DATA, "templates", "player.json")) as f:
        obj = json.load(f)
    for name in ("Camera", "Hands", hand, "Model"):
        obj = next(c for c in obj["children"] if c["name"] == name)
    m = Matrix.Identity(4)
    for name in path.split("/"):
        obj = next(c for c in obj["children"] if c["name"] == name)
        scale = obj.get("scale", (1, 1, 1)) if scaled else (1, 1, 1)
        m = m @ pose_matrix(obj.get("position", (0, 0, 0)), obj.get("rotation", (0, 0, 0)), scale)
    return m


class Part:
    """One model node: faces added in a shared space (the hand's `Model`, or the display's), each
    with a palette colour, turned into the node's own space (`pose` is that space's node) when
    built."""

    def __init__(self, name, pose):
        self.name = name
        self.pose = pose
        self.bm = bmesh.new()
        self.colours = []

    def add(self, src, colours, matrix=None):
        """Copies the faces of `src` (then freed), moved by `matrix`; a face's material index picks
        its colour from `colours` (one name: every face)."""
        colours = [colours] if isinstance(colours, str) else colours
        slots = []
        for c in colours:
            if c not in self.colours:
                self.colours.append(c)
            slots.append(self.colours.index(c))
        matrix = matrix or Matrix.Identity(4)
        verts = {v: self.bm.verts.new(matrix @ v.co) for v in src.verts}
        for f in src.faces:
            nf = self.bm.faces.new([verts[v] for v in f.verts])
            nf.material_index = slots[min(f.material_index, len(slots) - 1)]
        src.free()

    def build(self):
        bm = self.bm
        bmesh.ops.transform(bm, matrix=ENGINE_TO_BLENDER @ self.pose.inverted(), verts=bm.verts)
        bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
        me = bpy.data.meshes.new(self.name)
        bm.to_mesh(me)
        bm.free()
        for p in me.polygons:
            p.use_smooth = False
        for c in self.colours:
            me.materials.append(palette.material(c))
        obj = bpy.data.objects.new(self.name, me)
        bpy.context.scene.collection.objects.link(obj)
        return obj


# Shapes, each a new bmesh about its own origin.

def box(size, bevel=0.0):
    """A box of `size`, its edges cut by a flat bevel of `bevel` metres."""
    bm = bmesh.new()
    bmesh.ops.create_cube(bm, size=1.0, matrix=Matrix.Diagonal((*size, 1)))
    if bevel > 0:
        bmesh.ops.bevel(bm, geom=bm.edges[:], offset=bevel, segments=1, profile=0.5, affect="EDGES",
                        clamp_overlap=True)
    return bm


def lathe(profile, segments, phase=0.5):
    """A closed solid about z from (radius, z) pairs, back to front; a radius of 0 ends in a point.
    `phase` turns the corners so that an even count has flat faces on top and at the sides."""
    bm = bmesh.new()
    rings = []
    for r, z in profile:
        if r == 0:
            rings.append([bm.verts.new((0, 0, z))])
            continue
        rings.append([bm.verts.new((r * math.cos(2 * math.pi * (i + phase) / segments),
                                    r * math.sin(2 * math.pi * (i + phase) / segments), z))
                      for i in range(segments)])
    _skin(bm, rings, None)
    return bm


def loft(sections, materials=None):
    """A closed solid through rings of points (each ring the same count, or one point for a tip);
    `materials[i]` is the material index of the band from corner i to i + 1."""
    bm = bmesh.new()
    rings = [[bm.verts.new(p) for p in ring] for ring in sections]
    _skin(bm, rings, materials)
    return bm


def _skin(bm, rings, materials):
    def band(i):
        return materials[i] if materials else 0

    for a, b in zip(rings, rings[1:]):
        n = max(len(a), len(b))
        for i in range(n):
            j = (i + 1) % n
            if len(a) == 1:
                f = bm.faces.new((a[0], b[j], b[i]))
            elif len(b) == 1:
                f = bm.faces.new((a[i], a[j], b[0]))
            else:
                f = bm.faces.new((a[i], a[j], b[j], b[i]))
            f.material_index = band(i)
    for ring in (rings[0], rings[-1]):
        if len(ring) > 2:
            bm.faces.new(ring)


def side_profile(outline, half_width, bevel=0.0):
    """A convex outline of (z, y) points, extruded across x from -half_width to +half_width."""
    sections = [[(x, y, z) for z, y in outline] for x in (-half_width, half_width)]
    bm = loft(sections)
    if bevel > 0:
        bmesh.ops.bevel(bm, geom=bm.edges[:], offset=bevel, segments=1, profile=0.5, affect="EDGES",
                        clamp_overlap=True)
    return bm


def at(x, y, z):
    return Matrix.Translation((x, y, z))


# The blade: its edge runs along +z of the blade's frame, from z = -0.26 to the point at +0.26; the
# hilt's frame sits on the edge's base, pointing the same way, guard and grip behind it.

BLADE_HALF_LENGTH = 0.26


def blade_hilt(frame):
    """The hilt's frame for a blade frame: at the edge's base, turned as the blade, unscaled."""
    base = frame @ Vector((0, 0, -BLADE_HALF_LENGTH))
    return Matrix.Translation(base) @ frame.to_3x3().to_4x4()


def blade_edge(part, frame):
    # Spine at -x, flats on both faces, a honed bevel down to the edge at +x; the point rises to
    # the spine. As long as the hand's hit volume (0.52), a little broader than it so it reads at
    # a phone's size.
    def section(z, w=1.0):
        return [(-0.03, 0.007 * w, z), (0.004, 0.007 * w, z), (0.032, 0, z), (0.004, -0.007 * w, z),
                (-0.03, -0.007 * w, z)]

    tip = [(-0.024, 0, BLADE_HALF_LENGTH)]
    part.add(loft([section(-BLADE_HALF_LENGTH), section(0.16), section(0.215, 0.8), tip], [0, 1, 1, 0, 2]),
             ["blade", "blade_edge", "steel"], frame)


def blade_guard(part, hilt):
    part.add(box((0.1, 0.022, 0.02), 0.006), "steel_dark", hilt @ at(0, 0, -0.004))
    for x in (-0.052, 0.052):
        part.add(box((0.018, 0.03, 0.026), 0.006), "gold_deep", hilt @ at(x, 0, -0.004))
    part.add(box((0.034, 0.032, 0.03), 0.008), "gold_deep", hilt @ at(0, 0, -0.008))


def blade_grip(part, hilt):
    bands = []
    for k in range(8):  # leather wrap: ridges every 1.6 cm
        z0 = -0.02 - 0.016 * k
        bands += [(0.0165, z0), (0.0165, z0 - 0.01), (0.0145, z0 - 0.012), (0.0145, z0 - 0.016)]
    part.add(lathe([(0.0145, -0.148)] + list(reversed(bands)) + [(0.0145, -0.018)], 8), "glove_pad", hilt)
    part.add(lathe([(0.012, -0.172), (0.022, -0.162), (0.022, -0.15), (0.016, -0.142)], 6), "gold_deep", hilt)


# The throwing knife, along +z of its frame from the pommel (z = -0.062) to the point (0.215).

def knife(part, frame):
    """Cord-wrapped handle, small guard, a leaf blade with lighter edge bevels."""
    part.add(lathe([(0.0, -0.062), (0.012, -0.058), (0.014, -0.05), (0.014, -0.044)], 6), "steel", frame)
    wrap = []
    for k in range(5):
        z0 = -0.044 + 0.018 * k
        wrap += [(0.0115, z0), (0.0125, z0 + 0.004), (0.0125, z0 + 0.014), (0.0115, z0 + 0.018)]
    part.add(lathe(wrap, 6), "glove_pad", frame)
    part.add(box((0.042, 0.014, 0.01), 0.003), "steel_dark", frame @ at(0, 0, 0.05))

    def section(z, half):
        inner, t = half * 0.45, 0.0032
        return [(-half, 0, z), (-inner, t, z), (inner, t, z), (half, 0, z), (inner, -t, z), (-inner, -t, z)]

    part.add(loft([section(0.055, 0.011), section(0.12, 0.018), section(0.17, 0.012), [(0, 0, 0.215)]],
                  [1, 0, 1, 1, 0, 1]), ["blade", "blade_edge"], frame)


# The gun, in the gun hand's `Model` space (the muzzle along +z, the bore 0.058 above its origin);
# the grip is shaped in its own frame, tilted as the hand holds it.

GUN_BORE_HEIGHT = 0.058


def gun_body(part, frame, sight="warning"):
    # Side view (z, y): the receiver, its nose sloping down to the barrel.
    part.add(side_profile([(-0.055, 0.016), (-0.055, 0.08), (-0.046, 0.088), (0.15, 0.088), (0.2, 0.072),
                           (0.2, 0.024), (0.186, 0.012), (-0.04, 0.012)], 0.029, 0.005), "steel_dark", frame)
    part.add(box((0.022, 0.01, 0.17), 0.002), "steel", frame @ at(0, 0.092, 0.055))  # top rail
    for x in (-0.009, 0.009):  # rear sight notch
        part.add(box((0.006, 0.014, 0.01), 0.001), "steel", frame @ at(x, 0.1, -0.03))
    part.add(box((0.006, 0.014, 0.01), 0.001), sight, frame @ at(0, 0.1, 0.135))  # front sight bead
    # Trigger guard and trigger, in front of the grip.
    part.add(box((0.014, 0.008, 0.062), 0.002), "steel_dark", frame @ at(0, -0.027, 0.066))
    part.add(box((0.014, 0.04, 0.008), 0.002), "steel_dark", frame @ at(0, -0.01, 0.093))
    part.add(box((0.006, 0.026, 0.007), 0.002), "steel", frame @ at(0, -0.002, 0.058))


def gun_grip(part, frame):
    part.add(box((0.04, 0.115, 0.056), 0.01), "glove_pad", frame @ at(0, -0.008, 0))
    for y in (-0.04, -0.018, 0.004):  # finger grooves on the front
        part.add(box((0.034, 0.01, 0.008), 0.003), "steel_dark", frame @ at(0, y, 0.029))
    part.add(box((0.044, 0.012, 0.062), 0.004), "steel", frame @ at(0, -0.068, 0))  # base plate


def gun_barrel(part, frame, end=0.275, ring="sleeve_trim"):
    """The barrel from the body's nose to `end`, then its muzzle; `ring` colours the bore."""
    bore = frame @ at(0, GUN_BORE_HEIGHT, 0)
    part.add(lathe([(0.019, 0.19), (0.019, end)], 6, phase=0), "steel", bore)
    part.add(lathe([(0.021, end - 0.003), (0.023, end + 0.005), (0.023, end + 0.025), (0.02, end + 0.031)], 8),
             "steel_dark", bore)
    part.add(lathe([(0.011, end + 0.025), (0.011, end + 0.033)], 8), ring, bore)


def gun_cells(part, frame):
    """The energy cells down the body's left side (the game tints their glow as the clip empties)."""
    for z in (0.005, 0.065, 0.125):
        part.add(box((0.008, 0.03, 0.052), 0.0025), "glow", frame @ at(-0.031, 0.05, z))


def gun_cell_back(part, frame):
    part.add(box((0.034, 0.036, 0.008), 0.0025), "glow", frame @ at(0, 0.052, -0.057))


def export(objects, path):
    """Writes `objects` as one binary glTF, a node each, with their materials and flat normals."""
    bpy.ops.object.select_all(action="DESELECT")
    for o in objects:
        o.select_set(True)
    bpy.context.view_layer.objects.active = objects[0]
    bpy.ops.export_scene.gltf(
        filepath=path, export_format="GLB", use_selection=True, export_yup=True, export_apply=True,
        export_normals=True, export_texcoords=False, export_materials="EXPORT", export_colors=False,
        export_cameras=False, export_lights=False, export_animations=False, export_extras=False)
