#!/usr/bin/env python3
"""Writes tests/scenarios/LEVEL_complete.scenario.json by extending its touches chunk by chunk from sim dumps.

Usage: author_level.py level1|level2|level3|level1_flow (needs the release build's tetherblade).
level1_flow starts in scene 0, loads level 1 through the loading manager and plays on past the end menu
(tests/scenarios/level1_flow.scenario.json).
"""
import json, math, subprocess, sys, os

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
    "level2": {"scene": 3, "enemies": ["Melee0", "Melee1", "Gunner0", "Gunner1"], "hook": "Melee0", "walk": [],
               "aim": "Chest"},
    "level3": {"scene": 4, "hook": "Melee0", "walk": [],
               "enemies": ["Melee0", "Melee1", "Melee2", "Gunner0", "Gunner1", "Gunner2", "Gunner3"]},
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


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in LEVELS:
        sys.exit("usage: author_level.py " + "|".join(LEVELS))
    name = sys.argv[1]
    level = LEVELS[name]
    out_path = os.path.join(ROOT, "tests/scenarios", level.get("out", name + "_complete") + ".scenario.json")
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
