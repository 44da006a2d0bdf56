#!/usr/bin/python3
"""The browser half of WebPageBench: serves the shipped page and the frame-benchmark page with
scripts/serve-web's handler, drives headless Chromium over the DevTools protocol and answers the
benchmark on stdout, one JSON object a line.

  web_page_bench.py --web build/web --bench build/web-bench --serve scripts/serve-web \
      --build-list data/build.json [--enemies 50]

Conversation (requests on stdin, one a line):
  (start)     -> {"ready": {"living", "dead", "props", "setup_ms", "heap"}}  the crowded level built
  "frames N"  -> {"ms": [N frame times], "heap", "heap_top"}                N frames run in the page
  "pages"     -> {"startup_ms": [...], "download_bytes", "served_bytes", "files": {...},
                  "heap_menu", "heap_level3", "level3"}                        then the script ends
Any failure answers {"error": why} and ends the script with status 1.
"""
import argparse
import functools
import http.server
import importlib.machinery
import importlib.util
import json
import os
import shutil
import sys
import tempfile
import threading
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "web"))
try:
    import cdp  # the browser tests' DevTools client
except ImportError as e:  # its websocket module is missing
    cdp = None
    NO_CDP = f"cannot drive the browser: {e} (install Debian's python3-websocket)"

STARTUP_LOADS = 3  # cold loads of the page; the benchmark reports their median
MENU_FRAMES = 60
LEVEL_FRAMES = 120  # frames stepped in level 3 before its heap is read (2 s of play)


class BenchError(RuntimeError):
    pass


def say(obj):
    sys.stdout.write(json.dumps(obj) + "\n")
    sys.stdout.flush()


# --- the server -------------------------------------------------------------------------------

def load_handler(serve_script):
    loader = importlib.machinery.SourceFileLoader("serve_web", serve_script)
    spec = importlib.util.spec_from_loader("serve_web", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module.Handler


class Server:
    """scripts/serve-web's handler on a free port, noting each body it sends: (path, bytes)."""

    def __init__(self, handler_class, directory):
        sent = self.sent = []
        lock = self.lock = threading.Lock()

        class Counting(handler_class):
            def send_header(self, key, value):
                if key.lower() == "content-length":
                    self._length = int(value)
                super().send_header(key, value)

            def end_headers(self):
                with lock:
                    sent.append((self.path.split("?")[0], getattr(self, "_length", 0)))
                self._length = 0
                super().end_headers()

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                                     functools.partial(Counting, directory=directory))
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def take(self):
        with self.lock:
            out, self.sent[:] = list(self.sent), []
        return out

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


# --- the pages --------------------------------------------------------------------------------

def open_page(browser, url):
    """A page in a browser context of its own, so every load is a first visit."""
    context = browser.new_context()
    page = browser.new_page(context=context)
    page.navigate(url, timeout=120)
    return page, context


def wait_for(page, expression, what, timeout=60):
    """Polls `expression` until it is neither undefined nor false; a page that shows its message
    panel or aborts fails at once."""
    check = (f"(() => {{ const m = document.getElementById('message');"
             f" if (m && !m.hidden) return {{failed: m.textContent}};"
             f" if (window.Module && Module.tbFailed) return {{failed: Module.tbFailed}};"
             f" const v = ({expression}); return (v === undefined || v === false) ? null : {{value: v}}; }})()")
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            got = page.evaluate(check)
        except cdp.CdpError:  # the runtime is not up yet
            got = None
        if got and "failed" in got:
            raise BenchError(f"{what}: the page says: {got['failed'].strip()}")
        if got:
            return got["value"]
        time.sleep(0.02)
    raise BenchError(f"{what}: not within {timeout} s; the page's console ends:\n{page.console_tail()}")


def ccall(page, name, returns, types, args, timeout=None):
    return page.evaluate(f"Module.ccall({json.dumps(name)}, {json.dumps(returns)}, {json.dumps(types)},"
                         f" {json.dumps(args)})", timeout)


# --- the figures ------------------------------------------------------------------------------

def answer_json(text, what):
    value = json.loads(text)
    if isinstance(value, dict) and "error" in value:
        raise BenchError(f"{what}: {value['error']}")
    return value


