"""Builds the two enemies as skinned low-poly humanoids: data/models/melee.glb and gunner.glb.

Run headless: blender -b --python scripts/assets/humanoid.py (make assets does). Each body is one
skinned mesh ("Body") on one armature. 1.9 m tall, feet at the origin, facing Blender's -y (glTF's
+z, the engine's forward); its left side is Blender's +x (the engine's -x).

Bones. The body-part bones carry the enemies' hit zones and ragdoll bodies in the game: Chest,
Head, LeftArm, RightArm, LeftLeg, RightLeg. Each one's head sits exactly where that body-part
object is in data/templates/enemy_*.json, pointing up with no roll, so its rest frame in the
exported file is the object's frame (no rotation). The game moves those objects itself (physics,
the animator's JSON tracks), so the clips here never key them. Everything that bends is a
visual-only bone below them, which the game poses from these clips: Hips, Spine and Neck under
Chest; UpperArm, ForeArm and Hand under each arm; UpLeg, Shin and Foot under each leg. Every bone
points up (+z) with no roll, so a pose rotation is about the world axes: +x tips a hanging limb's
end backwards (+y) and leans an upright part forwards.

Weights are smooth: each vertex weighs the few bones nearest to it by inverse distance to their
segments, so shoulders, elbows, hips, knees and the neck bend without tearing; armour pieces
follow one bone rigidly.

Clips (24 fps): Idle, Run, Jump and Hit for both; Slash and Chop (the melee fighter's swings,
whose blade the animator's JSON tracks turn) and Shoot (the gunner's). The animator stretches a
clip to its state's length, so the wind-up lands before the events that hurt.
"""
import math
import os
import sys

import bmesh
import bpy
from mathutils import Euler, Vector

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import palette  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "models")
FPS = 24

# The body-part objects' positions in the templates, in Blender's axes (x = -engine x, z = engine y).
PARTS = {
    "Chest": (0, 0, 1.25),
    "Head": (0, 0, 1.73),
    "LeftArm": (0.33, 0, 1.22),
    "RightArm": (-0.33, 0, 1.22),
    "LeftLeg": (0.13, 0, 0.5),
    "RightLeg": (-0.13, 0, 0.5),
}


def visual_bones(build):
    """bone: (head, parent) of the visual-only bones; `build` scales the shoulders."""
    sx = build["shoulder"]
    bones = {
        "Hips": ((0, 0, 0.98), "Chest"),
        "Spine": ((0, 0, 1.04), "Chest"),
        "Neck": ((0, 0, 1.50), "Spine"),
    }
    for side, s in (("Left", 1), ("Right", -1)):
        bones[side + "UpperArm"] = ((s * sx, 0, 1.46), side + "Arm")
        bones[side + "ForeArm"] = ((s * 0.33, 0, 1.20), side + "UpperArm")
        bones[side + "Hand"] = ((s * 0.34, 0, 0.97), side + "ForeArm")
        bones[side + "UpLeg"] = ((s * 0.12, 0, 0.93), side + "Leg")
        bones[side + "Shin"] = ((s * 0.13, 0, 0.50), side + "UpLeg")
        bones[side + "Foot"] = ((s * 0.13, 0, 0.09), side + "Shin")
    return bones


def segments(build):
    """The weighted bones' segments, for the distance weights."""
    sx = build["shoulder"]
    seg = {
        "Hips": ((0, 0, 0.84), (0, 0, 1.02)),
        "Spine": ((0, 0, 1.04), (0, 0, 1.44)),
        "Neck": ((0, 0, 1.48), (0, 0, 1.58)),
        "Head": ((0, 0, 1.62), (0, 0, 1.9)),
    }
    for side, s in (("Left", 1), ("Right", -1)):
        seg[side + "UpperArm"] = ((s * sx, 0, 1.44), (s * 0.33, 0, 1.21))
        seg[side + "ForeArm"] = ((s * 0.33, 0, 1.19), (s * 0.34, 0, 0.98))
        seg[side + "Hand"] = ((s * 0.34, 0, 0.96), (s * 0.34, 0, 0.84))
        seg[side + "UpLeg"] = ((s * 0.12, 0, 0.92), (s * 0.13, 0, 0.51))
        seg[side + "Shin"] = ((s * 0.13, 0, 0.49), (s * 0.13, 0, 0.10))
        seg[side + "Foot"] = ((s * 0.13, 0, 0.07), (s * 0.13, -0.14, 0.04))
    return seg


