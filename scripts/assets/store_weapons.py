"""Builds the weapons the store shows on its stands and exports data/models/store_weapons.glb.

Run headless: blender -b --python scripts/assets/store_weapons.py (make assets does). The shapes
are the hands' own (weapon_parts.py), enlarged to read on a stand and centred on their node, so a
display turns about the weapon's middle; the guns' grips take the gun hand's angle from
data/templates/player.json, as hands.py does. Engine axes, metres:
  Blade          upright, the point up (+y), the flats facing the shopper (-z)
  Knife          the same, one knife (the store fans three)
  Gun            muzzle along +z, grip down; the scene turns it side-on
  RapidGun       the gun with a long shrouded barrel and a drum, in its own accent colour
  GunCells, RapidGunCells   their guns' energy cells, in the gun's space: the scene gives them a
                 glow material
"""
import math
import os
import sys

import bmesh
from mathutils import Matrix, Vector

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import palette  # noqa: E402
from weapon_parts import (DATA, Part, at, blade_edge, blade_grip, blade_guard, blade_hilt, box, export,  # noqa: E402
                          GUN_BORE_HEIGHT, gun_barrel, gun_body, gun_cell_back, gun_cells, gun_grip, knife, lathe, rig_pose)

OUT = os.path.join(DATA, "models", "store_weapons.glb")

# Display sizes against the hands' models: the stands are seen from a few metres away.
BLADE_SCALE = 1.9  # a 1.3 m blade
KNIFE_SCALE = 3.2  # 0.9 m knives
GUN_SCALE = 2.7  # both guns, so the rapid gun's longer barrel shows

UPRIGHT = Matrix.Rotation(math.radians(-90), 4, "X")  # a weapon's +z up, its +y towards -z
MIRROR_X = Matrix.Diagonal((-1, 1, 1, 1))  # the cells repeated on the gun's right side


def scaled(s):
    return Matrix.Diagonal((s, s, s, 1))


def centre(main, *others):
    """Moves `main`'s faces, and `others` with them, so that its bounding box is centred on the
    node's origin."""
    lo = Vector(tuple(min(v.co[i] for v in main.bm.verts) for i in range(3)))
    hi = Vector(tuple(max(v.co[i] for v in main.bm.verts) for i in range(3)))
    offset = -(lo + hi) / 2
    for p in (main, *others):
        bmesh.ops.translate(p.bm, vec=offset, verts=p.bm.verts)


def blade():
    part = Part("Blade", Matrix.Identity(4))
    frame = scaled(BLADE_SCALE) @ UPRIGHT
    hilt = blade_hilt(frame)
    blade_edge(part, frame)
    blade_guard(part, hilt)
    blade_grip(part, hilt)
    centre(part)
    return [part]


def throwing_knife():
    part = Part("Knife", Matrix.Identity(4))
    knife(part, scaled(KNIFE_SCALE) @ UPRIGHT)
    centre(part)
    return [part]


def pistol(name, frame, sight):
    """The gun's body and grip, the grip at the angle the gun hand holds it."""
    part = Part(name, Matrix.Identity(4))
    gun_body(part, frame, sight)
    gun_grip(part, frame @ rig_pose("GunHand", "Grip"))
    return part


def cells(name, frame):
    part = Part(name, Matrix.Identity(4))
    gun_cells(part, frame)
    gun_cells(part, frame @ MIRROR_X)
    gun_cell_back(part, frame)
    return part


def gun():
    frame = scaled(GUN_SCALE)
    part = pistol("Gun", frame, "warning")
    gun_barrel(part, frame)
    glow = cells("GunCells", frame)
    centre(part, glow)
    return [part, glow]


RAPID_BARREL_END = 0.43  # the muzzle, against the gun's 0.275


def rapid_gun():
    frame = scaled(GUN_SCALE)
    part = pistol("RapidGun", frame, "rapid")
    gun_barrel(part, frame, end=RAPID_BARREL_END, ring="rapid")
    bore = frame @ at(0, GUN_BORE_HEIGHT, 0)
    # A cooling shroud over the barrel's first half, its vents ringed in the accent colour.
    part.add(lathe([(0.026, 0.19), (0.028, 0.2), (0.028, 0.33), (0.024, 0.34)], 6, phase=0), "steel_dark",
             bore)
    for z in (0.225, 0.265, 0.305):
        part.add(lathe([(0.0295, z), (0.0295, z + 0.012)], 6, phase=0), "rapid", bore)
    # The drum under the receiver, ahead of the trigger guard, its axis across the gun.
    across = Matrix.Rotation(math.radians(90), 4, "Y")
    drum = frame @ at(0, -0.03, 0.152) @ across
    part.add(lathe([(0.03, -0.026), (0.046, -0.02), (0.046, 0.02), (0.03, 0.026)], 10), "steel_dark", drum)
    part.add(lathe([(0.0475, -0.007), (0.0475, 0.007)], 10), "rapid", drum)
    for side in (1, -1):  # an accent ring round each face, so the drum reads side-on
        face = drum @ Matrix.Diagonal((1, 1, side, 1))
        part.add(lathe([(0.036, 0.022), (0.036, 0.028)], 10), "rapid", face)
        part.add(lathe([(0.026, 0.024), (0.026, 0.03)], 10), "steel_dark", face)
    part.add(lathe([(0.014, -0.034), (0.014, 0.034)], 6), "steel", drum)  # its hub
    part.add(box((0.03, 0.03, 0.04), 0.004), "steel_dark", frame @ at(0, 0.01, 0.152))  # feed neck
    glow = cells("RapidGunCells", frame)
    centre(part, glow)
    return [part, glow]


def main():
    palette.reset_scene()
    parts = blade() + throwing_knife() + gun() + rapid_gun()
    objects = [p.build() for p in parts]
    path = os.path.abspath(OUT)
    export(objects, path)
    print("store: wrote", path, len(objects), "nodes,", sum(len(o.data.polygons) for o in objects),
          "faces")


main()
