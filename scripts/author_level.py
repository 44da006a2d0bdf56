#!/usr/bin/env python3
"""Writes the level scenes, and tests/scenarios/LEVEL_complete.scenario.json by extending its touches chunk by
chunk from sim dumps.

Usage: author_level.py scene LEVEL writes data/scenes/LEVEL.json from its layout in this file;
author_level.py level1|level2|level3|level1_flow writes the scenario (needs the release build's tetherblade).
level1_flow starts in scene 0, loads level 1 through the loading manager and plays on past the end menu
(tests/scenarios/level1_flow.scenario.json).
"""
import json, math, subprocess, sys, os

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import level_trim  # noqa: E402  (the edge stripes every written scene gets)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIM = os.path.join(ROOT, "build/release/tetherblade")
PAD = "Player/Canvas/InputPanel/LookPad"
STICK = "Player/Canvas/InputPanel/Joystick"
FIRE = "Player/Canvas/InputPanel/FireButton"
NEXT = "Player/Canvas/InputPanel/NextWeaponButton"
HOOK = "Player/Canvas/InputPanel/GrappleButton"
DEG_PER_PX = 0.165  # look pad turn per pixel of drag, measured on the first level's hook scenario
CHUNK = 6
# A first start owns the blade and the knives only: a level run is given the gun, bought, at frame 0
# (its saved list, the hands made from it, then the full list as the store would leave it).
GRANT_GUN = [{'frame': 0,
  'set': {'object': 'ref:tag:Player/PlayerInventory.updatedSave',
          'component': 'UpdatedSaveSystem',
          'field': 'boughtitems'},
  'value': [{'item': 'records/items/gun.json',
             'stackableAmount': 0,
             'price': 1500,
             'requiredLevel': 1,
             'bought': True}]},
 {'frame': 0,
  'call': {'object': 'tag:Player', 'component': 'PlayerInventory', 'method': 'AddSpecificHands'},
  'args': []},
 {'frame': 0,
  'set': {'object': 'ref:tag:Player/PlayerInventory.updatedSave',
          'component': 'UpdatedSaveSystem',
          'field': 'boughtitems'},
  'value': [{'item': 'records/items/blade.json',
             'stackableAmount': 0,
             'price': 0,
             'requiredLevel': 1,
             'bought': True},
            {'item': 'records/items/knives.json',
             'stackableAmount': 3,
             'price': 150,
             'requiredLevel': 1,
             'bought': False},
            {'item': 'records/items/gun.json',
             'stackableAmount': 0,
             'price': 1500,
             'requiredLevel': 1,
             'bought': True}]}]

# Per level: build index, enemies, the enemy hooked first (or None) and points walked to first (x, z).
LEVELS = {
    "level1": {"scene": 2, "enemies": ["Gunner", "Meller"], "hook": None, "walk": [(10.5, 18), (10.5, 38)]},
    # The hook's pull carries the player up onto the gunners' deck, where the chest is the surer aim.
    # Levels 2 and 3 are played by the bot (`tetherblade bot N --record`), whose touches the scenario replays.
    "level2": {"scene": 3, "enemies": ["Melee0", "Melee1", "Gunner0", "Gunner1"], "hook": "Melee0", "walk": [],
               "aim": "Chest", "bot": 2},
    "level3": {"scene": 4, "hook": "Melee0", "walk": [], "bot": 3,
               "enemies": ["Melee0", "Melee1", "Melee2", "Melee3", "Gunner0", "Gunner1", "Gunner3"]},
    "level1_flow": {"scene": 2, "enemies": ["Gunner", "Meller"], "hook": None, "walk": [(10.5, 18), (10.5, 38)],
                    "from_menu": True, "out": "level1_flow"},
}
# From scene 0: the level is asked for at LOAD_AT and switched in two frames later (the bar shows full for a
# frame first). That is a whole number of physics ticks after the start, as a level loaded at start has.
LOAD_AT = 10
LEVEL_START = LOAD_AT + 2
END_MENU = "EndMenuManager/EndMenuCanvas/LevelCompletePanel"
# A fresh start owns the blade and the knives; the gun is bought, as in the store, before the level.
OWNED = [{"item": "records/items/blade.json", "stackableAmount": 0, "price": 0, "requiredLevel": 1, "bought": True},
         {"item": "records/items/knives.json", "stackableAmount": 3, "price": 400, "requiredLevel": 1, "bought": True},
         {"item": "records/items/gun.json", "stackableAmount": 0, "price": 1500, "requiredLevel": 1, "bought": True}]
# Frames played after the last kill: the end menu 2 s later, its late buttons 2 s after that.
AFTER_END = 270