def armature(build):
    data = bpy.data.armatures.new("Rig")
    rig = bpy.data.objects.new("Rig", data)
    bpy.context.scene.collection.objects.link(rig)
    bpy.context.view_layer.objects.active = rig
    bpy.ops.object.mode_set(mode="EDIT")
    heads = dict((name, (head, "Chest" if name != "Chest" else None)) for name, head in PARTS.items())
    heads.update(visual_bones(build))
    order = ["Chest"] + [n for n in heads if n != "Chest"]
    for name in order:
        head, _ = heads[name]
        b = data.edit_bones.new(name)
        b.head = head
        b.tail = (head[0], head[1], head[2] + 0.08)
        b.roll = 0
    for name in order:
        parent = heads[name][1]
        if parent:
            data.edit_bones[name].parent = data.edit_bones[parent]
            data.edit_bones[name].use_connect = False
    bpy.ops.object.mode_set(mode="OBJECT")
    return rig


# ---------------------------------------------------------------------------------------- mesh


def tube(rings, sides=8, cap_bottom=True, cap_top=True):
    """A build function: a closed tube through horizontal rings (x, y, z, rx, ry), bottom to top."""
    def build(bm):
        loops = []
        for (x, y, z, rx, ry) in rings:
            loops.append([bm.verts.new((x + rx * math.cos(2 * math.pi * (i + 0.5) / sides),
                                        y + ry * math.sin(2 * math.pi * (i + 0.5) / sides), z))
                          for i in range(sides)])
        for a, b in zip(loops, loops[1:]):
            for i in range(sides):
                j = (i + 1) % sides
                bm.faces.new((a[i], a[j], b[j], b[i]))
        if cap_bottom:
            bm.faces.new(list(reversed(loops[0])))
        if cap_top:
            bm.faces.new(loops[-1])
    return build


