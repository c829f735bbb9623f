#!/usr/bin/python3
"""tools/latency.py's two cases in the browser: from a key event sent
through Chromium's DevTools to the first picture the page puts in its canvas
that answers it. A benchmark, never a test.

    /usr/bin/python3 tools/latency_web.py [--presses N] [DIST_WEB ...]   (default dist/web)

The page runs in headless Chromium, served on 127.0.0.1 only. A script of
the benchmark's, in the page before the game starts, notes when the key
event reaches the page (its time stamp, on the page's clock) and looks at
each picture the game puts into the canvas: the first that answers ends the
count. Z on the title (the page is loaded anew for each press), and Left or
Right in play, at random moments. Needs chromium and python3-websocket.
"""
import argparse
import functools
import http.server
import os
import random
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from web import Browser, QuietHandler  # noqa: E402
from latency import SHIP, SHIP_BAND, SHIP_ROWS, summary  # noqa: E402

# Runs in the page before anything else: it wraps the canvas's
# putImageData, through which SDL hands each picture to the canvas.
PROBE = """
(() => {
  const ship = new Set(%(ship)s);
  const [x0, x1, y0] = %(band)s, rows = %(rows)s;
  const probe = window.__latency = {armed: null, keyAt: null, before: null, answers: []};
  const navyAt50 = ctx => { const d = ctx.getImageData(50, 50, 1, 1).data; return d[0] == 0 && d[1] == 0 && d[2] == 128; };
  const span = ctx => {
    let lo = null, hi = null;
    for (const r of rows) {
      const d = ctx.getImageData(x0, y0 + r, x1 - x0, 1).data;
      for (let i = 0; i < x1 - x0; ++i)
        if (ship.has((d[4 * i] << 16) | (d[4 * i + 1] << 8) | d[4 * i + 2])) {
          lo = lo === null ? i : Math.min(lo, i); hi = hi === null ? i : Math.max(hi, i);
        }
    }
    return lo === null ? null : (x0 + lo) + ',' + (x0 + hi);
  };
  probe.arm = (kind, ctx) => { probe.armed = kind; probe.keyAt = null; probe.before = ctx && span(ctx); };
  window.addEventListener('keydown', e => { if (probe.armed && probe.keyAt === null) probe.keyAt = e.timeStamp; }, true);
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    put.apply(this, args);
    probe.ctx = this;
    if (!probe.armed || probe.keyAt === null) return;
    const now = performance.now();
    const answered = probe.armed == 'title' ? !navyAt50(this) : (s => s !== null && s !== probe.before)(span(this));
    if (answered) { probe.answers.push(now - probe.keyAt); probe.armed = null; }
  };
  probe.titleShown = () => !!probe.ctx && navyAt50(probe.ctx);
  probe.span = () => probe.ctx ? span(probe.ctx) : null;
})();
""" % {"ship": str([(r << 16) | (g << 8) | b for r, g, b in SHIP]), "band": str(list(SHIP_BAND[:3])),
       "rows": str(list(SHIP_ROWS))}

KEYS = {"z": dict(key="z", code="KeyZ", windowsVirtualKeyCode=90, nativeVirtualKeyCode=90, text="z"),
        "Left": dict(key="ArrowLeft", code="ArrowLeft", windowsVirtualKeyCode=37, nativeVirtualKeyCode=37),
        "Right": dict(key="ArrowRight", code="ArrowRight", windowsVirtualKeyCode=39, nativeVirtualKeyCode=39)}


def key(browser, name, down):
    k = KEYS[name] if down else {n: v for n, v in KEYS[name].items() if n != "text"}
    browser.call("Input.dispatchKeyEvent", type="keyDown" if down else "keyUp", **k)


def wait_for(browser, expression, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if browser.evaluate(expression):
            return True
        time.sleep(0.01)
    return False


def answers(browser):
    return browser.evaluate("window.__latency.answers.splice(0)") or []


def measure(dist, presses, rng):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=dist))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/?--seed=5&--mute"
    work = tempfile.mkdtemp(prefix="zephra-latency-")
    browser = Browser(work)
    title, arrows = [], []
    try:
        browser.call("Runtime.enable")
        browser.call("Page.enable")
        browser.call("Emulation.setFocusEmulationEnabled", enabled=True)
        browser.call("Page.addScriptToEvaluateOnNewDocument", source=PROBE)
        while len(title) < presses:
            browser.call("Page.navigate", url=url)
            if not wait_for(browser, "window.__latency && window.__latency.titleShown()"):
                raise RuntimeError("the page never showed the title")
            time.sleep(rng.uniform(0.05, 0.1))
            browser.evaluate("window.__latency.arm('title', null)")
            key(browser, "z", True)
            wait_for(browser, "window.__latency.answers.length > 0", 5)
            key(browser, "z", False)
            title += answers(browser)
            print(f"\rtitle {len(title)} of {presses}", end="", file=sys.stderr)
        print(file=sys.stderr)
        # In play, from the last title press on.
        while len(arrows) < presses:
            if not wait_for(browser, "window.__latency.span() !== null", 5):
                browser.call("Page.navigate", url=url)  # the ship was lost: a new game
                wait_for(browser, "window.__latency && window.__latency.titleShown()")
                key(browser, "z", True)
                key(browser, "z", False)
                continue
            time.sleep(rng.uniform(0.06, 0.12))
            browser.evaluate("window.__latency.arm('arrow', window.__latency.ctx)")
            name = "Left" if len(arrows) % 2 == 0 else "Right"
            key(browser, name, True)
            wait_for(browser, "window.__latency.answers.length > 0", 2)
            key(browser, name, False)
            arrows += answers(browser)
            print(f"\rarrows {len(arrows)} of {presses}", end="", file=sys.stderr)
        print(file=sys.stderr)
    finally:
        browser.close()
        server.shutdown()
    return title, arrows


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("dists", nargs="*", default=["dist/web"])
    parser.add_argument("--presses", type=int, default=300)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    for dist in args.dists:
        title, arrows = measure(dist, args.presses, rng)
        print(f"{dist}\n  Z on the title -> play\n    {summary(title)}\n"
              f"  arrow in play -> ship moves\n    {summary(arrows)}")


if __name__ == "__main__":
    main()