def flow_dumps():
    def d(obj, comp, field):
        return {"every": 10, "object": obj, "component": comp, "field": field, "optional": True}
    return [d("LoadingManager/LoadingCanvas", "GameObject", "activeSelf"),
            d("GameManager", "GameManager", "levelCompleted"),
            d("GameManager", "GameManager", "currentEnemyKilled"),
            d("GameManager", "GameManager", "enemyAIs"),
            d("GameManager", "GameManager", "currentCoinAmount"),
            d("Player", "PlayerController", "died"),
            d(END_MENU, "GameObject", "activeSelf"),
            d("EndMenuManager/EndMenuCanvas/LevelFailedPanel", "GameObject", "activeSelf"),
            d(END_MENU + "/Window/NextLevelButton", "GameObject", "activeSelf"),
            d(END_MENU + "/Window/CoinAmount", "Text", "text"),
            d("SaveManager", "SaveManager", "currentLevel"),
            d("SaveManager", "SaveManager", "currentCoinamount")]


def scenario(level, steps, frames, every=1):
    dump = [{"every": every, "object": "tag:MainCamera", "component": "Transform", "field": f}
            for f in ("position", "forward")]
    dump += [{"every": every, "object": "Player", "component": "PlayerController", "field": f}
             for f in ("currentHealth", "died")]
    dump += [{"every": every, "object": "GameManager", "component": "GameManager", "field": f}
             for f in ("levelCompleted", "currentEnemyKilled", "enemyAIs")]
    dump += [{"every": every, "object": "Player", "component": "PlayerController", "field": f}
             for f in ("isGrappling", "isGrounded")]
    dump.append({"every": every, "object": "Player", "component": "Transform", "field": "position"})
    if level["hook"]:
        dump.append({"every": every, "object": level["hook"] + "/Chest", "component": "Transform",
                     "field": "position"})
    for e in level["enemies"]:
        dump.append({"every": every, "object": e, "component": "EnemyAI", "field": "died"})
        for zone in sorted({"Head", level.get("aim", "Head")}):
            dump.append({"every": every, "object": e + "/" + zone, "component": "Transform", "field": "position",
                         "optional": True})
    if level.get("from_menu"):
        for x in dump:
            x["optional"] = True  # nothing of the level is there before it is loaded
        call = {"object": "LoadingManager", "component": "LoadingManager", "method": "LoadScene"}
        owned = {"object": "ref:SaveManager/SaveManager.updatedSaveSystem", "component": "UpdatedSaveSystem",
                 "field": "boughtitems"}
        steps = [{"frame": 1, "set": owned, "value": OWNED},
                 {"frame": LOAD_AT, "call": call, "args": [level["scene"]]}] + steps
    return {"scene": 0 if level.get("from_menu") else level["scene"], "frameTime": 0.016666668,
            "frames": frames, "seed": 5, "steps": steps, "dump": dump}


