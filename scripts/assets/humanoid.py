"""Builds a rigged low-poly humanoid with Idle and Run clips and exports data/models/humanoid.glb.

Run headless: blender -b --python scripts/assets/humanoid.py (make assets does). The bones are
named after the body parts the enemies' hit zones and ragdolls use (Hips, Chest, Head, LeftArm,
RightArm, LeftLeg, RightLeg); each part's box follows one bone rigidly. 1.8 m tall, feet at the
origin, facing Blender's -y (glTF's +z, the engine's forward); its left side is Blender's +x.
"""
import math
import os
import sys

import bmesh
import bpy
from mathutils import Matrix, Quaternion

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import palette  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "models")
FPS = 24

# bone: (head, tail, parent)
BONES = {
    "Hips": ((0, 0, 0.95), (0, 0, 1.10), None),
    "Chest": ((0, 0, 1.10), (0, 0, 1.46), "Hips"),
    "Head": ((0, 0, 1.50), (0, 0, 1.78), "Chest"),
    "LeftArm": ((0.29, 0, 1.42), (0.29, 0, 0.90), "Chest"),
    "RightArm": ((-0.29, 0, 1.42), (-0.29, 0, 0.90), "Chest"),
    "LeftLeg": ((0.10, 0, 0.95), (0.10, 0, 0.06), "Hips"),
    "RightLeg": ((-0.10, 0, 0.95), (-0.10, 0, 0.06), "Hips"),
}

# part: (bone, min corner, max corner, palette colour)
PARTS = [
    ("Hips", (-0.17, -0.11, 0.88), (0.17, 0.11, 1.10), "armor"),
    ("Chest", (-0.23, -0.14, 1.08), (0.23, 0.14, 1.47), "cloth"),
    ("Head", (-0.12, -0.12, 1.50), (0.12, 0.13, 1.78), "skin"),
    ("LeftArm", (0.23, -0.06, 0.86), (0.35, 0.06, 1.44), "cloth"),
    ("RightArm", (-0.35, -0.06, 0.86), (-0.23, 0.06, 1.44), "cloth"),
    ("LeftLeg", (0.03, -0.08, 0.0), (0.17, 0.08, 0.92), "armor"),
    ("RightLeg", (-0.17, -0.08, 0.0), (-0.03, 0.08, 0.92), "armor"),
]


def armature():
    data = bpy.data.armatures.new("Rig")
    rig = bpy.data.objects.new("Rig", data)
    bpy.context.scene.collection.objects.link(rig)
    bpy.context.view_layer.objects.active = rig
    bpy.ops.object.mode_set(mode="EDIT")
    for name, (head, tail, parent) in BONES.items():
        b = data.edit_bones.new(name)
        b.head, b.tail = head, tail
        if parent:
            b.parent = data.edit_bones[parent]
    bpy.ops.object.mode_set(mode="OBJECT")
    return rig


def body(rig):
    parts = []
    for bone, lo, hi, colour in PARTS:
        def build(bm, lo=lo, hi=hi):
            size = [h - l for l, h in zip(lo, hi)]
            centre = [(l + h) / 2 for l, h in zip(lo, hi)]
            bmesh.ops.create_cube(bm, size=1.0, matrix=Matrix.Translation(centre) @ Matrix.Diagonal((*size, 1.0)))
        obj = palette.mesh_object(bone, build, palette.material(colour))
        group = obj.vertex_groups.new(name=bone)
        group.add(range(len(obj.data.vertices)), 1.0, "REPLACE")
        parts.append(obj)
    mesh = palette.join("Humanoid", parts)
    mesh.parent = rig
    mod = mesh.modifiers.new("Rig", "ARMATURE")
    mod.object = rig
    return mesh


def key_rotations(rig, name, frames, poses):
    """An action of bone rotations: poses[bone] lists (axis, degrees) per key, keys spread over
    `frames`, the last equal to the first so the clip loops."""
    action = bpy.data.actions.new(name)
    rig.animation_data.action = action
    for bone, keys in poses.items():
        pb = rig.pose.bones[bone]
        pb.rotation_mode = "QUATERNION"
        for i, (axis, degrees) in enumerate(keys):
            pb.rotation_quaternion = Quaternion(axis, math.radians(degrees))
            pb.keyframe_insert("rotation_quaternion", frame=1 + i * frames // (len(keys) - 1))
    track = rig.animation_data.nla_tracks.new()
    track.name = name
    track.strips.new(name, 1, action)
    rig.animation_data.action = None
    for pb in rig.pose.bones:
        pb.rotation_quaternion = Quaternion()


def clips(rig):
    rig.animation_data_create()
    x = (1, 0, 0)
    y = (0, 1, 0)
    # Idle: a slow breath and a little sway, 2 s.
    key_rotations(rig, "Idle", 2 * FPS, {
        "Chest": [(x, 0), (x, -3), (x, 0)],
        "Head": [(x, 0), (x, 4), (x, 0)],
        "LeftArm": [(y, 0), (y, 4), (y, 0)],
        "RightArm": [(y, 0), (y, -4), (y, 0)],
    })
    # Run: legs and arms swing against each other, 0.67 s a stride pair.
    swing = 40
    key_rotations(rig, "Run", 16, {
        "LeftLeg": [(x, swing), (x, -swing), (x, swing)],
        "RightLeg": [(x, -swing), (x, swing), (x, -swing)],
        "LeftArm": [(x, -swing), (x, swing), (x, -swing)],
        "RightArm": [(x, swing), (x, -swing), (x, swing)],
        "Chest": [(x, 8), (x, 8), (x, 8)],
    })


def main():
    palette.reset_scene()
    bpy.context.scene.render.fps = FPS
    rig = armature()
    mesh = body(rig)
    clips(rig)
    bpy.ops.object.select_all(action="DESELECT")
    rig.select_set(True)
    mesh.select_set(True)
    bpy.context.view_layer.objects.active = rig
    path = os.path.abspath(os.path.join(OUT, "humanoid.glb"))
    bpy.ops.export_scene.gltf(
        filepath=path, export_format="GLB", use_selection=True, export_yup=True, export_apply=False,
        export_normals=True, export_texcoords=False, export_materials="EXPORT", export_colors=False,
        export_skins=True, export_animations=True, export_nla_strips=True, export_def_bones=True,
        export_cameras=False, export_lights=False, export_extras=False)
    print("humanoid: wrote", path, len(mesh.data.polygons), "faces,", len(rig.data.bones), "bones")


main()
