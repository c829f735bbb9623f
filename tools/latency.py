#!/usr/bin/env python3
"""How long the game takes to answer a key: from the press to the first
picture in its window that shows the answer. A benchmark, never a test.

    python3 tools/latency.py [--presses N] [--seed S] ZEPHRA [ZEPHRA ...]

Each program runs in a window under a virtual X server of its own (Xvfb),
the programs taking turns, so that two builds (before and after a change)
are measured side by side under the same load. Keys are pressed through the
X server's test extension (XTEST, as a keyboard would), at random moments
so that the presses fall all over the game's 16 ms frame, and the window's
pixels are read back (XGetImage) until they answer, on the monotonic clock:

  title  Z on the title screen, until the first picture of play (the title's
         navy box gives way);
  arrow  Left or Right in play, until the ship, found by the colours only
         its picture has, stands somewhere else.

For each program and each case it prints the minimum, median, 95th
percentile and maximum, in milliseconds and in the game's 16 ms frames.
Needs Xvfb, xdotool and the X libraries (Debian: xvfb, xdotool, libxtst6).
"""
import argparse
import ctypes
import ctypes.util
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from with_xvfb import start_xvfb, stop_xvfb  # noqa: E402

FRAME_MS = 16.0
NAVY = (0, 0, 128)
# Colours that only the ship's picture has (none of the other pictures, no
# background): its outline and its hull's ramps.
SHIP = {(16, 20, 40), (60, 164, 62), (112, 172, 246), (30, 108, 46), (138, 218, 100), (206, 232, 255),
        (54, 108, 214), (34, 64, 156), (90, 170, 220), (30, 70, 120), (26, 30, 50)}
# Where a game starts the ship (240, 400; 22 x 29 pixels): a band across
# it, of which three rows are read, enough to see it move and quick to read.
SHIP_BAND = (140, 380, 404, 425)  # x0, x1, y0, y1
SHIP_ROWS = (1, 10, 20)


class XImage(ctypes.Structure):
    pass


DestroyImage = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(XImage))
XImage._fields_ = [
    ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
    ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
    ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
    ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
    ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong), ("obdata", ctypes.c_void_p),
    ("create_image", ctypes.c_void_p), ("destroy_image", DestroyImage), ("get_pixel", ctypes.c_void_p),
    ("put_pixel", ctypes.c_void_p), ("sub_image", ctypes.c_void_p), ("add_pixel", ctypes.c_void_p)]


