#!/usr/bin/env python3
"""The browser build in headless Chromium, driven over the DevTools protocol with real touches.

test_page.py --web-dir build/web --native build/debug/tetherblade [unittest options]

The page is loaded with ?test, so the game advances only when a test steps it (tb_web_step, 1/60 s a
frame, seed 0) and reads the game through the page's hooks (tb_web_dump, tb_web_point, ...). Exits 77
(skipped) when the web folder has not been built."""
import argparse
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import cdp  # noqa: E402
import png  # noqa: E402

SKIPPED = 77
options = argparse.Namespace(web_dir=os.path.join(ROOT, "build", "web"), native=None, keep=False)
suite = argparse.Namespace(tmp=None, server=None, origin=None, browser=None)

PLAYER_UI = "Player/Canvas/InputPanel/"
JOYSTICK, LOOK_PAD, FIRE = PLAYER_UI + "Joystick", PLAYER_UI + "LookPad", PLAYER_UI + "FireButton"
NEXT_WEAPON, JUMP = PLAYER_UI + "NextWeaponButton", PLAYER_UI + "JumpButton"
BLADE = "Player/Camera/Hands/BladeHand"


def setUpModule():
    suite.tmp = tempfile.mkdtemp(prefix="tb-web-")
    suite.server = subprocess.Popen([sys.executable, os.path.join(ROOT, "scripts", "serve-web"), options.web_dir,
                                     "--port", "0"], stdout=subprocess.PIPE, text=True)
    line = suite.server.stdout.readline()
    if "127.0.0.1:" not in line:
        raise RuntimeError(f"serve-web did not start: {line!r}")
    suite.origin = "http://127.0.0.1:" + line.split("127.0.0.1:")[1].split("/")[0]
    profile = os.path.join(suite.tmp, "profile")
    os.mkdir(profile)
    suite.browser = cdp.Browser(profile)


def tearDownModule():
    if suite.browser:
        suite.browser.close()
    if suite.server:
        suite.server.terminate()
        suite.server.wait()
    if suite.tmp and not options.keep:
        shutil.rmtree(suite.tmp, ignore_errors=True)


def run_native(args, cwd):
    if not options.native or not os.path.isfile(options.native):
        raise AssertionError(f"no native game at {options.native!r} (pass --native)")
    # A home of its own, so the native game never touches the player's saves; LeakSanitizer's
    # thread-local tracking misreads the GL driver's (see tests/SanitizerOptions.cpp).
    env = dict(os.environ, HOME=cwd, XDG_DATA_HOME=os.path.join(cwd, "share"))
    env.setdefault("ASAN_OPTIONS", "intercept_tls_get_addr=0")
    return subprocess.run([options.native, *args], cwd=cwd, capture_output=True, text=True, timeout=240, env=env)


