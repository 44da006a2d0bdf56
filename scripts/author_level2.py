#!/usr/bin/env python3
"""Writes tests/scenarios/level2_complete.scenario.json by extending its touches chunk by chunk from sim dumps."""
import json, math, subprocess, sys, os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIM = os.path.join(ROOT, "build/release/tetherblade")
OUT = os.path.join(ROOT, "tests/scenarios/level2_complete.scenario.json")
PAD = "Player/Canvas/InputPanel/LookPad"
FIRE = "Player/Canvas/InputPanel/FireButton"
NEXT = "Player/Canvas/InputPanel/NextWeaponButton"
HOOK = "Player/Canvas/InputPanel/GrappleButton"
HOOKED = "Melee0"
ENEMIES = ["Melee0", "Melee1", "Gunner0", "Gunner1"]
DEG_PER_PX = 0.165  # look pad turn per pixel of drag, measured on the first level's hook scenario
CHUNK = 6


def scenario(steps, frames, every=1):
    dump = [{"every": every, "object": "tag:MainCamera", "component": "Transform", "field": f}
            for f in ("position", "forward")]
    dump += [{"every": every, "object": "Player", "component": "PlayerController", "field": f}
             for f in ("currentHealth", "died")]
    dump += [{"every": every, "object": "GameManager", "component": "GameManager", "field": f}
             for f in ("levelCompleted", "currentEnemyKilled", "enemyAIs")]
    dump += [{"every": every, "object": "Player", "component": "PlayerController", "field": f}
             for f in ("isGrappling", "isGrounded")]
    dump.append({"every": every, "object": "Player", "component": "Transform", "field": "position"})
    dump.append({"every": every, "object": HOOKED + "/Chest", "component": "Transform", "field": "position"})
    for e in ENEMIES:
        dump.append({"every": every, "object": e, "component": "EnemyAI", "field": "died"})
        dump.append({"every": every, "object": e + "/Head", "component": "Transform", "field": "position",
                     "optional": True})
    return {"scene": 3, "frameTime": 0.016666668, "frames": frames, "seed": 5, "steps": steps, "dump": dump}


def run(steps, frames):
    path = "/tmp/l2_author.json"
    json.dump(scenario(steps, frames, frames - 1 if frames > 1 else 1), open(path, "w"))
    out = subprocess.run([SIM, "sim", path, "--data-dir", "/tmp/l2_data"], capture_output=True, text=True)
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
    steps = []
    # Blade, knives, gun: two taps of NEXT.
    for f in (2, 6):
        steps += [{"frame": f, "touch": "down", "id": 4, "at": NEXT}, {"frame": f, "touch": "up", "id": 4}]
    t = 10
    last_fire = -100
    hooked = False
    while t < 6000:
        st = run(steps, t + 1)
        if st.get(("GameManager", "levelCompleted")) or st.get(("Player", "died")):
            break
        cam = st[("tag:MainCamera", "position")]
        fwd = st[("tag:MainCamera", "forward")]
        alive = [e for e in ENEMIES if not st[(e, "died")] and (e + "/Head", "position") in st]
        grappling = st[("Player", "isGrappling")]
        if not hooked:
            # Opens by hooking the first blade enemy and flying in at it.
            aim = st[(HOOKED + "/Chest", "position")]
            size = 0.3
            label = "hook"
        elif grappling:
            t += CHUNK
            continue
        else:
            label = min(alive, key=lambda e: math.dist(st[(e + "/Head", "position")], cam))
            aim = st[(label + "/Head", "position")]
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
              f"pos={st[('Player', 'position')]}", flush=True)
        if abs(ey) < tol and abs(ep) < tol and label == "hook":
            steps += [{"frame": t, "touch": "down", "id": 5, "at": HOOK}, {"frame": t, "touch": "up", "id": 5}]
            hooked = True
            t += CHUNK
            continue
        # Fire held 3 frames (the button is read while pressed), then 20 frames for the shot to play.
        if abs(ey) < tol and abs(ep) < tol and t - last_fire > 20:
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
    final = scenario(steps, t + 30, 10)
    # The checked-in file dumps only what the test reads.
    final["dump"] = [d for d in final["dump"]
                     if "/" not in d["object"] and d["object"] != "tag:MainCamera" and d["field"] != "isGrounded"]
    json.dump(final, open(OUT, "w"), indent=2)
    print("wrote", OUT, "frames", t + 30)


if __name__ == "__main__":
    main()