class X:
    """The few Xlib and XTEST calls the benchmark needs."""

    def __init__(self, display):
        self.xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        x = self.xlib
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XGetImage.restype = ctypes.POINTER(XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        # A window that goes away while it is read is an error Xlib would end the program on.
        self.handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        x.XSetErrorHandler(self.handler)
        self.d = x.XOpenDisplay(display.encode())
        if not self.d:
            raise RuntimeError(f"cannot open display {display}")

    def keycode(self, name):
        return self.xlib.XKeysymToKeycode(self.d, self.xlib.XStringToKeysym(name.encode()))

    def key(self, code, down):
        self.xtst.XTestFakeKeyEvent(self.d, code, 1 if down else 0, 0)
        self.xlib.XFlush(self.d)

    def focus(self, window):
        self.xlib.XSetInputFocus(self.d, window, 2, 0)  # RevertToParent, CurrentTime
        self.xlib.XSync(self.d, 0)

    def pixels(self, window, x, y, w, h, rows=None):
        """The box's pixels as rows of (r, g, b) (only the rows named, when
        named), or None when it cannot be read."""
        image = self.xlib.XGetImage(self.d, window, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return None
        im = image.contents
        data = ctypes.string_at(im.data, im.bytes_per_line * h)
        step = im.bits_per_pixel // 8
        got = []
        for row in (range(h) if rows is None else rows):
            line = data[row * im.bytes_per_line:row * im.bytes_per_line + w * step]
            got.append(list(zip(line[2::step], line[1::step], line[0::step])))
        im.destroy_image(image)
        return got


def find_window(env, game):
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        if game.poll() is not None:
            raise RuntimeError(f"the game ended ({game.returncode}) before its window opened")
        found = subprocess.run(["xdotool", "search", "--name", "^Zephra$"], env=env, capture_output=True,
                               text=True).stdout.split()
        if found:
            return int(found[0])
        time.sleep(0.01)
    raise RuntimeError("no window")


def wait_until(test, seconds=10.0, pause=0.0001):
    """Polls test() until it returns something; returns that and the time it did."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        got = test()
        if got:
            return got, time.monotonic()
        if pause:
            time.sleep(pause)
    return None, None


def ship_span(x, window):
    x0, x1, y0, y1 = SHIP_BAND
    rows = x.pixels(window, x0, y0, x1 - x0, y1 - y0, SHIP_ROWS)
    if rows is None:
        return None
    xs = [i for row in rows for i, c in enumerate(row) if c in SHIP]
    return (min(xs) + x0, max(xs) + x0) if xs else None


class Game:
    def __init__(self, program, env, x):
        self.env, self.x = env, x
        self.process = subprocess.Popen([program, "--mute"], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.window = find_window(env, self.process)
        self.x.focus(self.window)

    def title_shown(self):
        rows = self.x.pixels(self.window, 50, 50, 1, 1)
        return rows is not None and rows[0][0] == NAVY

    def stop(self):
        self.process.kill()
        self.process.wait()


def measure_title(program, env, x, rng):
    """One press of Z on the title: the milliseconds until play shows."""
    z = x.keycode("z")
    game = Game(program, env, x)
    try:
        shown, _ = wait_until(game.title_shown, 30)
        if not shown:
            raise RuntimeError("the title never showed")
        time.sleep(rng.uniform(0.05, 0.1))
        x.key(z, True)
        pressed = time.monotonic()
        _, answered = wait_until(lambda: not game.title_shown(), 5)
        x.key(z, False)
        return None if answered is None else (answered - pressed) * 1000
    finally:
        game.stop()


def measure_arrows(program, env, x, rng, presses):
    """Presses Left and Right in turn in a game started from the title;
    returns the milliseconds until each moved the ship."""
    z, keys = x.keycode("z"), [x.keycode("Left"), x.keycode("Right")]
    game = Game(program, env, x)
    got = []
    try:
        wait_until(game.title_shown, 30)
        x.key(z, True)
        time.sleep(0.05)
        x.key(z, False)
        span, _ = wait_until(lambda: ship_span(x, game.window), 5)
        for n in range(presses):
            time.sleep(rng.uniform(0.06, 0.12))
            before = ship_span(x, game.window)
            if before is None:
                break  # the ship is gone
            x.key(keys[n % 2], True)
            pressed = time.monotonic()
            _, answered = wait_until(lambda: ship_span(x, game.window) not in (before, None), 2)
            x.key(keys[n % 2], False)
            if answered is None:
                break
            got.append((answered - pressed) * 1000)
    finally:
        game.stop()
    return got


def summary(values):
    values = sorted(values)
    p95 = values[min(len(values) - 1, int(round(0.95 * (len(values) - 1))))]
    figures = (values[0], statistics.median(values), p95, values[-1])
    return ("n %4d  min %5.1f  median %5.1f  p95 %5.1f  max %5.1f ms" % ((len(values),) + figures) +
            "   (%.2f / %.2f / %.2f / %.2f frames)" % tuple(v / FRAME_MS for v in figures))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("programs", nargs="+")
    parser.add_argument("--presses", type=int, default=300, help="presses per case and program (300)")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    server, number = start_xvfb("1280x1024", reset=False)
    try:
        env = dict(os.environ, DISPLAY=f":{number}", SDL_AUDIODRIVER="dummy")
        x = X(f":{number}")
        title = {p: [] for p in args.programs}
        arrows = {p: [] for p in args.programs}
        # Turn by turn: a title press each, then a game's worth of arrows each.
        while min(len(v) for v in title.values()) < args.presses or \
                min(len(v) for v in arrows.values()) < args.presses:
            for p in args.programs:
                for _ in range(10):
                    if len(title[p]) < args.presses:
                        ms = measure_title(p, env, x, rng)
                        if ms is not None:
                            title[p].append(ms)
                if len(arrows[p]) < args.presses:
                    arrows[p] += measure_arrows(p, env, x, rng, min(40, args.presses - len(arrows[p])))
            done = sum(len(v) for v in title.values()) + sum(len(v) for v in arrows.values())
            print(f"\r{done} of {4 * len(args.programs) * args.presses // 2} presses", end="", file=sys.stderr)
        print(file=sys.stderr)
        for case, results in (("Z on the title -> play", title), ("arrow in play -> ship moves", arrows)):
            print(case)
            for p in args.programs:
                print(f"  {p}\n    {summary(results[p])}")
    finally:
        stop_xvfb(server)


if __name__ == "__main__":
    main()
