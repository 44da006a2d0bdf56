"""Builds the first-person hands and weapons and exports data/models/hands.glb, one node per part.

Run headless: blender -b --python scripts/assets/hands.py (make assets does). Each glTF node is one
object of the player's rig in data/templates/player.json, drawn in that object's own space; the
script reads the objects' poses from the template, shapes every part in the space of the hand's
`Model` (engine axes: x right, y up, z forward, metres) and turns it into its object's space, so
the parts meet where the rig puts them. The Blade object keeps the scale that sizes its hit volume,
so its mesh is stored divided by it. The Knife node also arms the thrown knife (its own space,
tip along +z).
Engine axes become Blender's as (x, y, z) -> (-x, -z, y); the exporter turns Blender's z up and -y
forward into glTF's y up and +z forward, and the engine mirrors glTF's x on load.
"""
import json
import math
import os
import sys

import bmesh
import bpy
from mathutils import Matrix, Vector

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import palette  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "data")
OUT = os.path.join(DATA, "models", "hands.glb")

ENGINE_TO_BLENDER = Matrix(((-1, 0, 0, 0), (0, 0, -1, 0), (0, 1, 0, 0), (0, 0, 0, 1)))
MIRROR_X = Matrix.Diagonal((-1, 1, 1, 1))  # a right-hand part made left


def pose_matrix(position=(0, 0, 0), rotation=(0, 0, 0), scale=(1, 1, 1)):
    """The engine's object transform: roll about z, then pitch about x, then yaw about y."""
    pitch, yaw, roll = (math.radians(a) for a in rotation)
    r = Matrix.Rotation(yaw, 4, "Y") @ Matrix.Rotation(pitch, 4, "X") @ Matrix.Rotation(roll, 4, "Z")
    return Matrix.Translation(position) @ r @ Matrix.Diagonal((*scale, 1))


def rig_pose(hand, path, scaled=False):
    """Local-to-`Model` matrix of the object at `path` under Camera/Hands/<hand>/Model; its scales
    only with `scaled` (the models are authored at their size, only the Blade keeps a scale)."""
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
    """One model node: faces added in the rig's space, each with a palette colour, turned into the
    node's own space when built."""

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


# Hands.

def sleeve(part, frame):
    """Jacket sleeve and gauntlet cuff along +z of `frame`, the wrist at its origin."""
    # Long enough that its end stays off screen at the pull's wide field of view.
    part.add(lathe([(0.056, -0.7), (0.05, -0.11), (0.047, -0.055)], 8), "sleeve", frame)
    part.add(lathe([(0.054, -0.075), (0.054, -0.048)], 8), "sleeve_trim", frame)
    part.add(lathe([(0.05, -0.06), (0.047, -0.022), (0.039, 0.0), (0.03, 0.014)], 8), "glove", frame)


def fist(part, frame):
    """A right gloved fist closed round a grip along +z of `frame`: back of the hand outwards (+x),
    fingers curled on the inside, knuckle pad on top, thumb over the grip."""
    part.add(box((0.072, 0.058, 0.08), 0.014), "glove", frame @ at(0.004, 0.004, -0.004))
    for z in (-0.028, -0.008, 0.012, 0.032):
        part.add(box((0.036, 0.036, 0.018), 0.007), "glove", frame @ at(-0.024, -0.016, z))
    for z in (-0.026, -0.006, 0.014, 0.034):  # knuckle pads
        part.add(box((0.026, 0.01, 0.015), 0.003), "glove_pad", frame @ at(0.014, 0.034, z))
    part.add(box((0.024, 0.022, 0.05), 0.007), "glove", frame @ at(-0.028, 0.026, 0.026))


def weapon_arm():
    # Every weapon hand has the same arm and fist objects at the same place.
    arm = Part("Arm", rig_pose("BladeHand", "Arm"))
    # The sleeve runs up the arm object's y; its wrist sits where the fist begins.
    sleeve(arm, arm.pose @ at(0, 0.135, 0) @ Matrix.Rotation(math.radians(-90), 4, "X"))
    hand = Part("Fist", rig_pose("BladeHand", "Fist"))
    fist(hand, hand.pose)
    return [arm, hand]


# Weapons.