class Game:
    """The game in one page target: its hooks, and fingers on its canvas."""

    def __init__(self, page):
        self.page = page
        self.fingers = {}  # id -> (x, y) of every finger on the screen, in CSS pixels

    def open(self):
        self.page.navigate(suite.origin + "/index.html?test")
        self.wait_ready()

    def wait_ready(self):
        try:
            self.page.wait_for("window.Module && Module.calledRun && typeof Module._tb_web_step === 'function'",
                               timeout=90, what="the game to start")
        except cdp.CdpError as e:
            message = self.page.evaluate("document.getElementById('message-text')?.textContent || ''")
            raise AssertionError(f"{e}\npage message: {message!r}\nconsole:\n{self.page.console_tail()}") from None
        if self.page.evaluate("document.hidden"):
            raise AssertionError("the page under test is hidden: another tab is in front of it")

    def call(self, name, returns, types, args):
        expr = f"Module.ccall({json.dumps(name)}, {json.dumps(returns)}, {json.dumps(types)}, {json.dumps(args)})"
        answer = self.page.evaluate(expr)
        return json.loads(answer) if returns == "string" else answer

    def step(self, frames=1):
        return self.call("tb_web_step", "number", ["number"], [frames])

    def dump(self, *fields):
        """Values of [selector, component, field] triples, as a scenario dump prints them."""
        values = self.call("tb_web_dump", "string", ["string"], [json.dumps(fields)])
        if isinstance(values, dict):
            raise AssertionError(f"tb_web_dump {list(fields)}: {values.get('error')}")
        return values

    def value(self, selector, component, field):
        return self.dump([selector, component, field])[0]

    def point(self, selector):
        p = self.call("tb_web_point", "string", ["string"], [selector])
        if isinstance(p, dict):
            raise AssertionError(f"tb_web_point {selector}: {p.get('error')}")
        return tuple(p)

    def stats(self):
        return self.call("tb_web_stats", "string", [], [])

    # Fingers. Start and move list every finger on the screen, as a touch screen reports them.
    def down(self, at):
        """Puts fingers down in one event: down({1: (x, y), 2: (x, y)}), by finger id."""
        self.fingers.update(at)
        self.page.touch("touchStart", [(i, x, y) for i, (x, y) in self.fingers.items()])

    def move(self, by):
        """Moves fingers by offsets in one event: move({1: (dx, dy)})."""
        for i, (dx, dy) in by.items():
            x, y = self.fingers[i]
            self.fingers[i] = (x + dx, y + dy)
        self.page.touch("touchMove", [(i, x, y) for i, (x, y) in self.fingers.items()])

    def up(self, *ids):
        self.page.touch("touchEnd", [(i, *self.fingers.pop(i)) for i in ids])

    def cancel(self):
        self.page.touch("touchCancel", [])
        self.fingers.clear()

    def tap(self, selector, finger=9):
        self.down({finger: self.point(selector)})
        self.up(finger)

    def enter_level1(self):
        """From the main menu through PLAY and the first level's button, as a player goes."""
        self.step(2)
        self.tap("Canvas/MainPanel/PlayButton")
        self.step(3)
        self.tap("Canvas/LevelSelect/Level1Button")
        for _ in range(60):
            self.step(5)
            if self.stats()["scene"] == "scenes/level1.json":
                break
        else:
            raise AssertionError(f"level 1 did not load after the menu taps: {self.stats()}")
        self.step(10)  # the player's first frames: the start-up pause menu toggle, landing


class PageTest(unittest.TestCase):
    """Each case gets a fresh page on an origin with nothing saved."""

    def setUp(self):
        self.page = suite.browser.new_page()
        self.page.call("Storage.clearDataForOrigin", {"origin": suite.origin, "storageTypes": "all"})
        self.addCleanup(lambda: suite.browser.send("Target.closeTarget", {"targetId": self.page.target}))
        self.game = Game(self.page)
        self.game.open()

    def tmpdir(self):
        d = tempfile.mkdtemp(dir=suite.tmp)
        self.addCleanup(shutil.rmtree, d, True)
        return d


class TestMainMenuDraws(PageTest):
    # Past the start-up screen's hold and fade (2.8 s), so the menu itself is in the picture.
    FRAMES = 180

    def test_first_frames_match_the_native_render(self):
        # The page draws with WebGL 2 on SwiftShader, the native sim with OpenGL ES 3.0 on Mesa: the same
        # shaders and interface, different rasterisers. Measured between them: 0.4% of pixels differ
        # by more than 2 levels, 8x8 block means by at most ~14. The bounds below leave room for
        # edge and shadow-filtering differences, yet a missing label, button or panel, a shifted or
        # mis-scaled layout, a wrong clear colour or a flipped image breaks the block bound at once.
        self.game.step(self.FRAMES)
        self.assertEqual(self.game.value("Canvas/MainPanel", "GameObject", "activeInHierarchy"), True)
        shot = png.decode(self.page.screenshot_png())
        self.assertEqual((shot.width, shot.height), (1280, 720), "screenshot size (viewport 1280x720 at 1x)")
        self.assertGreater(len(set(shot.rgb[i:i + 3] for i in range(0, len(shot.rgb), 3 * 97))), 200,
                           "the page's screenshot is nearly one colour: nothing was drawn")

        work = self.tmpdir()
        scenario = os.path.join(work, "menu.scenario.json")
        with open(scenario, "w") as f:
            json.dump({"scene": 0, "frames": self.FRAMES, "seed": 0}, f)
        shots = os.path.join(work, "shots")
        r = run_native(["sim", scenario, "--data-dir", os.path.join(work, "data"), "--shots", shots,
                        "--every", str(self.FRAMES), "--gles"], work)
        self.assertEqual(r.returncode, 0, f"native sim failed: {r.stderr}")
        with open(os.path.join(shots, f"menu_frame{self.FRAMES}.png"), "rb") as f:
            native = png.decode(f.read())

        diff = compare(shot, native)
        failed = diff["mean"] > 1.5 or diff["over16"] > 0.005 or diff["block"] > 32
        kept = os.path.join(suite.tmp, f"page_frame{self.FRAMES}.png")
        if failed:
            with open(kept, "wb") as f:
                f.write(self.page.screenshot_png())
            shutil.copy(os.path.join(shots, f"menu_frame{self.FRAMES}.png"), suite.tmp)
        self.assertFalse(failed, f"page and native frame {self.FRAMES} differ (both kept in {suite.tmp} "
                                 f"with --keep): mean {diff['mean']:.2f} "
                                 f"(bound 1.5), pixels off by >16: {100 * diff['over16']:.3f}% (bound 0.5%), "
                                 f"worst 8x8 block mean {diff['block']:.1f} (bound 32) at {diff['where']}")


