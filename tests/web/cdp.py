"""A small DevTools-protocol client for the browser tests: it starts headless Chromium with a
throw-away profile, opens page targets over one browser connection (flattened sessions), evaluates
script with promises awaited, sends real touches and takes screenshots."""
import base64
import json
import os
import shutil
import subprocess
import time

import websocket


class CdpError(RuntimeError):
    pass


def find_chromium():
    path = os.environ.get("CHROMIUM") or shutil.which("chromium") or shutil.which("chromium-browser")
    if not path:
        raise CdpError("no chromium on PATH (set $CHROMIUM)")
    return path


class Browser:
    """One headless Chromium, its profile under `profile_dir`, driven over its browser target."""

    def __init__(self, profile_dir, width=1280, height=720, timeout=60):
        self.timeout = timeout
        self.width, self.height = width, height
        args = [find_chromium(), "--headless=new", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--no-first-run",
                "--no-default-browser-check", "--use-gl=angle", "--use-angle=swiftshader",
                "--enable-unsafe-swiftshader", "--autoplay-policy=no-user-gesture-required",
                f"--user-data-dir={profile_dir}", "--remote-debugging-port=0",
                f"--window-size={width},{height}", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        self._log = open(os.path.join(profile_dir, "chromium.log"), "wb")
        # Its home is the profile too, so nothing lands in the real one (.pki, caches, crash reports).
        env = dict(os.environ, HOME=profile_dir, XDG_CONFIG_HOME=os.path.join(profile_dir, "config"),
                   XDG_CACHE_HOME=os.path.join(profile_dir, "cache"))
        self.process = subprocess.Popen(args, stdout=self._log, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL, env=env)
        port_file = os.path.join(profile_dir, "DevToolsActivePort")
        deadline = time.monotonic() + timeout
        while True:
            if self.process.poll() is not None:
                raise CdpError(f"chromium exited with {self.process.returncode}; see {self._log.name}")
            try:
                with open(port_file) as f:
                    lines = f.read().split()
                if len(lines) >= 2:
                    break
            except FileNotFoundError:
                pass
            if time.monotonic() > deadline:
                raise CdpError("chromium did not open its debugging port")
            time.sleep(0.05)
        self.ws = websocket.create_connection(f"ws://127.0.0.1:{lines[0]}{lines[1]}",
                                              timeout=timeout, suppress_origin=True)
        self._next_id = 0
        self._events = []  # (sessionId, method, params) not yet taken
        self._pages = {}  # sessionId -> Page

    def close(self):
        try:
            self.ws.close()
        except Exception:
            pass
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._log.close()

    def send(self, method, params=None, session=None, timeout=None):
        self._next_id += 1
        msg = {"id": self._next_id, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = session
        self.ws.send(json.dumps(msg))
        deadline = time.monotonic() + (timeout or self.timeout)
        while True:
            reply = self._receive(deadline, f"{method} got no answer")
            if reply.get("id") == self._next_id:
                if "error" in reply:
                    raise CdpError(f"{method}: {reply['error'].get('message')} {reply['error'].get('data', '')}")
                return reply.get("result", {})

    def _receive(self, deadline, why):
        left = deadline - time.monotonic()
        if left <= 0:
            raise CdpError(why)
        self.ws.settimeout(left)
        try:
            msg = json.loads(self.ws.recv())
        except websocket.WebSocketTimeoutException:
            raise CdpError(why) from None
        if "method" in msg:
            page = self._pages.get(msg.get("sessionId"))
            if page and msg["method"] in ("Runtime.consoleAPICalled", "Runtime.exceptionThrown"):
                page._note(msg["method"], msg["params"])
            else:
                self._events.append((msg.get("sessionId"), msg["method"], msg.get("params", {})))
        return msg

    def wait_event(self, method, session=None, timeout=None, where=lambda p: True):
        """The first event `method` (of `session`) whose params satisfy `where`, taken from the queue."""
        deadline = time.monotonic() + (timeout or self.timeout)
        seen = 0
        while True:
            for i in range(seen, len(self._events)):
                s, m, p = self._events[i]
                if m == method and (session is None or s == session) and where(p):
                    del self._events[i]
                    return p
            seen = len(self._events)
            self._receive(deadline, f"no {method} event")

    def new_page(self, url="about:blank", context=None):
        """A page target; in `context` (from new_context) when given, else in the default one."""
        params = {"url": url}
        if context:
            params["browserContextId"] = context
        target = self.send("Target.createTarget", params)["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, target, session)
        self._pages[session] = page
        return page

    def new_context(self):
        """A browser context of its own: no cache, storage or service worker shared with the rest."""
        return self.send("Target.createBrowserContext")["browserContextId"]

    def close_context(self, context):
        self.send("Target.disposeBrowserContext", {"browserContextId": context})


class Page:
    """One page target: script, touches, screenshots and navigation."""

    def __init__(self, browser, target, session):
        self.browser, self.target, self.session = browser, target, session
        self.console = []  # console lines, gathered while waiting on the page
        self.call("Runtime.enable")
        self.call("Page.enable")
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": browser.width, "height": browser.height, "deviceScaleFactor": 1, "mobile": False})
        self.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def call(self, method, params=None, timeout=None):
        return self.browser.send(method, params, self.session, timeout)

    def _note(self, method, params):
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
            self.console.append(f"{params.get('type')}: {text}")
        else:
            d = params.get("exceptionDetails", {})
            self.console.append("uncaught: " + (d.get("exception", {}).get("description") or d.get("text", "")))

    def console_tail(self, n=20):
        return "\n".join(self.console[-n:])

    def evaluate(self, expression, timeout=None):
        """The value of a script expression (a promise is awaited); a thrown error raises CdpError."""
        r = self.call("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                           "returnByValue": True}, timeout)
        if "exceptionDetails" in r:
            d = r["exceptionDetails"]
            text = d.get("exception", {}).get("description") or d.get("text")
            raise CdpError(f"script failed: {text}\n  in: {expression[:200]}")
        return r["result"].get("value")

    def navigate(self, url, timeout=None):
        self.call("Page.navigate", {"url": url})
        self.browser.wait_event("Page.loadEventFired", self.session, timeout)

    def reload(self, timeout=None):
        self.call("Page.reload", {"ignoreCache": False})
        self.browser.wait_event("Page.loadEventFired", self.session, timeout)

    def wait_for(self, expression, timeout=None, what=None):
        """Polls `expression` until it is truthy; answers its value."""
        deadline = time.monotonic() + (timeout or self.browser.timeout)
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise CdpError(f"timed out waiting for {what or expression}; last value {value!r}")
            time.sleep(0.05)

    def touch(self, kind, points):
        """One Input.dispatchTouchEvent: kind is touchStart, touchMove, touchEnd or touchCancel; points
        are (id, x, y) in CSS pixels. Chromium compares them with the fingers it holds: for start
        and move list every finger on the screen (new ids go down, known ones move); for end list
        the fingers that lift; an end or cancel with no points lifts or cancels them all. The page gets
        a touchstart or touchend per finger that went down or up, one touchmove for all that moved."""
        self.call("Input.dispatchTouchEvent", {
            "type": kind,
            "touchPoints": [{"id": i, "x": x, "y": y, "radiusX": 4, "radiusY": 4, "force": 1}
                            for i, x, y in points]})

    def screenshot_png(self):
        data = self.call("Page.captureScreenshot", {"format": "png"})["data"]
        return base64.b64decode(data)