def blade():
    frame = rig_pose("BladeHand", "Blade")
    base = frame @ Vector((0, 0, -0.26))
    # Hilt and guard line up with the blade, whatever their objects' own poses.
    hilt = Matrix.Translation(base) @ frame.to_3x3().to_4x4()

    edge = Part("Blade", rig_pose("BladeHand", "Blade", scaled=True))
    # Spine at -x, flats on both faces, a honed bevel down to the edge at +x; the point rises to
    # the spine. As long as the hit volume (0.52), a little broader than it so it reads at a
    # phone's size.
    def section(z, w=1.0):
        return [(-0.03, 0.007 * w, z), (0.004, 0.007 * w, z), (0.032, 0, z), (0.004, -0.007 * w, z),
                (-0.03, -0.007 * w, z)]

    tip = [(-0.024, 0, 0.26)]
    edge.add(loft([section(-0.26), section(0.16), section(0.215, 0.8), tip], [0, 1, 1, 0, 2]),
             ["blade", "blade_edge", "steel"], frame)

    guard = Part("BladeGuard", rig_pose("BladeHand", "Guard"))
    guard.add(box((0.1, 0.022, 0.02), 0.006), "steel_dark", hilt @ at(0, 0, -0.004))
    for x in (-0.052, 0.052):
        guard.add(box((0.018, 0.03, 0.026), 0.006), "gold_deep", hilt @ at(x, 0, -0.004))
    guard.add(box((0.034, 0.032, 0.03), 0.008), "gold_deep", hilt @ at(0, 0, -0.008))

    grip = Part("BladeGrip", rig_pose("BladeHand", "Grip"))
    bands = []
    for k in range(8):  # leather wrap: ridges every 1.6 cm
        z0 = -0.02 - 0.016 * k
        bands += [(0.0165, z0), (0.0165, z0 - 0.01), (0.0145, z0 - 0.012), (0.0145, z0 - 0.016)]
    grip.add(lathe([(0.0145, -0.148)] + list(reversed(bands)) + [(0.0145, -0.018)], 8), "glove_pad", hilt)
    grip.add(lathe([(0.012, -0.172), (0.022, -0.162), (0.022, -0.15), (0.016, -0.142)], 6), "gold_deep", hilt)
    return [edge, guard, grip]


def knife():
    """The throwing knife in its own space, along +z: cord-wrapped handle, small guard, a leaf
    blade with lighter edge bevels."""
    part = Part("Knife", Matrix.Identity(4))
    frame = part.pose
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
    return part


def gun():
    body = Part("GunBody", rig_pose("GunHand", "Body"))
    # Side view (z, y): the receiver, its nose sloping down to the barrel.
    body.add(side_profile([(-0.055, 0.016), (-0.055, 0.08), (-0.046, 0.088), (0.15, 0.088), (0.2, 0.072),
                           (0.2, 0.024), (0.186, 0.012), (-0.04, 0.012)], 0.029, 0.005), "steel_dark")
    body.add(box((0.022, 0.01, 0.17), 0.002), "steel", at(0, 0.092, 0.055))  # top rail
    for x in (-0.009, 0.009):  # rear sight notch
        body.add(box((0.006, 0.014, 0.01), 0.001), "steel", at(x, 0.1, -0.03))
    body.add(box((0.006, 0.014, 0.01), 0.001), "warning", at(0, 0.1, 0.135))  # front sight bead
    # Trigger guard and trigger, in front of the grip.
    body.add(box((0.014, 0.008, 0.062), 0.002), "steel_dark", at(0, -0.027, 0.066))
    body.add(box((0.014, 0.04, 0.008), 0.002), "steel_dark", at(0, -0.01, 0.093))
    body.add(box((0.006, 0.026, 0.007), 0.002), "steel", at(0, -0.002, 0.058))

    grip = Part("GunGrip", rig_pose("GunHand", "Grip"))
    frame = grip.pose
    grip.add(box((0.04, 0.115, 0.056), 0.01), "glove_pad", frame @ at(0, -0.008, 0))
    for y in (-0.04, -0.018, 0.004):  # finger grooves on the front
        grip.add(box((0.034, 0.01, 0.008), 0.003), "steel_dark", frame @ at(0, y, 0.029))
    grip.add(box((0.044, 0.012, 0.062), 0.004), "steel", frame @ at(0, -0.068, 0))  # base plate

    barrel = Part("GunBarrel", rig_pose("GunHand", "Barrel"))
    barrel.add(lathe([(0.019, 0.19), (0.019, 0.275)], 6, phase=0), "steel", at(0, 0.058, 0))
    barrel.add(lathe([(0.021, 0.272), (0.023, 0.28), (0.023, 0.3), (0.02, 0.306)], 8), "steel_dark",
               at(0, 0.058, 0))
    barrel.add(lathe([(0.011, 0.3), (0.011, 0.308)], 8), "sleeve_trim", at(0, 0.058, 0))  # bore

    # The energy cells: the clip's glow material is the game's, tinted as the clip empties.
    clip = Part("Clip", rig_pose("GunHand", "Clip"))
    for z in (0.005, 0.065, 0.125):
        clip.add(box((0.008, 0.03, 0.052), 0.0025), "glow", at(-0.031, 0.05, z))
    back = Part("ClipBack", rig_pose("GunHand", "ClipBack"))
    back.add(box((0.034, 0.036, 0.008), 0.0025), "glow", at(0, 0.052, -0.057))
    return [body, grip, barrel, clip, back]