def compare(a, b):
    """Mean channel difference, the share of pixels off by more than 16 in a channel, and the worst
    difference of 8x8 block means (with its block's top-left corner)."""
    if (a.width, a.height) != (b.width, b.height):
        raise AssertionError(f"sizes differ: {a.width}x{a.height} and {b.width}x{b.height}")
    w, h = a.width, a.height
    total, over, worst, where = 0, 0, 0.0, None
    for by in range(0, h - h % 8, 8):
        sums = [[0, 0, 0] for _ in range(w // 8)]
        for y in range(by, by + 8):
            ra, rb = a.rgb[3 * w * y:3 * w * (y + 1)], b.rgb[3 * w * y:3 * w * (y + 1)]
            d = bytes(abs(p - q) for p, q in zip(ra, rb))
            total += sum(d)
            over += sum(1 for i in range(0, len(d), 3) if max(d[i], d[i + 1], d[i + 2]) > 16)
            for c in range(3):
                ca, cb = ra[c::3], rb[c::3]
                for bx in range(w // 8):
                    sums[bx][c] += sum(ca[8 * bx:8 * bx + 8]) - sum(cb[8 * bx:8 * bx + 8])
        for bx, s in enumerate(sums):
            m = max(abs(v) for v in s) / 64
            if m > worst:
                worst, where = m, (8 * bx, by)
    return {"mean": total / (3 * w * h), "over16": over / (w * h), "block": worst, "where": where}


class TestTouches(PageTest):
    def test_a_tap_between_two_frames_still_clicks(self):
        g = self.game
        g.step(2)
        self.assertEqual(g.value("Canvas/LevelSelect", "GameObject", "activeSelf"), False)
        g.tap("Canvas/MainPanel/PlayButton")  # down and up both before the next frame
        g.step(1)
        self.assertEqual(g.value("Canvas/LevelSelect", "GameObject", "activeSelf"), True,
                         "a tap whose down and up came between two frames did not click PLAY")


class TestTouchesInALevel(PageTest):
    def setUp(self):
        super().setUp()
        self.game.enter_level1()

    def player(self):
        position, angles, move, look, shoot, attacking = self.game.dump(
            ["tag:Player", "Transform", "position"], ["tag:Player", "Transform", "eulerAngles"],
            ["tag:Player", "PlayerInputs", "moveInput"], ["tag:Player", "PlayerInputs", "lookInput"],
            ["tag:Player", "PlayerInputs", "Shoot"], [BLADE, "WeaponHand", "isAttacking"])
        return argparse.Namespace(position=position, yaw=angles[1], move=move, look=look, shoot=shoot,
                                  attacking=attacking)

    def swallow_next_touchend(self):
        # A lost up: the next touchend is stopped on its way to the canvas, as when the browser
        # never delivers it; the finger itself really lifts.
        self.page.evaluate("window.addEventListener('touchend', (e) => e.stopImmediatePropagation(),"
                           " {capture: true, once: true}), true")

    def test_two_thumbs_move_and_turn_in_the_same_frames_and_a_third_finger_fires(self):
        g = self.game
        before = self.player()
        g.down({1: g.point(JOYSTICK), 2: g.point(LOOK_PAD)})  # both thumbs in one touch event
        g.step(1)
        frames = []
        for i in range(12):
            if i == 6:
                g.down({3: g.point(FIRE)})  # a third finger while both thumbs are held
            g.move({1: (0, -10) if i < 6 else (0, 0), 2: (12, 0)})  # stick pushed up, pad swiped right
            g.step(1)
            frames.append(self.player())
        for i, (was, now) in enumerate(zip([before] + frames, frames)):
            moved = sum((a - b) ** 2 for a, b in zip(now.position, was.position)) ** 0.5
            self.assertTrue(moved > 0 and now.yaw > was.yaw,
                            f"frame {i}: moved {moved} m and turned {was.yaw} -> {now.yaw} degrees; both thumbs "
                            f"held should do both in every frame (move {now.move}, look {now.look})")
        self.assertGreater(frames[-1].move[1], 0.3, "the stick pushed up 60 px should ask to walk forward")
        self.assertTrue(all(f.shoot and f.attacking for f in frames[6:]),
                        f"FIRE held by a third finger: Shoot/isAttacking per frame "
                        f"{[(f.shoot, f.attacking) for f in frames[6:]]}")
        self.assertFalse(any(f.shoot or f.attacking for f in frames[:6]), "fired before FIRE was touched")
        g.up(3)
        g.step(40)
        after = self.player()
        self.assertFalse(after.shoot or after.attacking, "FIRE lifted, yet the blade still attacks")
        self.assertGreater(after.move[1], 0.3, "lifting the FIRE finger let go of the stick too")

    def test_touchcancel_releases_a_held_stick_and_a_held_fire(self):
        g = self.game
        g.down({1: g.point(JOYSTICK)})
        g.move({1: (0, -60)})
        g.down({2: g.point(FIRE)})
        g.step(10)
        held = self.player()
        self.assertTrue(held.move[1] > 0.3 and held.shoot and held.attacking,
                        f"stick and FIRE held: move {held.move}, Shoot {held.shoot}, attacking {held.attacking}")
        g.cancel()
        seen = []
        for _ in range(45):
            g.step(1)
            seen.append(self.player())
        self.assertTrue(all(f.move == [0, 0] and not f.shoot for f in seen),
                        f"after touchcancel: moveInput/Shoot per frame {[(f.move, f.shoot) for f in seen]}")
        self.assertFalse(any(f.attacking for f in seen[30:]), "the blade goes on attacking after touchcancel")
        self.assertEqual(seen[-10].position, seen[-1].position, "the player did not come to rest")

    def test_a_finger_down_again_without_its_up_ends_the_old_press_without_a_click(self):
        g = self.game
        g.down({1: g.point(JOYSTICK)})
        g.move({1: (0, -60)})
        g.step(2)
        self.swallow_next_touchend()
        g.up(1)
        g.step(2)
        self.assertGreater(self.player().move[1], 0.3, "the stick let go although its up was lost")
        g.down({1: g.point(LOOK_PAD)})  # the same finger id lands again
        g.step(1)
        self.assertEqual(self.player().move, [0, 0], "a new down of the same finger left the stick held")
        g.up(1)

        pause, menu = "Player/Canvas/Hud/PauseButton", "Player/Canvas/PauseMenu"
        g.down({1: g.point(pause)})
        g.step(1)
        self.swallow_next_touchend()
        g.up(1)
        g.step(1)
        g.down({1: g.point(LOOK_PAD)})
        g.up(1)
        g.step(2)
        self.assertEqual(g.dump([menu, "GameObject", "activeSelf"], [pause, "UIButton", "ispressed"]), [False, False],
                         "PAUSE pressed, its up lost, the finger down elsewhere: [menu open, still pressed]")
        g.tap(pause)
        g.step(2)
        self.assertEqual(g.value(menu, "GameObject", "activeSelf"), True, "a real tap on PAUSE opens the menu")


class TestHiddenPage(PageTest):
    def test_hiding_the_page_in_a_level_pauses_it(self):
        # Minimising the window hides the page for real (visibilitychange with document.hidden), as
        # switching to another app does, while its scripts still run.
        g, menu = self.game, "Player/Canvas/PauseMenu"
        g.enter_level1()
        self.assertEqual(g.value(menu, "GameObject", "activeSelf"), False)
        g.tap(JUMP)
        g.step(6)
        height = lambda: g.value("tag:Player", "Transform", "position")[1]  # noqa: E731
        rising = [height()]
        g.step(1)
        rising.append(height())
        self.assertGreater(rising[1], rising[0], "the jump did not lift the player")

        window = suite.browser.send("Browser.getWindowForTarget", {"targetId": self.page.target})["windowId"]
        suite.browser.send("Browser.setWindowBounds", {"windowId": window, "bounds": {"windowState": "minimized"}})
        self.addCleanup(suite.browser.send, "Browser.setWindowBounds",
                        {"windowId": window, "bounds": {"windowState": "normal"}})
        self.page.wait_for("document.hidden", what="the page to be hidden")
        held = [height()]
        for _ in range(20):
            g.step(1)
            held.append(height())
        self.assertEqual(g.dump([menu, "GameObject", "activeSelf"], ["Player/Canvas/InputPanel", "GameObject",
                                                                      "activeSelf"]), [True, False],
                         "hidden in a level: [pause menu open, touch controls shown]")
        self.assertEqual(set(held), {held[0]}, f"game time ran on while hidden: heights {held}")

        suite.browser.send("Browser.setWindowBounds", {"windowId": window, "bounds": {"windowState": "normal"}})
        self.page.wait_for("!document.hidden", what="the page to be shown again")
        g.step(10)
        self.assertEqual(height(), held[0], "coming back resumed the level without RESUME")
        g.tap(menu + "/ResumeButton")
        g.step(10)
        self.assertNotEqual(height(), held[0], "RESUME did not start game time again")


class TestLostGraphics(PageTest):
    LOSE = ("window.tbLose = document.getElementById('canvas').getContext('webgl2')"
            ".getExtension('WEBGL_lose_context'); tbLose.loseContext(); true")

    def colours(self):
        shot = png.decode(self.page.screenshot_png())
        return len(set(shot.rgb[i:i + 3] for i in range(0, len(shot.rgb), 3 * 97)))

    def test_a_lost_context_is_drawn_again_once_restored_and_otherwise_the_page_says_so(self):
        g = self.game
        g.step(180)
        self.assertGreater(self.colours(), 200, "the menu was not drawn before the loss")
        self.page.evaluate(self.LOSE)
        self.page.wait_for("Module.tbLostTimer !== undefined", timeout=10, what="the page to notice the loss")
        # The game goes on while nothing can be drawn.
        frames = g.step(0)
        self.assertEqual(g.step(10), frames + 10)
        self.page.evaluate("tbLose.restoreContext(); true")
        self.page.wait_for("Module.tbContextRestoredAt !== undefined", timeout=10, what="the restore")
        g.step(5)
        self.assertGreater(self.colours(), 200, "nothing drawn after the context came back")
        self.assertTrue(self.page.evaluate("document.getElementById('message').hidden"))

        # Lost for good: a plain message with a reload button, not a frozen frame.
        self.page.evaluate("tbLose.loseContext(); true")
        self.page.wait_for("!document.getElementById('message').hidden", timeout=10, what="the lost-graphics message")
        self.assertIn("graphics", self.page.evaluate("document.getElementById('message-text').textContent"))
        self.assertTrue(self.page.evaluate("!!document.getElementById('reload')"))


class TestOfflineStart(unittest.TestCase):
    """Once visited, the page starts with no network: its service worker keeps every file."""

    def test_a_visited_page_starts_again_offline(self):
        context = suite.browser.new_context()  # a service worker and cache of its own
        self.addCleanup(suite.browser.close_context, context)
        page = suite.browser.new_page(context=context)
        page.navigate(suite.origin + "/index.html")
        page.wait_for("window.Module && Module.tbFirstFrameTime", timeout=90, what="the first frame online")
        page.wait_for("navigator.serviceWorker.ready.then((r) => r.active && r.active.state === 'activated')",
                      timeout=60, what="the service worker to take the files")
        page.call("Network.enable")
        page.call("Network.emulateNetworkConditions",
                  {"offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        page.reload()
        self.assertFalse(page.evaluate("navigator.onLine"), "the page is not offline")
        page.wait_for("window.Module && Module.tbFirstFrameTime", timeout=90, what="the first frame offline")
        self.assertTrue(page.evaluate("document.getElementById('message').hidden"),
                        page.evaluate("document.getElementById('message-text').textContent"))


class TestSavesInIndexedDb(PageTest):
    SAVED = [["SaveManager", "SaveManager", "currentCoinamount"], ["SaveManager", "SaveManager", "currentLevel"],
             ["ref:SaveManager/SaveManager.updatedSaveSystem", "UpdatedSaveSystem", "boughtitems"],
             ["ref:SettingsManager/SettingsManager.settingsPreset", "SettingsPreset", "textureQuality"],
             ["ref:SettingsManager/SettingsManager.settingsPreset", "SettingsPreset", "usePostProcessing"]]

    def seed_progress(self):
        """A player with 2000 coins who has reached level 2: saves written by the native game itself,
        copied into the page's saved folder, in IndexedDB after a flush and a reload."""
        work = self.tmpdir()
        scenario, data = os.path.join(work, "seed.scenario.json"), os.path.join(work, "data")
        with open(scenario, "w") as f:
            json.dump({"scene": 0, "frames": 2, "steps": [
                {"frame": 1, "call": {"object": "SaveManager", "component": "SaveManager", "method": "SaveCoins"},
                 "args": [2000]},
                {"frame": 1, "call": {"object": "SaveManager", "component": "SaveManager",
                                      "method": "IncreaseLevel"}}]}, f)
        r = run_native(["sim", scenario, "--data-dir", data], work)
        self.assertEqual(r.returncode, 0, f"native seed failed: {r.stderr}")
        for name in sorted(os.listdir(data)):
            with open(os.path.join(data, name), "rb") as f:
                body = base64.b64encode(f.read()).decode()
            self.page.evaluate(f"FS.writeFile('/save/{name}', Uint8Array.from(atob('{body}'), (c) => c.charCodeAt(0)))"
                               ", true")
        self.page.evaluate("Module.tbFlushed().then(() => true)")
        self.reload()

    def reload(self):
        self.page.reload()
        self.game.wait_ready()
        self.game.step(2)

    def wait_scene(self, path):
        for _ in range(60):
            self.game.step(5)
            if self.game.stats()["scene"] == path:
                return
        self.fail(f"{path} did not load: {self.game.stats()}")

    def test_a_purchase_and_changed_settings_come_back_after_a_reload(self):
        g = self.game
        self.seed_progress()
        coins, level, owned, texture, post = g.dump(*self.SAVED)
        self.assertEqual((coins, level), (2000, 2), "the seeded save did not load from IndexedDB")

        g.tap("Canvas/MainPanel/StoreButton")
        self.wait_scene("scenes/store.json")
        g.step(60)
        g.tap("Canvas/GoRightButton")
        g.step(60)
        g.tap("Canvas/InfoPanel/BuyButton")
        g.step(10)
        g.tap("Canvas/BackButton")
        self.wait_scene("scenes/main_menu.json")
        panel = "SettingsManager/Canvas/SettingsPanel/Window/"
        for button in ("Canvas/MainPanel/SettingsButton", panel + "TextureDetail/Button",
                       panel + "PostProcessing/Toggle", panel + "CloseButton"):
            g.tap(button)
            g.step(3)
        changed = g.dump(*self.SAVED)
        self.assertLess(changed[0], coins, "the purchase took no coins")
        self.assertNotEqual(changed[2], owned, "the purchase left the owned items as they were")
        self.assertNotEqual(changed[3:], [texture, post], "the settings taps changed nothing")

        self.page.evaluate("Module.tbFlushed().then(() => true)")
        self.reload()
        self.assertEqual(g.dump(*self.SAVED), changed,
                         "after a reload: [coins, level, owned items, texture quality, post-processing]")


class TestScenariosInThePage(PageTest):
    """The page with ?scenario runs scenarios with no game beside them, as `tetherblade sim` does."""

    # The browser's C library computes sines, cosines and arc tangents its own way, so a float
    # can come out a unit or two in the last place apart and a long run carries that on into the
    # seventh digit of a position; what the run decides (health, kills, completion, coins) is exact.
    FLOAT_TOLERANCE = 1e-4

    def setUp(self):
        self.page = suite.browser.new_page()
        self.addCleanup(lambda: suite.browser.send("Target.closeTarget", {"targetId": self.page.target}))
        self.game = Game(self.page)
        self.page.navigate(suite.origin + "/index.html?scenario")
        self.page.wait_for("window.Module && Module.calledRun && typeof Module._tb_web_run_scenario === 'function'",
                           timeout=90, what="the scenario page to start")

    def test_level_completions_end_as_the_native_sim_ends_them(self):
        g = self.game
        names = sorted(n for n in os.listdir(os.path.join(ROOT, "tests", "scenarios"))
                       if n.startswith("level") and n.endswith("_complete.scenario.json"))
        self.assertEqual(len(names), 3, f"level completion scenarios: {names}")
        for name in names:
            with self.subTest(name):
                path = os.path.join(ROOT, "tests", "scenarios", name)
                work = self.tmpdir()
                native = run_native(["sim", path, "--data-dir", os.path.join(work, "data")], work)
                self.assertEqual(native.returncode, 0, f"native sim of {name}: {native.stderr}")
                with open(path) as f:
                    text = f.read()
                folder = "/tmp/" + name.split(".")[0]
                page = g.call("tb_web_run_scenario", "string", ["string", "string"], [text, folder])
                self.assertEqual((page["status"], page["err"]), (0, ""), f"{name} in the page")
                self.assertIn('"levelCompleted","value":true', page["out"], f"{name} does not complete its level")
                self.assert_same_run(name, native.stdout, page["out"])
                # What the run saved (its coins) lands in its own folder, byte for byte as natively.
                self.assertEqual(self.page_files(folder), native_files(os.path.join(work, "data")),
                                 f"{name}: files saved by the run in the page and natively")

    def test_a_scenario_named_in_the_address_runs_only_from_this_site_and_never_opens_the_saves(self):
        self.assertFalse(self.page.evaluate("FS.analyzePath('/save').exists"), "the scenario page mounted the saves")
        for name, status, says in (("https://example.invalid/x.scenario.json", 1, "not on this site"),
                                   ("tetherblade.webmanifest", 2, "unknown key")):
            with self.subTest(name):
                self.page.navigate(suite.origin + "/index.html?scenario=" + name)
                result = self.page.wait_for("window.Module && Module.tbScenarioResult", timeout=90,
                                            what=f"the run of {name}")
                self.assertEqual(result["status"], status, result)
                self.assertIn(says, result["err"])

    def assert_same_run(self, name, native, page):
        native_lines, page_lines = native.splitlines(), page.splitlines()
        self.assertEqual(len(page_lines), len(native_lines), f"{name}: dump lines in the page and natively")
        for n, (a, b) in enumerate(zip(native_lines, page_lines)):
            if a != b and not same_values(json.loads(a), json.loads(b), self.FLOAT_TOLERANCE):
                self.fail(f"{name}, line {n + 1}:\n native {a}\n page   {b}")

    def page_files(self, folder):
        listing = self.page.evaluate(
            f"(() => {{ try {{ return Object.fromEntries(FS.readdir('{folder}').filter((n) => n[0] !== '.')"
            f".map((n) => [n, btoa(String.fromCharCode(...FS.readFile('{folder}/' + n)))])); }}"
            f" catch (e) {{ return {{}}; }} }})()")
        return {n: base64.b64decode(b) for n, b in listing.items()}


def same_values(a, b, tolerance):
    """Equal, but for floats, which may differ by `tolerance` (relative above 1)."""
    if isinstance(a, float) or isinstance(b, float):
        if not isinstance(a, (int, float)) or not isinstance(b, (int, float)) or isinstance(a, bool):
            return False
        return abs(a - b) <= tolerance * max(1.0, abs(a))
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(same_values(a[k], b[k], tolerance) for k in a)
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(same_values(x, y, tolerance) for x, y in zip(a, b))
    return a == b


def native_files(folder):
    if not os.path.isdir(folder):
        return {}
    out = {}
    for n in sorted(os.listdir(folder)):
        with open(os.path.join(folder, n), "rb") as f:
            out[n] = f.read()
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--web-dir", default=options.web_dir)
    parser.add_argument("--native", default=None, help="the native tetherblade, for the comparisons")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder (screenshots, profile)")
    args, rest = parser.parse_known_args()
    options.keep = args.keep
    options.web_dir = os.path.abspath(args.web_dir)
    options.native = os.path.abspath(args.native) if args.native else None
    if not os.path.isfile(os.path.join(options.web_dir, "index.html")):
        print(f"skipped: no browser build in {options.web_dir} (make web builds it)")
        return SKIPPED
    result = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