def frames(browser, bench_server, enemies):
    page, context = open_page(browser, bench_server.url + "index.html")
    wait_for(page, "window.Module && Module.tbReady", "the benchmark page did not start", timeout=120)
    ready = answer_json(ccall(page, "tb_bench_start", "string", ["number"], [enemies], timeout=300),
                        "tb_bench_start")
    say({"ready": ready})
    while True:
        line = sys.stdin.readline()
        words = line.split()
        if not line:  # the benchmark gave up: nothing more to measure
            return False
        if words[:1] == ["frames"]:
            say(answer_json(ccall(page, "tb_bench_frames", "string", ["number"], [int(words[1])], timeout=300),
                            "tb_bench_frames"))
        elif words == ["pages"]:
            browser.close_context(context)
            return True
        else:
            raise BenchError(f"unknown request {line.strip()!r}")


def download(server, web_dir):
    """Every file the service worker lists, and sw.js, as the server sends them gzipped."""
    with open(os.path.join(web_dir, "sw.js")) as f:
        text = f.read()
    listed = json.loads(text[text.index("const FILES = ") + len("const FILES = "):].split(";")[0])
    files = {}
    for name in [n for n in listed if n != "./"] + ["./sw.js"]:
        request = urllib.request.Request(server.url + name[2:], headers={"Accept-Encoding": "gzip"})
        with urllib.request.urlopen(request, timeout=30) as reply:
            files[name[2:]] = len(reply.read())
    server.take()
    return files


def startup(browser, server):
    """Page start to the first drawn menu frame of cold loads, each in a fresh context; and what
    the server sent for the first of them until its service worker was active."""
    times, served = [], None
    for _ in range(STARTUP_LOADS):
        page, context = open_page(browser, server.url)
        times.append(wait_for(page, "window.Module && Module.tbFirstFrameTime", "no first frame"))
        if served is None:
            page.evaluate("navigator.serviceWorker ? navigator.serviceWorker.ready.then(() => true) : true",
                          timeout=60)
            served = server.take()
        browser.close_context(context)
        server.take()
    return times, served


def heaps(browser, server, level3):
    page, context = open_page(browser, server.url + "?test")
    wait_for(page, "window.Module && Module.calledRun && Module.ccall('tb_web_frame', 'number', [], []) >= 0",
             "the game did not start in ?test mode")
    ccall(page, "tb_web_step", "number", ["number"], [MENU_FRAMES], timeout=120)
    menu = answer_json(ccall(page, "tb_web_stats", "string", [], []), "tb_web_stats")["heap"]
    if not page.evaluate("typeof Module._tb_web_load_scene === 'function'"):
        raise BenchError("build/web's module has no tb_web_load_scene: rebuild it (make web)")
    loaded = answer_json(ccall(page, "tb_web_load_scene", "string", ["number"], [level3], timeout=120),
                         "tb_web_load_scene")
    for _ in range(LEVEL_FRAMES // 30):
        ccall(page, "tb_web_step", "number", ["number"], [30], timeout=120)
    level = answer_json(ccall(page, "tb_web_stats", "string", [], []), "tb_web_stats")
    browser.close_context(context)
    return menu, level["heap"], loaded


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--web", required=True)
    parser.add_argument("--bench", required=True)
    parser.add_argument("--serve", required=True)
    parser.add_argument("--build-list", required=True)
    parser.add_argument("--enemies", type=int, default=50)
    args = parser.parse_args()
    if cdp is None:
        raise BenchError(NO_CDP)
    for folder, page in ((args.web, "index.html"), (args.bench, "index.html"), (args.bench, "tb_web_bench.wasm")):
        if not os.path.isfile(os.path.join(folder, page)):
            raise BenchError(f"no {page} in {folder}")
    with open(args.build_list) as f:
        scenes = json.load(f)["scenes"]
    level3 = scenes.index("scenes/level3.json")

    handler = load_handler(args.serve)
    web, bench = Server(handler, args.web), Server(handler, args.bench)
    profile = tempfile.mkdtemp(prefix="tb-web-bench-")
    browser = None
    try:
        browser = cdp.Browser(profile)
        if not frames(browser, bench, args.enemies):
            return
        files = download(web, args.web)  # also fills the server's gzip cache before the loads
        times, served = startup(browser, web)
        menu, level, loaded = heaps(browser, web, level3)
        say({"startup_ms": times, "download_bytes": sum(files.values()), "files": files,
             "served_bytes": sum(n for _, n in served), "served_files": len(served),
             "heap_menu": menu, "heap_level3": level, "level3": loaded})
    finally:
        if browser:
            browser.close()
        web.close()
        bench.close()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    failures = (BenchError, OSError, ValueError, KeyError) + ((cdp.CdpError,) if cdp else ())
    try:
        main()
    except failures as e:
        say({"error": str(e)})
        sys.exit(1)