def hook():
    forearm = Part("HookForearm", rig_pose("HookHand", "Forearm"))
    sleeve(forearm, at(0, -0.022, 0.0))
    fist(forearm, at(0.0, -0.026, 0.044) @ MIRROR_X)

    launcher = Part("Launcher", rig_pose("HookHand", "Launcher"))
    launcher.add(box((0.068, 0.05, 0.15), 0.01), "steel_dark", at(0, 0.03, -0.01))
    for x in (-0.036, 0.036):  # hazard plates on both sides
        launcher.add(box((0.006, 0.03, 0.07), 0.002), "warning", at(x, 0.03, -0.03))
    reel = Matrix.Rotation(math.radians(90), 4, "Y")  # the rope reel lies across the arm
    launcher.add(lathe([(0.02, -0.03), (0.024, -0.024), (0.024, 0.024), (0.02, 0.03)], 8), "steel",
                 at(0, 0.066, -0.035) @ reel)
    for z in (-0.06, 0.035):  # straps round the forearm
        launcher.add(box((0.084, 0.05, 0.014), 0.004), "sleeve_trim", at(0, -0.004, z))

    barrel = Part("HookBarrel", rig_pose("HookHand", "Barrel"))
    barrel.add(lathe([(0.017, 0.06), (0.017, 0.125)], 6, phase=0), "steel", at(0, 0.04, 0))
    barrel.add(lathe([(0.021, 0.12), (0.022, 0.126), (0.022, 0.138), (0.018, 0.142)], 8), "hook_orange",
               at(0, 0.04, 0))

    claw = Part("Claw", rig_pose("HookHand", "Tip/Claw"))
    tip = claw.pose
    claw.add(lathe([(0.013, -0.004), (0.015, 0.004), (0.015, 0.016), (0.0, 0.042)], 6), "steel", tip)
    for k in range(3):  # three prongs, each bending out and hooking back in
        spin = tip @ Matrix.Rotation(2 * math.pi * k / 3, 4, "Z")

        def ring(r, z, s):
            return [(-s, r - s, z), (s, r - s, z), (s, r + s, z), (-s, r + s, z)]

        claw.add(loft([ring(0.008, 0.0, 0.005), ring(0.026, 0.02, 0.0045), ring(0.03, 0.036, 0.004),
                       [(0, 0.018, 0.05)]]), "hook_orange", spin)
    return [forearm, launcher, barrel, claw]


def export(objects, path):
    bpy.ops.object.select_all(action="DESELECT")
    for o in objects:
        o.select_set(True)
    bpy.context.view_layer.objects.active = objects[0]
    bpy.ops.export_scene.gltf(
        filepath=path, export_format="GLB", use_selection=True, export_yup=True, export_apply=True,
        export_normals=True, export_texcoords=False, export_materials="EXPORT", export_colors=False,
        export_cameras=False, export_lights=False, export_animations=False, export_extras=False)


def main():
    palette.reset_scene()
    glow = palette.material("glow")
    bsdf = glow.node_tree.nodes["Principled BSDF"]
    bsdf.inputs["Emission"].default_value = bsdf.inputs["Base Color"].default_value
    bsdf.inputs["Emission Strength"].default_value = 1.0
    parts = weapon_arm() + blade() + gun() + hook()
    parts.append(knife())
    objects = [p.build() for p in parts]
    path = os.path.abspath(OUT)
    export(objects, path)
    print("hands: wrote", path, len(objects), "nodes,", sum(len(o.data.polygons) for o in objects), "faces")


main()
