"""The game's shared palette and the helpers every asset script builds with.

Colours are picked as display (sRGB) values, the way an artist reads them; Blender's materials take
linear values, so `material()` converts them, and the engine turns the exported linear factors back
into display values. One small palette keeps every prop in the same art direction: saturated
warning and pickup colours on muted metal and wood, readable on a phone screen.
"""
import bpy
import bmesh

# name: (r, g, b) in sRGB, 0..1
PALETTE = {
    "barrel_red":   (0.74, 0.14, 0.10),  # explosive: the one saturated red in a level
    "warning":      (0.96, 0.76, 0.16),  # hazard stripes
    "steel_dark":   (0.20, 0.22, 0.25),  # hoops, rims, bolts
    "steel":        (0.50, 0.53, 0.57),  # lids, bare metal
    "blade":        (0.70, 0.76, 0.83),  # blade flats
    "blade_edge":   (0.93, 0.97, 1.00),  # honed bevels, lighter so an edge reads at a glance
    "sleeve":       (0.22, 0.29, 0.42),  # the player's jacket
    "sleeve_trim":  (0.13, 0.16, 0.24),  # cuffs and straps on it
    "glove":        (0.56, 0.36, 0.21),  # the player's leather gloves
    "glove_pad":    (0.27, 0.18, 0.12),  # knuckle pads and grip wraps
    "glow":         (0.20, 0.95, 1.00),  # energy cells; the game tints it at run time
    "hook_orange":  (0.95, 0.55, 0.15),  # the grapple's claw, the colour of what it can catch
    "rapid":        (0.55, 0.92, 0.32),  # the rapid gun's accents, the green of its store icon
    "gold":         (1.00, 0.78, 0.12),  # pickups
    "gold_deep":    (0.80, 0.52, 0.06),  # emblems and rims on pickups
    "wood":         (0.72, 0.47, 0.24),  # planks
    "wood_dark":    (0.45, 0.28, 0.14),  # frames and braces
    "wood_cut":     (0.94, 0.80, 0.56),  # raw wood inside, shown on cut faces
    "cloth":        (0.75, 0.20, 0.15),  # fighters' tunics
    "armor":        (0.30, 0.32, 0.36),  # fighters' plates and boots
    "skin":         (0.93, 0.72, 0.55),
    # Enemies keep the hues players know them by: the melee fighter violet, the gunner red.
    "melee":        (0.45, 0.20, 0.60),  # melee fighter's tunic and sleeves
    "melee_dark":   (0.24, 0.11, 0.33),  # its trousers and plume
    "gunner":       (0.75, 0.20, 0.15),  # gunner's suit
    "gunner_dark":  (0.38, 0.10, 0.08),  # its trousers and pack straps
    "visor":        (0.35, 0.90, 1.00),  # the gunner's visor, the one bright cool colour on it
}


def srgb_to_linear(c):
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def reset_scene():
    """An empty scene, so every script starts from the same state."""
    bpy.ops.wm.read_factory_settings(use_empty=True)


_materials = {}


def clear_materials():
    """Forgets the materials made so far: a script exporting several files resets the scene
    between them, which deletes them."""
    _materials.clear()


def material(palette_name, material_name=None):
    """The material of a palette colour, made once per script run; its name is what the engine
    sees (one glTF material per name)."""
    name = material_name or palette_name
    if name in _materials:
        return _materials[name]
    r, g, b = PALETTE[palette_name]
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    bsdf = m.node_tree.nodes["Principled BSDF"]
    bsdf.inputs["Base Color"].default_value = (srgb_to_linear(r), srgb_to_linear(g), srgb_to_linear(b), 1.0)
    bsdf.inputs["Roughness"].default_value = 0.8
    bsdf.inputs["Metallic"].default_value = 0.0
    m.diffuse_color = (srgb_to_linear(r), srgb_to_linear(g), srgb_to_linear(b), 1.0)
    _materials[name] = m
    return m


def mesh_object(name, build, mat):
    """A new object whose mesh `build(bm)` fills, all of its faces in `mat`, flat shaded."""
    me = bpy.data.meshes.new(name)
    bm = bmesh.new()
    build(bm)
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    bm.to_mesh(me)
    bm.free()
    for p in me.polygons:
        p.use_smooth = False
    me.materials.append(mat)
    obj = bpy.data.objects.new(name, me)
    bpy.context.scene.collection.objects.link(obj)
    return obj


def join(name, parts, merge=True):
    """Joins parts into one object named `name` (one mesh, one material slot per material);
    `merge` welds coincident corners of one material."""
    bpy.ops.object.select_all(action="DESELECT")
    for p in parts:
        p.select_set(True)
    bpy.context.view_layer.objects.active = parts[0]
    bpy.ops.object.join()
    obj = bpy.context.view_layer.objects.active
    obj.name = name
    obj.data.name = name
    bpy.ops.object.transform_apply(location=True, rotation=True, scale=True)
    if not merge:
        return obj
    # Coincident vertices of one material merge, so faces share corners where they touch.
    bm = bmesh.new()
    bm.from_mesh(obj.data)
    bmesh.ops.remove_doubles(bm, verts=bm.verts, dist=1e-5)
    bm.to_mesh(obj.data)
    bm.free()
    return obj


def union(name, parts):
    """Merges overlapping closed parts into one closed solid named `name`, each face keeping its
    part's material, so a plane cut through it has one outline to cap."""
    base = parts[0]
    for other in parts[1:]:
        mod = base.modifiers.new("union", "BOOLEAN")
        mod.operation = "UNION"
        mod.solver = "EXACT"
        mod.material_mode = "TRANSFER"
        mod.use_self = True
        mod.object = other
        bpy.context.view_layer.objects.active = base
        bpy.ops.object.modifier_apply(modifier=mod.name)
        bpy.data.objects.remove(other, do_unlink=True)
    base.name = name
    base.data.name = name
    bm = bmesh.new()
    bm.from_mesh(base.data)
    bmesh.ops.dissolve_limit(bm, angle_limit=0.001, verts=bm.verts, edges=bm.edges, delimit={"MATERIAL"})
    bm.to_mesh(base.data)
    bm.free()
    return base


def export_glb(obj, path):
    """Writes one object as a binary glTF (Y up), with its materials and flat normals."""
    bpy.ops.object.select_all(action="DESELECT")
    obj.select_set(True)
    bpy.context.view_layer.objects.active = obj
    bpy.ops.export_scene.gltf(
        filepath=path, export_format="GLB", use_selection=True, export_yup=True, export_apply=True,
        export_normals=True, export_texcoords=False, export_materials="EXPORT", export_colors=False,
        export_cameras=False, export_lights=False, export_animations=False, export_extras=False)
