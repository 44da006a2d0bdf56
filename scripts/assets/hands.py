"""Builds the first-person hands and weapons and exports data/models/hands.glb, one node per part.

Run headless: blender -b --python scripts/assets/hands.py (make assets does). Each glTF node is one
object of the player's rig in data/templates/player.json, drawn in that object's own space; the
script reads the objects' poses from the template, shapes every part in the space of the hand's
`Model` (engine axes: x right, y up, z forward, metres) and turns it into its object's space, so
the parts meet where the rig puts them. The Blade object keeps the scale that sizes its hit volume,
so its mesh is stored divided by it. The Knife node also arms the thrown knife (its own space,
tip along +z). The weapons' shapes live in weapon_parts.py, which the store's displays share.
"""
import math
import os
import sys

from mathutils import Matrix

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import palette  # noqa: E402
from weapon_parts import (DATA, Part, at, blade_edge, blade_grip, blade_guard, blade_hilt, box, export,  # noqa: E402
                          gun_barrel, gun_body, gun_cell_back, gun_cells, gun_grip, knife as knife_shape,
                          lathe, loft, rig_pose)

OUT = os.path.join(DATA, "models", "hands.glb")

MIRROR_X = Matrix.Diagonal((-1, 1, 1, 1))  # a right-hand part made left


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


# Weapons, their shapes from weapon_parts placed where the rig holds them.

def blade():
    frame = rig_pose("BladeHand", "Blade")
    # Hilt and guard line up with the blade, whatever their objects' own poses.
    hilt = blade_hilt(frame)
    edge = Part("Blade", rig_pose("BladeHand", "Blade", scaled=True))
    blade_edge(edge, frame)
    guard = Part("BladeGuard", rig_pose("BladeHand", "Guard"))
    blade_guard(guard, hilt)
    grip = Part("BladeGrip", rig_pose("BladeHand", "Grip"))
    blade_grip(grip, hilt)
    return [edge, guard, grip]


def knife():
    """The throwing knife in its own space, tip along +z."""
    part = Part("Knife", Matrix.Identity(4))
    knife_shape(part, part.pose)
    return part


def gun():
    model = Matrix.Identity(4)
    body = Part("GunBody", rig_pose("GunHand", "Body"))
    gun_body(body, model)
    grip = Part("GunGrip", rig_pose("GunHand", "Grip"))
    gun_grip(grip, grip.pose)
    barrel = Part("GunBarrel", rig_pose("GunHand", "Barrel"))
    gun_barrel(barrel, model)
    # The energy cells: the clip's glow material is the game's, tinted as the clip empties.
    clip = Part("Clip", rig_pose("GunHand", "Clip"))
    gun_cells(clip, model)
    back = Part("ClipBack", rig_pose("GunHand", "ClipBack"))
    gun_cell_back(back, model)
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