def box(lo, hi):
    def build(bm):
        xs, ys, zs = zip(lo, hi)
        v = [bm.verts.new((xs[i & 1], ys[i >> 1 & 1], zs[i >> 2 & 1])) for i in range(8)]
        for f in ((0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (2, 6, 7, 3), (0, 4, 6, 2), (1, 3, 7, 5)):
            bm.faces.new([v[i] for i in f])
    return build


def limb(x, top, rings, sides=8):
    """Rings (z, r) of a vertical limb at x (with a little forward y where given)."""
    return tube([(x + dx, dy, z, r, r) for (z, r, dx, dy) in rings], sides)


def body_parts(kind):
    """(name, build, colour, weighting): weighting is a list of candidate bones (smooth) or one
    bone name (rigid)."""
    melee = kind == "melee"
    cloth, dark = ("melee", "melee_dark") if melee else ("gunner", "gunner_dark")
    b = 1.12 if melee else 0.92  # bulk
    arms = ["LeftUpperArm", "RightUpperArm"]
    legs = ["LeftUpLeg", "RightUpLeg"]
    parts = [
        # Torso: belt and hips in armour, the chest in the fighter's colour.
        ("pelvis", tube([(0, 0, 0.84, 0.15 * b, 0.11 * b), (0, 0, 0.96, 0.18 * b, 0.12 * b),
                         (0, 0, 1.04, 0.17 * b, 0.115 * b)]), "armor", ["Hips", "Spine"] + legs),
        ("chest", tube([(0, 0, 1.04, 0.17 * b, 0.115 * b), (0, -0.01, 1.18, 0.2 * b, 0.13 * b),
                        (0, -0.015, 1.34, 0.25 * b, 0.15 * b), (0, 0, 1.45, 0.23 * b, 0.13 * b),
                        (0, 0, 1.52, 0.09, 0.08)]), cloth, ["Hips", "Spine", "Neck"] + arms),
        ("neck", tube([(0, 0, 1.49, 0.065, 0.065), (0, 0, 1.63, 0.06, 0.06)], 6), "skin",
         ["Spine", "Neck", "Head"]),
        ("head", tube([(0, -0.005, 1.58, 0.09, 0.1), (0, -0.01, 1.66, 0.12, 0.125), (0, 0, 1.79, 0.12, 0.125),
                       (0, 0.005, 1.87, 0.08, 0.085)]), "skin", "Head"),
    ]
    for side, s in (("Left", 1), ("Right", -1)):
        x = s * 0.335
        chain = [side + "UpperArm", side + "ForeArm", side + "Hand", "Spine"]
        leg = [side + "UpLeg", side + "Shin", side + "Foot", "Hips"]
        ra = 0.085 * b
        parts += [
            (side + "Sleeve", limb(x, 1.47, [(1.17, 0.066 * b, 0, 0), (1.3, 0.075 * b, 0, 0),
                                            (1.47, ra, -s * 0.04, 0)]), cloth, chain),
            (side + "Glove", limb(x, 1.17, [(0.96, 0.052 * b, 0.005 * s, 0), (1.08, 0.06 * b, 0, 0),
                                           (1.19, 0.068 * b, 0, 0)]), "armor", chain),
            (side + "Hand", limb(x, 0.96, [(0.83, 0.04, 0.005 * s, -0.01), (0.9, 0.06, 0.005 * s, -0.01),
                                          (0.97, 0.05, 0.005 * s, 0)], 6), "skin", chain),
            (side + "Thigh", limb(s * 0.125, 0.95, [(0.46, 0.075 * b, 0, 0), (0.7, 0.095 * b, 0, 0),
                                                   (0.95, 0.11 * b, -s * 0.01, 0)]), dark, leg),
            (side + "Boot", limb(s * 0.13, 0.5, [(0.06, 0.062 * b, 0, 0), (0.3, 0.075 * b, 0, 0),
                                                (0.52, 0.08 * b, 0, 0)]), "armor", leg),
            (side + "Foot", box((s * 0.13 - 0.06 * b, -0.17, 0.0), (s * 0.13 + 0.06 * b, 0.06, 0.1)), "armor",
             [side + "Foot", side + "Shin"]),
        ]
    if melee:
        # Pauldrons, a helmet with a tall crest, and a belt plate: wide and heavy.
        for side, s in (("Left", 1), ("Right", -1)):
            parts.append((side + "Pauldron", tube([(s * 0.31, 0, 1.40, 0.12, 0.12), (s * 0.32, 0, 1.50, 0.13, 0.13),
                                                   (s * 0.30, 0, 1.56, 0.08, 0.09)], 8), "armor",
                          side + "UpperArm"))
        parts += [
            ("helmet", tube([(0, 0, 1.71, 0.135, 0.14), (0, 0, 1.82, 0.13, 0.135), (0, 0.005, 1.9, 0.085, 0.09)]),
             "armor", "Head"),
            ("crest", box((-0.022, -0.13, 1.86), (0.022, 0.16, 2.02)), "melee_dark", "Head"),
            ("plate", box((-0.12, -0.15, 1.0), (0.12, -0.1, 1.1)), "steel", "Hips"),
        ]
    else:
        # A helmet with a wide glowing visor, and a backpack: slim and technical.
        parts += [
            ("helmet", tube([(0, 0.005, 1.66, 0.13, 0.135), (0, 0, 1.8, 0.13, 0.135), (0, 0.01, 1.9, 0.09, 0.095)]),
             "steel_dark", "Head"),
            ("visor", box((-0.11, -0.15, 1.7), (0.11, -0.1, 1.77)), "visor", "Head"),
            ("pack", box((-0.14, 0.1, 1.08), (0.14, 0.25, 1.44)), "steel_dark", "Spine"),
            ("antenna", box((0.08, 0.17, 1.44), (0.105, 0.195, 1.7)), "steel", "Spine"),
            ("strap", box((-0.16, -0.145, 1.38), (0.16, -0.12, 1.42)), "gunner_dark", "Spine"),
        ]
    return parts


def seg_distance(p, a, b):
    a, b = Vector(a), Vector(b)
    ab = b - a
    t = max(0.0, min(1.0, (p - a).dot(ab) / max(ab.dot(ab), 1e-9)))
    return (p - (a + ab * t)).length


def weigh(obj, weighting, segs):
    """Vertex groups for one part: rigid to a bone, or smooth over the candidate bones."""
    if isinstance(weighting, str):
        obj.vertex_groups.new(name=weighting).add(range(len(obj.data.vertices)), 1.0, "REPLACE")
        return
    groups = {name: obj.vertex_groups.new(name=name) for name in weighting}
    for v in obj.data.vertices:
        d = [(seg_distance(v.co, *segs[n]), n) for n in weighting]
        d.sort()
        d = d[:3]
        w = [(1.0 / (dist + 0.015) ** 4, n) for dist, n in d]
        total = sum(x for x, _ in w)
        for x, n in w:
            if x / total >= 0.03:
                groups[n].add([v.index], x / total, "REPLACE")


def body(rig, kind, build):
    segs = segments(build)
    objs = []
    for name, fn, colour, weighting in body_parts(kind):
        obj = palette.mesh_object(name, fn, palette.material(colour))
        weigh(obj, weighting, segs)
        objs.append(obj)
    mesh = palette.join("Body", objs, merge=False)
    mesh.parent = rig
    mod = mesh.modifiers.new("Rig", "ARMATURE")
    mod.object = rig
    return mesh


# ---------------------------------------------------------------------------------------- clips


def clip(rig, name, frames, keys):
    """An action of bone rotations: keys[bone] lists (time 0..1, (x, y, z) degrees), Euler XYZ
    in the bone's axes (the world's, every bone pointing up). Bones not listed stay at rest."""
    action = bpy.data.actions.new(name)
    rig.animation_data.action = action
    for pb in rig.pose.bones:
        pb.rotation_mode = "QUATERNION"
    for bone, track in keys.items():
        pb = rig.pose.bones[bone]
        for t, (x, y, z) in track:
            pb.rotation_quaternion = Euler((math.radians(x), math.radians(y), math.radians(z)), "XYZ").to_quaternion()
            pb.keyframe_insert("rotation_quaternion", frame=1 + round(t * frames))
    track = rig.animation_data.nla_tracks.new()
    track.name = name
    track.strips.new(name, 1, action)
    rig.animation_data.action = None
    for pb in rig.pose.bones:
        pb.rotation_quaternion = (1, 0, 0, 0)


def loop(*values):
    """Evenly spaced keys over a loop, the first repeated at the end."""
    values = list(values) + [values[0]]
    return [(i / (len(values) - 1), v) for i, v in enumerate(values)]


def both(keys, side_keys):
    """Left-side keys mirrored onto the right: y and z turn the other way; the right side runs half
    a loop behind when `offset`."""
    for bone, (track, offset) in side_keys.items():
        keys["Left" + bone] = track
        n = len(track) - 1
        right = []
        for i, (t, (x, y, z)) in enumerate(track):
            src = track[(i + n // 2) % n if offset else i][1]
            right.append((t, (src[0], -src[1], -src[2])))
        keys["Right" + bone] = right
    return keys


def clips(rig, kind):
    rig.animation_data_create()
    melee = kind == "melee"
    # Idle, 2 s: breathing, a slight guard; the weapon arm steady.
    clip(rig, "Idle", 2 * FPS, both({
        "Spine": loop((2, 0, 0), (4, 0, 1), (2, 0, 0), (3, 0, -1)),
        "Neck": loop((-2, 0, 0), (-3, 0, 2), (-2, 0, 0), (-3, 0, -2)),
        "Hips": loop((0, 0, 0), (0, 0, 1), (0, 0, 0), (0, 0, -1)),
    }, {
        "UpperArm": (loop((-4, -6, 0), (-6, -8, 0), (-4, -6, 0), (-5, -7, 0)), False),
        "ForeArm": (loop((-18, 0, 0), (-22, 0, 0), (-18, 0, 0), (-20, 0, 0)), False),
        "UpLeg": (loop((-3, -2, 0), (-3, -2, 0)), False),
        "Shin": (loop((5, 0, 0), (6, 0, 0)), False),
    }))
    # Run, a stride pair: thighs and knees drive, arms swing against the legs, the body leans in.
    carry = 0.35  # the weapon arm swings less: its hand holds the weapon where the game keeps it
    run = both({
        "Spine": loop((12, 0, 7), (10, 0, 0), (12, 0, -7), (10, 0, 0)),
        "Hips": loop((0, 0, -8), (0, 0, 0), (0, 0, 8), (0, 0, 0)),
        "Neck": loop((-10, 0, -5), (-9, 0, 0), (-10, 0, 5), (-9, 0, 0)),
    }, {
        "UpLeg": (loop((-38, 0, 0), (-5, 0, 0), (32, 0, 0), (0, 0, 0)), True),
        "Shin": (loop((12, 0, 0), (20, 0, 0), (35, 0, 0), (85, 0, 0)), True),
        "Foot": (loop((-15, 0, 0), (0, 0, 0), (20, 0, 0), (10, 0, 0)), True),
        "UpperArm": (loop((32, -6, 0), (0, -6, 0), (-32, -6, 0), (0, -6, 0)), True),
        "ForeArm": (loop((-45, 0, 0), (-55, 0, 0), (-70, 0, 0), (-55, 0, 0)), True),
    })
    for bone in ("RightUpperArm", "RightForeArm"):
        run[bone] = [(t, (v[0] * carry - (10 if bone == "RightForeArm" else 0), v[1], v[2])) for t, v in run[bone]]
    clip(rig, "Run", 16, run)
    # Jump, looped while airborne: knees tucked, arms up for balance.
    clip(rig, "Jump", 14, both({"Spine": loop((8, 0, 0), (10, 0, 0))}, {
        "UpLeg": (loop((-45, 0, 0), (-50, 0, 0)), False),
        "Shin": (loop((70, 0, 0), (75, 0, 0)), False),
        "UpperArm": (loop((-20, -30, 0), (-25, -35, 0)), False),
        "ForeArm": (loop((-40, 0, 0), (-45, 0, 0)), False),
    }))
    # Hit, 0.4 s: knocked back and recovering.
    clip(rig, "Hit", 10, both({
        "Spine": [(0, (0, 0, 0)), (0.25, (-18, 0, 6)), (1, (0, 0, 0))],
        "Neck": [(0, (0, 0, 0)), (0.25, (-20, 0, 0)), (1, (0, 0, 0))],
    }, {
        "UpperArm": ([(0, (0, 0, 0)), (0.25, (-25, -30, 0)), (1, (0, 0, 0))], False),
        "ForeArm": ([(0, (-15, 0, 0)), (0.25, (-50, 0, 0)), (1, (-15, 0, 0))], False),
    }))
    if melee:
        # Slash, 0.9 s (the blow at 0.35 s): coil to the right, uncoil through the swing to the left.
        stance = {"LeftUpLeg": [(0, (-3, 0, 0)), (0.25, (-22, 0, 0)), (0.55, (-22, 0, 0)), (1, (-3, 0, 0))],
                  "LeftShin": [(0, (5, 0, 0)), (0.25, (28, 0, 0)), (0.55, (28, 0, 0)), (1, (5, 0, 0))],
                  "RightUpLeg": [(0, (-3, 0, 0)), (0.25, (14, 0, 0)), (0.55, (14, 0, 0)), (1, (-3, 0, 0))],
                  "RightShin": [(0, (5, 0, 0)), (0.25, (18, 0, 0)), (0.55, (18, 0, 0)), (1, (5, 0, 0))]}
        slash = {
            "Spine": [(0, (2, 0, 0)), (0.22, (-6, 0, -30)), (0.39, (16, 0, 32)), (0.6, (10, 0, 20)), (1, (2, 0, 0))],
            "Hips": [(0, (0, 0, 0)), (0.22, (0, 0, -12)), (0.39, (0, 0, 14)), (1, (0, 0, 0))],
            "Neck": [(0, (-2, 0, 0)), (0.22, (4, 0, 26)), (0.39, (-10, 0, -26)), (1, (-2, 0, 0))],
            "LeftUpperArm": [(0, (-4, -6, 0)), (0.22, (-50, -20, 0)), (0.39, (35, -35, 0)), (1, (-4, -6, 0))],
            "LeftForeArm": [(0, (-18, 0, 0)), (0.22, (-70, 0, 0)), (0.39, (-30, 0, 0)), (1, (-18, 0, 0))],
            "RightUpperArm": [(0, (-4, 6, 0)), (0.22, (-10, 14, 0)), (0.39, (-18, -4, 0)), (1, (-4, 6, 0))],
            "RightForeArm": [(0, (-18, 0, 0)), (0.22, (-30, 0, 0)), (0.39, (-12, 0, 0)), (1, (-18, 0, 0))],
        }
        slash.update(stance)
        clip(rig, "Slash", round(0.9 * FPS), slash)
        # Chop, 1 s (the blow at 0.45 s): rear back and up, then drive down over the front foot.
        chop = {
            "Spine": [(0, (2, 0, 0)), (0.3, (-16, 0, -6)), (0.47, (26, 0, 4)), (0.65, (18, 0, 0)), (1, (2, 0, 0))],
            "Neck": [(0, (-2, 0, 0)), (0.3, (8, 0, 0)), (0.47, (-18, 0, 0)), (1, (-2, 0, 0))],
            "LeftUpperArm": [(0, (-4, -6, 0)), (0.3, (-120, -15, 0)), (0.47, (20, -10, 0)), (1, (-4, -6, 0))],
            "LeftForeArm": [(0, (-18, 0, 0)), (0.3, (-40, 0, 0)), (0.47, (-20, 0, 0)), (1, (-18, 0, 0))],
            "RightUpperArm": [(0, (-4, 6, 0)), (0.3, (-14, 8, 0)), (0.47, (-20, 0, 0)), (1, (-4, 6, 0))],
            "RightForeArm": [(0, (-18, 0, 0)), (0.3, (-28, 0, 0)), (0.47, (-10, 0, 0)), (1, (-18, 0, 0))],
        }
        chop.update(stance)
        clip(rig, "Chop", FPS, chop)
    else:
        # Shoot, 0.8 s (the shot at 0.3 s): bring the off hand to the gun, brace, kick back, lower.
        aim_l = (-62, -30, 0)
        clip(rig, "Shoot", round(0.8 * FPS), {
            "Spine": [(0, (2, 0, 0)), (0.25, (6, 0, -12)), (0.375, (-6, 0, -12)), (0.55, (4, 0, -10)), (1, (2, 0, 0))],
            "Neck": [(0, (-2, 0, 0)), (0.25, (-4, 0, 12)), (0.375, (2, 0, 12)), (1, (-2, 0, 0))],
            "LeftUpperArm": [(0, (-4, -6, 0)), (0.25, aim_l), (0.375, (-55, -30, 0)), (0.6, aim_l), (1, (-4, -6, 0))],
            "LeftForeArm": [(0, (-18, 0, 0)), (0.25, (-45, 0, 0)), (0.6, (-45, 0, 0)), (1, (-18, 0, 0))],
            "RightUpperArm": [(0, (-4, 6, 0)), (0.25, (-8, 4, 0)), (0.375, (-2, 4, 0)), (1, (-4, 6, 0))],
            "RightForeArm": [(0, (-18, 0, 0)), (0.25, (-22, 0, 0)), (0.375, (-14, 0, 0)), (1, (-18, 0, 0))],
            "LeftUpLeg": [(0, (-3, 0, 0)), (0.25, (-15, -4, 0)), (0.6, (-15, -4, 0)), (1, (-3, 0, 0))],
            "LeftShin": [(0, (5, 0, 0)), (0.25, (15, 0, 0)), (0.6, (15, 0, 0)), (1, (5, 0, 0))],
        })


# ---------------------------------------------------------------------------------------- export


def export(kind, build):
    palette.reset_scene()
    palette.clear_materials()
    bpy.context.scene.render.fps = FPS
    rig = armature(build)
    mesh = body(rig, kind, build)
    clips(rig, kind)
    bpy.ops.object.select_all(action="DESELECT")
    rig.select_set(True)
    mesh.select_set(True)
    bpy.context.view_layer.objects.active = rig
    path = os.path.abspath(os.path.join(OUT, kind + ".glb"))
    bpy.ops.export_scene.gltf(
        filepath=path, export_format="GLB", use_selection=True, export_yup=True, export_apply=False,
        export_normals=True, export_texcoords=False, export_materials="EXPORT", export_colors=False,
        export_skins=True, export_animations=True, export_nla_strips=True, export_def_bones=False,
        export_force_sampling=True, export_frame_step=1,
        export_cameras=False, export_lights=False, export_extras=False)
    print(kind + ": wrote", path, len(mesh.data.polygons), "faces,", len(rig.data.bones), "bones")


export("melee", {"shoulder": 0.29})
export("gunner", {"shoulder": 0.27})