def run(level, steps, frames):
    path = "/tmp/level_author_%d.json" % level["scene"]
    json.dump(scenario(level, steps, frames, frames - 1 if frames > 1 else 1), open(path, "w"))
    out = subprocess.run([SIM, "sim", path, "--data-dir", path + ".data"], capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit(out.stderr)
    st = {}
    for line in out.stdout.splitlines():
        j = json.loads(line)
        if j["frame"] == frames - 1:
            st[(j["object"], j["field"])] = j["value"]
    return st


def angles(v):
    yaw = math.degrees(math.atan2(v[0], v[2]))
    pitch = math.degrees(math.atan2(v[1], math.hypot(v[0], v[2])))
    return yaw, pitch


# ---- Level scenes: `author_level.py scene levelN` writes data/scenes/levelN.json from the layouts below. ----
# World units are metres, y up, z forward; the player starts at the origin looking down +z.

def box(name, pos, scale, mat, rot=None, layer=None, platform=False):
    """A static cube: floor, wall, ramp or hook target (layer 10 is what the hook catches)."""
    o = {"name": name, "position": pos}
    if rot:
        o["rotation"] = rot
    o["scale"] = scale
    if layer is not None:
        o["layer"] = layer
    o["components"] = [{"type": "MeshFilter", "mesh": "cube"},
                       {"type": "MeshRenderer", "materials": ["records/materials/%s.json" % mat]},
                       {"type": "BoxCollider", "size": [1, 1, 1]}]
    if platform:
        o["components"].append({"type": "Platform", "boundSize": scale})
    return o


def put(template, name, pos, rot=None, overrides=None):
    o = {"template": "templates/%s.json" % template, "name": name, "position": pos}
    if rot:
        o["rotation"] = rot
    if overrides:
        o["overrides"] = overrides
    return o


def hook_target(name, pos):
    return box(name, pos, [0.8, 0.8, 0.8], "grapple_target", layer=10)


def link(start, end):
    """A jump over a gap for the enemies' navigation, both ways."""
    return {"start": start, "end": end, "radius": 0.6, "bidirectional": True}


# Screen markers a hint can point at: the corner anchor, offset and size of the control, in canvas units.
MARKERS = {"NextMarker": ([1, 1], [-110, -110], [170, 170]),
           "GrappleMarker": ([1, 0], [-150, 360], [180, 180]),
           "FireMarker": ([1, 0], [-340, 190], [220, 220])}


def hint_canvas():
    """The text a level's hints show, and the markers that light up the control they are about."""
    text = {"name": "HintText", "layer": 5, "active": False,
            "components": [{"type": "RectTransform", "anchorMin": [0.15, 0.62], "anchorMax": [0.85, 0.74],
                            "sizeDelta": [0, 0]},
                           {"type": "Text", "text": "", "fontSize": 34, "alignment": "MiddleCenter",
                            "color": [1, 0.95, 0.8, 1], "raycastTarget": False}]}
    markers = [{"name": n, "layer": 5, "active": False,
                "components": [{"type": "RectTransform", "anchorMin": a, "anchorMax": a, "anchoredPosition": at,
                                "sizeDelta": size},
                               {"type": "Image", "sprite": "ui/marker_ring.png", "color": [1, 0.85, 0.2, 0.9], "raycastTarget": False}]}
               for n, (a, at, size) in MARKERS.items()]
    return {"name": "HintCanvas", "layer": 5, "components": [{"type": "Canvas", "sortingOrder": 20, "referenceSize": [1280, 720]}],
            "children": [text] + markers}


def hint(name, pos, size, hint_id, message, pointer=None):
    """Shown once to a player who walks into its box."""
    h = {"type": "Hint", "hintId": hint_id, "message": message, "hintText": "HintCanvas/HintText"}
    if pointer:
        h["pointer"] = "HintCanvas/" + pointer
    return {"name": name, "position": pos,
            "components": [{"type": "BoxCollider", "isTrigger": True, "size": size}, h]}


def restyle(objects, scheme):
    """The shared level materials swapped for a level's own scheme: level_wall -> level2_wall."""
    for o in objects:
        for c in o.get("components", []):
            if c["type"] == "MeshRenderer":
                c["materials"] = [m.replace("records/materials/level_", "records/materials/%s_" % scheme)
                                  for m in c["materials"]]
    return objects


def scene(objects, sun=([50, -30, 0], [1, 0.96, 0.88], 1.1), links=(), sky=None, camera=None, spawn=(0, 1.05, 0),
          spawn_yaw=0):
    """The objects every level has around its own: rules, sun, post-processing, navigation, the fall
    volume under it, the settings button and the player (its camera's background is the sky; `camera`
    sets its sky gradient and fog)."""
    rot, color, intensity = sun
    head = [{"name": "GameManager", "components": [{"type": "GameManager", "sceneLayout": "records/scene_layout.json"}]},
            {"name": "Sun", "rotation": rot,
             "components": [{"type": "Light", "color": color, "intensity": intensity, "shadows": True}]},
            {"name": "PostProcess", "components": [{"type": "PostProcessVolume",
                                                    "profile": "records/postprocess/level.json", "isGlobal": True}]},
            {"name": "Navigation", "components": [{"type": "NavMeshSettings", "agentRadius": 0.4, "agentHeight": 1.8,
                                                   "agentClimb": 0.4, "agentMaxSlope": 45, "jumpLinks": list(links)}]}]
    player = put("player", "Player", list(spawn), rot=[0, spawn_yaw, 0] if spawn_yaw else None)
    fields = dict({"backgroundColor": sky} if sky else {}, **(camera or {}))
    if fields:
        player["overrides"] = {"Camera": {"Camera": fields}}
    tail = [put("fall_volume", "FallVolume", list(spawn)),
            {"template": "templates/level_settings.json", "name": "SettingsCanvas"},
            player]
    return head + objects + tail


def level2():
    # A walled yard about knives and barrels: a deck with a gunner, a perch joined to the deck by a
    # bridge, barrels by the melee fighters and a timed charge on the deck that goes off early, to
    # show what a blast does. A screen in front of the start keeps both gunners' fire off it.
    objects = [
        box("Ground", [0, -0.5, 15], [40, 1, 50], "level_ground"),
        box("WallLeft", [-20.25, 2, 15], [0.5, 4, 50], "level_wall"),
        box("WallRight", [20.25, 2, 15], [0.5, 4, 50], "level_wall"),
        box("WallBack", [0, 4, 40.25], [40, 8, 0.5], "level_wall", layer=10),
        box("WallFront", [0, 2, -10.25], [40, 4, 0.5], "level_wall"),
        box("StartScreen", [-4.2, 1.5, 5], [8, 3, 0.6], "level_wall"),
        box("Deck", [0, 1.5, 26], [7, 3, 10], "level_ramp", platform=True),
        box("DeckRamp", [0, 1.32, 18.4], [4, 0.4, 6.8], "level_ramp", rot=[-26, 0, 0]),
        box("PerchBridge", [-6.75, 3.93, 27], [7.6, 0.4, 2.4], "level_ramp", rot=[0, 0, -19]),
        box("CoverA", [-6, 0.6, 10], [3, 1.2, 0.6], "level_wall"),
        box("CoverB", [6, 0.6, 12], [3, 1.2, 0.6], "level_wall"),
        box("CoverC", [-10, 0.6, 20], [0.6, 1.2, 3], "level_wall"),
        box("PillarLeft", [-17, 5, 19], [1.2, 10, 1.2], "grapple_target", layer=10),
        box("PillarRight", [12, 5, 28], [1.2, 10, 1.2], "grapple_target", layer=10),
        box("Perch", [-15, 5, 27], [10, 0.5, 7], "level_ramp", platform=True),
        hook_target("PerchTarget", [-12, 8.5, 25.5]),
        put("enemy_melee", "Melee0", [-5, 0, 16]),
        put("enemy_melee", "Melee1", [7, 0, 20]),
        put("enemy_gunner", "Gunner0", [-1.5, 3, 28], rot=[0, 180, 0]),
        put("enemy_gunner", "Gunner1", [-13, 5.25, 27], rot=[0, 180, 0]),
        put("barrel", "Barrel0", [4, 0.45, 16]),
        put("barrel", "Barrel1", [6.5, 0.45, 17.5]),
        put("barrel", "Barrel2", [8.5, 0.45, 19.8]),
        put("charge", "Charge", [2.2, 3.1, 29.5], overrides={".": {"Destroyable": {"detonateTime": 4}}}),
        put("crate", "Crate0", [-7, 0.4, 8]),
        put("crate", "Crate1", [-6.2, 0.4, 8.6]),
        put("crate", "Crate2", [9, 0.4, 9]),
        put("coin", "Coin0", [2.5, 0.6, 6]),
        put("coin", "Coin1", [-14, 5.9, 25]),
        put("coin", "Coin2", [0, 3.6, 30]),
        put("coin", "Coin3", [14, 0.6, 34]),
        hint_canvas(),
        hint("HintKnives", [0, 1, 0], [4, 3, 4], "level2.knives",
             "Tap NEXT for the knives: a thrown knife sets off a barrel", "NextMarker"),
        hint("HintCharge", [0, 1, 12], [12, 3, 3], "level2.charge",
             "The charge on the deck blows up: barrels and charges hurt enemies and you alike"),
    ]
    return scene(restyle(objects, "level2"), links=[link([2.8, 3, 24], [6, 0, 24]), link([-2.8, 3, 24], [-6, 0, 24])],
                 camera={"sky": True, "skyZenith": [0.08, 0.12, 0.26, 1], "skyHorizon": [0.46, 0.56, 0.66, 1], "skyGround": [0.16, 0.2, 0.24, 1], "sunGlow": 0.7, "fogStart": 20, "fogEnd": 110})


def level3():
    # Platforms over a void: a start pad, a middle yard with side pads over jumps, a ramp up to the far
    # pad and a ledge on its tower, reached by a ramp or the hook, whose parapet hides its gunner from below. A screen on the start pad keeps the
    # gunners' fire off the start.
    objects = [
        box("StartPad", [0, -0.5, 2], [10, 1, 16], "level_ground"),
        box("StartScreen", [-2.1, 1.5, 6], [4.8, 3, 0.6], "level_wall"),
        box("Middle", [0, -0.5, 22], [12, 1, 19], "level_ground"),
        box("EastPad", [14, -0.5, 22], [8, 1, 12], "level_ground"),
        box("WestPad", [-14, -0.5, 22], [8, 1, 12], "level_ground"),
        box("FarPad", [0, 2.5, 44], [14, 1, 12], "level_ground"),
        box("FarRamp", [0, 1.32, 34.6], [4, 0.4, 7.4], "level_ramp", rot=[-24, 0, 0]),
        box("Tower", [0, 6, 50.5], [6, 12, 1], "level_wall", layer=10),
        box("EastMast", [17, 5, 26], [1, 10, 1], "grapple_target", layer=10),
        box("WestMast", [-17, 5, 26], [1, 10, 1], "grapple_target", layer=10),
        box("TowerLedge", [1.5, 5, 48], [9, 0.5, 4], "level_ramp"),
        box("LedgeRamp", [4.8, 3.94, 42.9], [2.4, 0.4, 7.2], "level_ramp", rot=[-20, 0, 0]),
        box("LedgeParapet", [-0.3, 5.85, 46.2], [5.4, 1.2, 0.4], "level_wall"),
        hook_target("LedgeTarget", [2.6, 8.1, 49.6]),
        box("CoverA", [-3, 0.6, 20], [3, 1.2, 0.6], "level_wall"),
        box("CoverB", [3, 0.6, 25], [3, 1.2, 0.6], "level_wall"),
        box("FarCover", [-5, 3.6, 40.5], [3, 1.2, 0.6], "level_wall"),
        put("enemy_melee", "Melee0", [-2, 0, 18]),
        put("enemy_melee", "Melee1", [3, 0, 22]),
        put("enemy_melee", "Melee2", [14, 0, 22]),
        put("enemy_gunner", "Gunner0", [-14, 0, 24], rot=[0, 180, 0]),
        put("enemy_gunner", "Gunner1", [-3, 3, 45], rot=[0, 180, 0]),
        put("enemy_melee", "Melee3", [-5, 3, 43]),
        put("enemy_gunner", "Gunner3", [0, 5.25, 48], rot=[0, 180, 0]),
        put("barrel", "Barrel0", [-1.5, 0.45, 27]),
        put("barrel", "Barrel1", [1, 0.45, 28.5]),
        put("barrel", "Barrel2", [-2, 3.45, 46.5]),
        put("barrel", "Barrel3", [0.5, 3.45, 44.5]),
        put("crate", "Crate0", [4, 0.4, 6]),
        put("crate", "Crate1", [4.8, 0.4, 6.6]),
        put("crate", "Crate2", [-13, 0.4, 19]),
        put("coin", "Coin0", [0, 0.6, 11]),
        put("coin", "Coin1", [14, 0.6, 25]),
        put("coin", "Coin2", [-14, 0.6, 19]),
        put("coin", "Coin3", [0, 5.9, 47]),
    ]
    return scene(restyle(objects, "level3"),
                 links=[link([0, 0, 9.0], [0, 0, 13.2]), link([5.2, 0, 22], [10.8, 0, 22]), link([-5.2, 0, 22], [-10.8, 0, 22])],
                 camera={"sky": True, "skyZenith": [0.3, 0.28, 0.55, 1], "skyHorizon": [1, 0.7, 0.48, 1], "skyGround": [0.5, 0.36, 0.3, 1], "sunGlow": 1.4, "fogStart": 25, "fogEnd": 120})


def level4():
    # The timber hall: the blade against melee fighters, one room at a time. Doorways in the two
    # cross walls, out of line with each other, are half blocked by crates to cut through; a gunner
    # on a dais ends it.
    crates, n = [], 0
    for door, z in ((0, 16), (4, 32)):
        for dx in (-2, -1.2, 1.2, 2):
            crates.append(put("crate", "Crate%d" % n, [door + dx, 0.4, z + 0.6]))
            n += 1
    for x, z in ((-7, 8), (-6.2, 8.6), (7, 24), (6.2, 24.8), (-7, 40), (7.5, 44)):
        crates.append(put("crate", "Crate%d" % n, [x, 0.4, z]))
        n += 1
    return scene([
        box("Floor", [0, -0.5, 22], [24, 1, 62], "hall_floor"),
        box("WallLeft", [-12.25, 2.5, 22], [0.5, 5, 62], "hall_wall"),
        box("WallRight", [12.25, 2.5, 22], [0.5, 5, 62], "hall_wall"),
        box("WallFront", [0, 2.5, -9.25], [24, 5, 0.5], "hall_wall"),
        box("WallBack", [0, 2.5, 53.25], [24, 5, 0.5], "hall_wall", layer=10),
        box("CrossA1", [-7.25, 2.5, 16], [9.5, 5, 0.6], "hall_wall"),
        box("CrossA2", [7.25, 2.5, 16], [9.5, 5, 0.6], "hall_wall"),
        box("CrossB1", [-5.2, 2.5, 32], [13.6, 5, 0.6], "hall_wall"),
        box("CrossB2", [9.2, 2.5, 32], [5.6, 5, 0.6], "hall_wall"),
        box("Beam0", [0, 4.6, 8], [24, 0.4, 0.4], "hall_wall"),
        box("Beam1", [0, 4.6, 24], [24, 0.4, 0.4], "hall_wall"),
        box("Beam2", [0, 4.6, 40], [24, 0.4, 0.4], "hall_wall"),
        box("Dais", [0, 0.15, 48], [8, 0.3, 5], "level_ramp", platform=True),
        box("PillarA", [-5, 1.5, 38], [1, 3, 1], "hall_wall"),
        box("PillarB", [5, 1.5, 42], [1, 3, 1], "hall_wall"),
        put("enemy_melee", "Melee0", [-4, 0, 22]),
        put("enemy_melee", "Melee1", [5, 0, 27]),
        put("enemy_melee", "Melee2", [-5, 0, 36]),
        put("enemy_melee", "Melee3", [-6, 0, 46]),
        put("enemy_gunner", "Gunner0", [0, 0.3, 49], rot=[0, 180, 0]),
        put("barrel", "Barrel0", [9.5, 0.45, 36]),
        put("barrel", "Barrel1", [10, 0.45, 37.2]),
    ] + crates + [
        put("coin", "Coin0", [0, 0.6, 10]),
        put("coin", "Coin1", [-9, 0.6, 26]),
        put("coin", "Coin2", [9, 0.6, 46]),
        hint_canvas(),
        hint("HintCrates", [0, 1, 12], [8, 3, 4], "level4.crates",
             "Swing the blade through the crates to clear a doorway", "FireMarker"),
    ], sun=([40, 60, 0], [1, 0.78, 0.55], 0.95), sky=[0.22, 0.14, 0.1, 1],
       camera={"sky": True, "skyZenith": [0.1, 0.07, 0.06, 1], "skyHorizon": [0.42, 0.3, 0.22, 1], "skyGround": [0.2, 0.14, 0.1, 1], "sunGlow": 0.6, "fogStart": 18, "fogEnd": 80})


def level5():
    # Sky platforms: pads over a void too far apart to jump, each a step lower than the one before,
    # crossed by hooking the enemy or the hook target on the next pad. Each pad holds a fighter or
    # two; the last one a gunner pair under a spire.
    pads = [("Pad0", 0, 4, 0, [10, 12]), ("Pad1", 0, 3, 17, [9, 9]), ("Pad2", -10, 2, 33, [9, 9]),
            ("Pad3", 4, 1, 49, [9, 9]), ("Pad4", 0, 0, 67, [14, 12])]
    objects = [box(n, [x, top - 0.5, z], [w, 1, d], "sky_platform") for n, x, top, z, (w, d) in pads]
    objects += [box("Rim%d" % i, [x, top + 0.05, z + d / 2 - 0.15], [w, 0.1, 0.3], "sky_edge")
                for i, (n, x, top, z, (w, d)) in enumerate(pads)]
    objects += [hook_target("Hook%d" % i, [x, top + 4, z + 1]) for i, (n, x, top, z, _) in enumerate(pads) if i]
    objects += [
        box("StartScreen", [-3, 5.5, 4.5], [4, 3, 0.6], "sky_edge"),
        box("Spire", [-3, 5, 72.5], [2, 10, 1], "sky_edge", layer=10),
        put("enemy_melee", "Melee0", [0, 3, 18]),
        put("enemy_melee", "Melee1", [-10, 2, 34]),
        put("enemy_gunner", "Gunner0", [-12, 2, 35], rot=[0, 180, 0]),
        put("enemy_melee", "Melee2", [4, 1, 50]),
        put("enemy_gunner", "Gunner1", [-3, 0, 69], rot=[0, 180, 0]),
        put("enemy_gunner", "Gunner2", [3, 0, 70], rot=[0, 180, 0]),
        put("barrel", "Barrel0", [5.5, 1.45, 52]),
        put("crate", "Crate0", [3, 4.4, -3]),
        put("coin", "Coin0", [2, 3.6, 20]),
        put("coin", "Coin1", [-11, 2.6, 31]),
        put("coin", "Coin2", [0, 0.6, 63]),
        hint_canvas(),
        hint("HintCross", [0, 5, 0], [6, 3, 6], "level5.cross",
             "Too far to jump: aim at the next pad's hook or its enemy and tap HOOK", "GrappleMarker"),
    ]
    return scene(objects, sun=([35, -60, 0], [0.85, 0.92, 1], 1.2), sky=[0.45, 0.62, 0.85, 1], spawn=(0, 5.05, 0),
                 camera={"sky": True, "skyZenith": [0.16, 0.36, 0.72, 1], "skyHorizon": [0.72, 0.84, 0.96, 1], "skyGround": [0.55, 0.66, 0.82, 1], "sunGlow": 1.0, "fogStart": 35, "fogEnd": 170})


def level6():
    # The arena: everything at once in a walled ring with a raised centre (railed along its sides, so
    # it is entered by its ramps), pillars to hook, barrels and crates; the start is a narrow gate
    # passage with a screen before it, so nothing sees the player come in.
    return scene([
        box("Floor", [0, -0.5, 24], [40, 1, 40], "arena_floor"),
        box("Gate", [0, -0.5, 0], [4, 1, 8], "arena_floor"),
        box("GateLeft", [-2.25, 2, 0], [0.5, 4, 8], "arena_wall"),
        box("GateRight", [2.25, 2, 0], [0.5, 4, 8], "arena_wall"),
        box("GateBack", [0, 2, -4.25], [4, 4, 0.5], "arena_wall"),
        box("WallFrontL", [-11, 3, 4.25], [18, 6, 0.5], "arena_wall"),
        box("WallFrontR", [11, 3, 4.25], [18, 6, 0.5], "arena_wall"),
        box("WallLeft", [-20.25, 3, 24], [0.5, 6, 40], "arena_wall"),
        box("WallRight", [20.25, 3, 24], [0.5, 6, 40], "arena_wall"),
        box("WallBack", [0, 3, 44.25], [40, 6, 0.5], "arena_wall", layer=10),
        box("GateScreen", [0, 1.5, 8.5], [2.4, 3, 0.6], "arena_wall"),
        box("Centre", [0, 0.75, 28], [10, 1.5, 10], "level_ramp", platform=True),
        box("CentreRampS", [0, 0.6, 20.6], [10, 0.4, 5.4], "level_ramp", rot=[-17, 0, 0]),
        box("CentreRampN", [0, 0.6, 35.4], [10, 0.4, 5.4], "level_ramp", rot=[17, 0, 0]),
        box("CentreRailW", [-5.15, 1.25, 28], [0.3, 2.5, 21], "arena_wall"),
        box("CentreRailE", [5.15, 1.25, 28], [0.3, 2.5, 21], "arena_wall"),
        box("PillarNW", [-12, 4, 36], [1.2, 8, 1.2], "grapple_target", layer=10),
        box("PillarNE", [12, 4, 36], [1.2, 8, 1.2], "grapple_target", layer=10),
        box("PillarSW", [-12, 4, 14], [1.2, 8, 1.2], "grapple_target", layer=10),
        box("PillarSE", [12, 4, 14], [1.2, 8, 1.2], "grapple_target", layer=10),
        box("CoverW", [-8, 0.6, 22], [0.6, 1.2, 4], "arena_wall"),
        box("CoverE", [8, 0.6, 30], [0.6, 1.2, 4], "arena_wall"),
        put("enemy_melee", "Melee0", [-8, 0, 26]),
        put("enemy_melee", "Melee1", [9, 0, 24]),
        put("enemy_melee", "Melee2", [-14, 0, 38]),
        put("enemy_melee", "Melee3", [14, 0, 40]),
        put("enemy_gunner", "Gunner0", [0, 1.5, 30], rot=[0, 180, 0]),
        put("enemy_gunner", "Gunner1", [-17, 0, 40], rot=[0, 180, 0]),
        put("barrel", "Barrel0", [-3, 1.95, 31]),
        put("barrel", "Barrel1", [3, 1.95, 31]),
        put("barrel", "Barrel2", [-15, 0.45, 30]),
        put("barrel", "Barrel3", [15, 0.45, 18]),
        put("charge", "Charge", [0, 1.6, 32], overrides={".": {"Destroyable": {"detonateTime": 30}}}),
        put("crate", "Crate0", [-5, 0.4, 12]),
        put("crate", "Crate1", [-4.2, 0.4, 12.6]),
        put("crate", "Crate2", [5, 0.4, 14]),
        put("crate", "Crate3", [16, 0.4, 28]),
        put("coin", "Coin0", [0, 2.1, 26]),
        put("coin", "Coin1", [-17, 0.6, 20]),
        put("coin", "Coin2", [17, 0.6, 34]),
    ], sun=([60, 20, 0], [1, 0.86, 0.7], 1.25), sky=[0.55, 0.38, 0.3, 1], spawn=(0, 1.05, -2),
       camera={"sky": True, "skyZenith": [0.28, 0.16, 0.2, 1], "skyHorizon": [0.88, 0.62, 0.46, 1], "skyGround": [0.42, 0.28, 0.22, 1], "sunGlow": 1.2, "fogStart": 25, "fogEnd": 120})


SCENES = {"level2": level2, "level3": level3, "level4": level4, "level5": level5, "level6": level6}



def write_scene(name):
    objects = SCENES[name]()
    path = os.path.join(ROOT, "data/scenes", name + ".json")
    with open(path, "w") as f:
        f.write('{\n  "objects": [\n')
        f.write(",\n".join("    " + json.dumps(o) for o in objects))
        f.write("\n  ]\n}\n")
    print("wrote", path, len(objects), "objects")
    level_trim.main([path])  # the draw-only edge stripes, after every other object


def write_bot_scenario(level, out_path):
    """The bot's run of the level as a scenario: its touches, its seed, and the dumps the level test reads."""
    rec = "/tmp/level_author_bot_%d.json" % level["scene"]
    out = subprocess.run([SIM, "bot", str(level["bot"]), "--record", rec], capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit("the bot did not complete the level:\n" + out.stdout + out.stderr)
    played = json.load(open(rec))
    final = scenario(level, played["steps"], played["frames"] + 30, 10)
    final["seed"] = played["seed"]
    final["dump"] = [d for d in final["dump"]
                     if "/" not in d["object"] and d["object"] != "tag:MainCamera" and d["field"] != "isGrounded"]
    json.dump(final, open(out_path, "w"), indent=2)
    print("wrote", out_path, "frames", final["frames"])


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "scene" and sys.argv[2] in SCENES:
        write_scene(sys.argv[2])
        return
    if len(sys.argv) != 2 or sys.argv[1] not in LEVELS:
        sys.exit("usage: author_level.py " + "|".join(LEVELS) + " | scene " + "|".join(SCENES))
    name = sys.argv[1]
    level = LEVELS[name]
    out_path = os.path.join(ROOT, "tests/scenarios", level.get("out", name + "_complete") + ".scenario.json")
    if level.get("bot"):
        write_bot_scenario(level, out_path)
        return
    start = LEVEL_START if level.get("from_menu") else 0
    enemies = level["enemies"]
    walk = list(level["walk"])
    steps = [] if level.get("from_menu") else [dict(step) for step in GRANT_GUN]
    # Blade, knives, gun: two taps of NEXT.
    for f in (start + 2, start + 6):
        steps += [{"frame": f, "touch": "down", "id": 4, "at": NEXT}, {"frame": f, "touch": "up", "id": 4}]
    t = start + 10
    last_fire = -100
    hooked = level["hook"] is None
    walking = False
    while t < 6000:
        st = run(level, steps, t + 1)
        if st.get(("GameManager", "levelCompleted")) or st.get(("Player", "died")):
            break
        cam = st[("tag:MainCamera", "position")]
        fwd = st[("tag:MainCamera", "forward")]
        pos = st[("Player", "position")]
        alive = [e for e in enemies if not st[(e, "died")] and (e + "/Head", "position") in st]
        grappling = st[("Player", "isGrappling")]
        while walk and math.dist((pos[0], pos[2]), walk[0]) < 1.5:
            walk.pop(0)
        if walk:
            # Turns toward the next point level with the eye while the stick is held forward.
            aim = [walk[0][0], cam[1], walk[0][1]]
            size = 1e9 if walking else 0.5
            label = "walk"
        elif walking:
            steps.append({"frame": t, "touch": "up", "id": 6})
            walking = False
            t += 1
            continue
        elif not hooked:
            # Opens by hooking the first blade enemy and flying in at it.
            aim = st[(level["hook"] + "/Chest", "position")]
            size = 0.3
            label = "hook"
        elif grappling:
            t += CHUNK
            continue
        else:
            label = min(alive, key=lambda e: math.dist(st[(e + "/Head", "position")], cam))
            aim = st[(label + "/" + level.get("aim", "Head"), "position")]
            size = 0.08
        d = [aim[i] - cam[i] for i in range(3)]
        dist = math.hypot(*d)
        ty, tp = angles(d)
        cy, cp = angles(fwd)
        ey = (ty - cy + 180) % 360 - 180
        ep = tp - cp
        tol = math.degrees(math.atan2(size, dist))
        print(f"t={t} target={label} d={dist:.1f} err=({ey:.2f},{ep:.2f}) tol={tol:.2f} "
              f"hp={st[('Player', 'currentHealth')]} killed={st[('GameManager', 'currentEnemyKilled')]} "
              f"pos={pos}", flush=True)
        if label == "walk" and not walking and abs(ey) < tol:
            steps += [{"frame": t, "touch": "down", "id": 6, "at": STICK},
                      {"frame": t + 1, "touch": "move", "id": 6, "by": [0, 140]}]
            walking = True
            t += 2
            continue
        if label == "walk" and walking and abs(ey) < 3:
            t += CHUNK
            continue
        if abs(ey) < tol and abs(ep) < tol and label == "hook":
            steps += [{"frame": t, "touch": "down", "id": 5, "at": HOOK}, {"frame": t, "touch": "up", "id": 5}]
            hooked = True
            t += CHUNK
            continue
        # Fire held 3 frames (the button is read while pressed), then 20 frames for the shot to play.
        if label != "walk" and abs(ey) < tol and abs(ep) < tol and t - last_fire > 20:
            steps += [{"frame": t, "touch": "down", "id": 3, "at": FIRE}, {"frame": t + 3, "touch": "up", "id": 3}]
            last_fire = t
            t += 5
            continue
        # Spread the turn over the chunk's drag moves, at most 40 pixels a frame.
        px = ey / DEG_PER_PX / (CHUNK - 2)
        py = ep / DEG_PER_PX / (CHUNK - 2)
        px = max(-40, min(40, px))
        py = max(-40, min(40, py))
        steps.append({"frame": t, "touch": "down", "id": 2, "at": PAD})
        for k in range(1, CHUNK - 1):
            steps.append({"frame": t + k, "touch": "move", "id": 2, "by": [round(px, 2), round(py, 2)]})
        steps.append({"frame": t + CHUNK - 1, "touch": "up", "id": 2})
        t += CHUNK
    final = scenario(level, steps, t + 30, 10)
    # The checked-in file dumps only what the test reads.
    final["dump"] = [d for d in final["dump"]
                     if "/" not in d["object"] and d["object"] != "tag:MainCamera" and d["field"] != "isGrounded"]
    if level.get("from_menu"):
        final["frames"] = t + AFTER_END
        final["dump"] = flow_dumps()
    json.dump(final, open(out_path, "w"), indent=2)
    print("wrote", out_path, "frames", t + 30)


if __name__ == "__main__":
    main()
