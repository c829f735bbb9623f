#!/usr/bin/env python3
"""End-to-end runs of the built game.

Started as `python3 tests/e2e.py /path/to/zephra [unittest arguments]`.
Every run happens in a fresh temporary directory; the screenshots are
decoded here with zlib, so only the standard library is needed.
"""

import glob
import json
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

from with_xvfb import start_xvfb, stop_xvfb

ZEPHRA = None  # set from the command line

RUN_TIMEOUT = 120  # seconds: a guard against hangs, never an assertion


# ---------------------------------------------------------------- helpers

class Png:
    """An 8-bit RGB or RGBA PNG, decoded."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            raise ValueError(f"{path}: not a PNG file")
        pos, idat, ihdr = 8, [], None
        while pos < len(data):
            (length,) = struct.unpack(">I", data[pos:pos + 4])
            kind = data[pos + 4:pos + 8]
            body = data[pos + 8:pos + 8 + length]
            pos += 12 + length
            if kind == b"IHDR":
                ihdr = struct.unpack(">IIBBBBB", body)
            elif kind == b"IDAT":
                idat.append(body)
            elif kind == b"IEND":
                break
        width, height, depth, colour, _, _, interlace = ihdr
        if depth != 8 or colour not in (2, 6) or interlace != 0:
            raise ValueError(f"{path}: depth {depth}, colour type {colour}, interlace {interlace}")
        self.width, self.height = width, height
        self.bpp = 3 if colour == 2 else 4
        raw = zlib.decompress(b"".join(idat))
        stride = width * self.bpp
        rows, prev = [], bytearray(stride)
        for y in range(height):
            start = y * (stride + 1)
            kind = raw[start]
            row = bytearray(raw[start + 1:start + 1 + stride])
            self._unfilter(kind, row, prev)
            rows.append(bytes(row))
            prev = row
        self.rows = rows

    def _unfilter(self, kind, row, prev):
        bpp = self.bpp
        for i in range(len(row)):
            a = row[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 0:
                p = 0
            elif kind == 1:
                p = a
            elif kind == 2:
                p = b
            elif kind == 3:
                p = (a + b) // 2
            elif kind == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                p = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            else:
                raise ValueError(f"unknown PNG filter {kind}")
            row[i] = (row[i] + p) & 0xFF

    def pixel(self, x, y):
        i = x * self.bpp
        return tuple(self.rows[y][i:i + 3])

    def pixels(self, x0, x1, y0, y1):
        """Every pixel of the box x0 <= x < x1, y0 <= y < y1."""
        return [self.pixel(x, y) for y in range(y0, y1) for x in range(x0, x1)]


class XScreen:
    """The whole picture of an X screen, as xwd -root writes it (ZPixmap,
    24 or 32 bits a pixel)."""

    def __init__(self, env):
        data = subprocess.run(["xwd", "-root", "-silent"], env=dict(os.environ, **env), capture_output=True,
                              check=True, timeout=RUN_TIMEOUT).stdout
        header = struct.unpack(">25I", data[:100])
        header_size, _, pixmap_format, _, width, height = header[:6]
        byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
        ncolors = header[19]
        if pixmap_format != 2 or bits_per_pixel not in (24, 32):
            raise ValueError(f"xwd: format {pixmap_format}, {bits_per_pixel} bits a pixel")
        self.width, self.height, self.stride = width, height, bytes_per_line
        self.bytes = bits_per_pixel // 8
        self.order = "little" if byte_order == 0 else "big"
        self.pixels_at = header_size + 12 * ncolors
        self.data = data

    def pixel(self, x, y):
        at = self.pixels_at + y * self.stride + self.bytes * x
        v = int.from_bytes(self.data[at:at + self.bytes], self.order)
        return ((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF)

    def channels(self, y):
        """Row y as three byte strings: its red, green and blue."""
        at = self.pixels_at + y * self.stride
        row, n = self.data[at:at + self.bytes * self.width], self.bytes
        if self.order == "little":
            return row[2::n], row[1::n], row[0::n]
        return row[n - 3::n], row[n - 2::n], row[n - 1::n]


BLACK, NAVY, WHITE, RED, GREEN = (0, 0, 0), (0, 0, 128), (255, 255, 255), (255, 0, 0), (0, 128, 0)

TRACE_KEYS = ["frame", "state", "move", "ftimer", "fps", "score", "px", "py", "stage",
              "hai", "haicount", "player", "counts", "sounds"]


def replay_text(*lines, seed=None, version=1):
    head = [f"zephra-replay {version}"] + ([f"seed {seed}"] if seed is not None else [])
    return "\n".join(head + list(lines)) + "\n"


REPLAY_STATES = ['up', 'down', 'left', 'right', 'button1', 'button2']


def replay_ticks(text):
    """The tick lines of a replay file, without its first and keyed lines."""
    return [line for line in text.splitlines() if line[:1].isdigit()]


def make_replay(path, seed, frames):
    """Random play from a fixed seed: held keys change often, most ticks are
    16 ms but some are short, long, or stalls of seconds."""
    r = random.Random(seed)
    lines = ['zephra-replay 1', f'seed {r.randrange(2**32)}', '16*3', '16 button1']
    n = 0
    while n < frames:
        held = [k for k in REPLAY_STATES if r.random() < (0.5 if k == 'button1' else 0.25)]
        lag = r.choice([16, 16, 16, 1, 5, 17, 33, 50]) if r.random() < 0.9 else r.choice([120, 400, 2000])
        run = r.randrange(1, 90)
        lines.append((f'{lag}*{run} ' if run > 1 else f'{lag} ') + ' '.join(held))
        n += run if lag >= 16 else lag * run / 16
    with open(path, 'w') as f:
        f.write('\n'.join(l.rstrip() for l in lines) + '\n')


def read_trace(path):
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f]


def silent(lines):
    """Trace lines without their sounds: a window run muted names none."""
    return [dict(t, sounds=[]) for t in lines]


# The Debian package of each outside tool the tests use. Set-up installs them
# all (tools/deps.sh test), so a missing one is a fault of the machine.
TOOL_PACKAGES = {"Xvfb": "xvfb", "xdotool": "xdotool", "xwininfo": "x11-utils", "xprop": "x11-utils",
                 "xmessage": "x11-utils", "xwd": "x11-apps", "twm": "twm", "openbox": "openbox", "strace": "strace"}


def need_tools(test, *tools):
    """Fails the test, naming the packages to install, when a tool is missing."""
    missing = [tool for tool in tools if not shutil.which(tool)]
    if missing:
        packages = sorted({TOOL_PACKAGES.get(tool, tool) for tool in missing})
        test.fail(f"{', '.join(missing)} not found: apt-get install {' '.join(packages)} "
                  "(bash tools/deps.sh test installs them all)")


def start_wm(test, env, manager="twm"):
    """Starts a window manager (twm, which keeps no fullscreen promise, or
    openbox, which follows the EWMH as most desktops do) on the test's X
    server and waits until it manages windows: only a running manager gives
    a new window its WM_STATE."""
    run_env = dict(os.environ, **env)
    log = tempfile.TemporaryFile()
    command = {"twm": ["twm"], "openbox": ["openbox", "--sm-disable"]}[manager]
    need_tools(test, command[0])
    wm = subprocess.Popen(command, env=run_env, stdout=log, stderr=subprocess.STDOUT)
    deadline = time.monotonic() + 60  # a guard against hangs on a busy machine
    if manager == "openbox":
        # A window mapped while openbox takes the screen over may stay
        # unmanaged: the probe waits until it names itself on the root.
        while "window id" not in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=run_env,
                                                capture_output=True, text=True, timeout=RUN_TIMEOUT).stdout:
            if wm.poll() is not None or time.monotonic() > deadline:
                test.fail("openbox did not take the screen over within 60 s")
            time.sleep(0.05)

    def stop_wm():
        wm.kill()
        wm.wait()
        log.close()
    test.addCleanup(stop_wm)

    # A placed window: twm would ask for a mouse click to place any other.
    # One mapped while the manager was still setting up may never be taken
    # in: a probe not managed within a few seconds is made anew.
    def new_probe():
        return subprocess.Popen(["xmessage", "-geometry", "+0+0", "-name", "wm-probe", "probe"], env=run_env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    probe, probed = new_probe(), time.monotonic()
    try:
        while time.monotonic() < deadline:
            if time.monotonic() - probed > 3:
                probe.kill()
                probe.wait()
                probe, probed = new_probe(), time.monotonic()
            if wm.poll() is not None:
                log.seek(0)
                said = log.read().decode(errors="replace").strip().splitlines()
                test.fail(f"{manager} ended at once ({said[-1] if said else 'no message'}); "
                          "are xfonts-base and xfonts-75dpi installed?")
            found = subprocess.run(["xdotool", "search", "--classname", "^wm-probe$"], env=run_env,
                                   capture_output=True, text=True, timeout=RUN_TIMEOUT).stdout.split()
            for window in found:
                state = subprocess.run(["xprop", "-id", window, "WM_STATE"], env=run_env,
                                       capture_output=True, text=True, timeout=RUN_TIMEOUT).stdout
                if "Normal" in state:
                    return
            time.sleep(0.05)
        test.fail(f"{manager} did not start managing windows within 60 s")
    finally:
        probe.kill()
        probe.wait()


class GameRun(unittest.TestCase):
    """Each test gets its own working directory, and its own player's data
    folder: the games one test keeps never show over another's title."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zephra-e2e-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        data_home = tempfile.mkdtemp(prefix="zephra-e2e-data-home-")
        self.addCleanup(shutil.rmtree, data_home, True)
        before = os.environ.get("XDG_DATA_HOME")
        os.environ["XDG_DATA_HOME"] = data_home
        self.addCleanup(lambda: os.environ.__setitem__("XDG_DATA_HOME", before) if before is not None
                        else os.environ.pop("XDG_DATA_HOME", None))

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, text):
        with open(self.path(name), "w", encoding="utf-8", newline="") as f:
            f.write(text)
        return name

    def run_game(self, *args, env=None):
        full_env = dict(os.environ, SDL_AUDIODRIVER="dummy")
        if env:
            full_env.update(env)
        return subprocess.run([ZEPHRA, *args], cwd=self.dir, env=full_env, capture_output=True,
                              timeout=RUN_TIMEOUT)

    def run_ok(self, *args, env=None):
        p = self.run_game(*args, env=env)
        self.assertEqual(p.returncode, 0, f"zephra {' '.join(args)}: {p.stderr.decode(errors='replace')}")
        return p

    def play(self, replay, *extra):
        """Runs a replay headless with a trace; returns the trace lines."""
        name = self.write("play.replay", replay)
        self.run_ok("--headless", "--replay", name, "--trace", "trace.jsonl", *extra)
        return read_trace(self.path("trace.jsonl"))

    def files(self):
        return sorted(os.listdir(self.dir))


# ------------------------------------------------------------------ tests

class CommandLine(GameRun):

    def test_help_and_version(self):
        p = self.run_ok("--help")
        usage = p.stdout.decode()
        for option in ("--seed", "--replay", "--record", "--headless", "--frames", "--trace",
                       "--trace-sprites", "--screenshot", "--print-stage", "--export-assets",
                       "--mute", "--scale", "--fullscreen", "--sync-refresh", "--help", "--version"):
            self.assertIn(option, usage)
        p = self.run_ok("--version")
        lines = p.stdout.decode().splitlines()
        self.assertEqual(len(lines), 1)
        self.assertIn("zephra", lines[0].lower())
        self.assertEqual(self.files(), [])

    def assert_refused(self, args, needle, keep=()):
        # Outputs come first so that the parser has taken them in before it
        # meets the fault: still nothing may be written.
        p = self.run_game("--trace", "t.jsonl", "--screenshot", "s.png", "--record", "r.replay",
                          "--headless", *args)
        err = p.stderr.decode()
        self.assertEqual(p.returncode, 2, f"{args}: {err}")
        self.assertEqual(len(err.splitlines()), 1, f"{args}: {err!r}")
        self.assertTrue(err.endswith("\n"), repr(err))
        self.assertIn(needle, err, args)
        self.assertEqual(p.stdout, b"", args)
        self.assertEqual(self.files(), sorted(keep), args)

    def test_bad_options_are_refused_without_output(self):
        cases = [
            (["--bogus"], "--bogus"),
            (["--seed", "-1"], "--seed"),
            (["--seed", "4294967296"], "--seed"),
            (["--seed", ""], "--seed"),
            (["--frames", "x"], "--frames"),
            (["--frames", "0"], "--frames"),
            (["--seed"], "--seed"),
            (["--replay", "missing.replay"], "missing.replay"),
        ]
        for args, needle in cases:
            with self.subTest(args=args):
                self.assert_refused(args, needle)

    def test_malformed_replays_name_file_and_line(self):
        cases = [
            ("unknown version", "zephra-replay 3\n16\n", 1),
            ("count missing", "zephra-replay 1\n16*\n", 2),
            ("unknown state", "zephra-replay 1\n16 jump\n", 2),
            ("cut off mid-line", "zephra-replay 1\n16*3\n16 butt", 3),
            ("lag of 0", "zephra-replay 1\n0\n", 2),
            ("state twice", "zephra-replay 1\n16 up up\n", 2),
            ("seed after a tick", "zephra-replay 1\n16\nseed 5\n", 3),
            ("blank and comment lines count", "zephra-replay 1\n# a comment\n\n16 left\n16 fire\n", 5),
        ]
        for what, text, line in cases:
            with self.subTest(what):
                name = self.write("bad.replay", text)
                self.assert_refused(["--replay", name], f"bad.replay:{line}:", keep=[name])
                os.remove(self.path(name))

    def test_the_replay_being_read_is_never_recorded_over(self):
        text = replay_text("16*2", "16*30 button1", seed=3)
        self.write("a.replay", text)
        os.mkdir(self.path("sub"))
        os.symlink("a.replay", self.path("link.replay"))
        os.link(self.path("a.replay"), self.path("hard.replay"))
        before = self.files()
        for record in ("a.replay", "./a.replay", "sub/../a.replay", self.path("a.replay"), "link.replay",
                       "hard.replay"):
            with self.subTest(record=record):
                p = self.run_game("--headless", "--replay", "a.replay", "--record", record)
                err = p.stderr.decode()
                self.assertEqual(p.returncode, 2, err)
                self.assertEqual(err, "zephra: --record must not overwrite the --replay file\n")
                self.assertEqual(self.files(), before)
                with open(self.path("a.replay"), encoding="utf-8") as f:
                    self.assertEqual(f.read(), text)
        # Another file, even one that is there already, is recorded over.
        self.write("other.replay", "mine")
        self.run_ok("--headless", "--replay", "a.replay", "--record", "other.replay")
        with open(self.path("other.replay"), encoding="utf-8") as f:
            self.assertTrue(f.read().startswith("zephra-replay 2\n"))

    def test_a_replay_of_an_unknown_version_names_it_and_the_versions_read(self):
        name = self.write("new.replay", "zephra-replay 7\nprogram zephra 9.0\n16\n")
        self.assert_refused(["--replay", name], "new.replay:1: replay format version '7' is not one this "
                                                "program reads (1, 2)", keep=[name])

    def test_a_recording_cut_mid_line_plays_up_to_its_last_whole_line(self):
        whole = self.play("zephra-replay 2\nseed 3\n16*2\n16*40 button1\n16*40 left button1\n")
        name = self.write("cut.replay", "zephra-replay 2\nseed 3\n16*2\n16*40 button1\n16*4")
        p = self.run_ok("--headless", "--replay", name, "--trace", "cut.jsonl")
        self.assertEqual(p.stderr.decode(), "zephra: cut.replay: the recording was cut short; its last, "
                                            "unfinished line is left out\n")
        self.assertEqual(read_trace(self.path("cut.jsonl")), whole[:42])

    def test_outputs_that_cannot_be_written_are_refused_before_the_game(self):
        os.mkdir(self.path("folder"))
        cases = [("--screenshot", "missing/s.png"), ("--screenshot", "folder"),
                 ("--record", "missing/r.replay"), ("--trace", "folder")]
        for option, target in cases:
            with self.subTest(option=option, target=target):
                # The trace that would be written from the first frame on shows
                # whether the game ran before the fault was named.
                extra = ["--trace", "t.jsonl"] if option != "--trace" else []
                p = self.run_game("--headless", "--frames", "3000", *extra, option, target)
                err = p.stderr.decode()
                self.assertEqual(p.returncode, 1, err)
                self.assertEqual(err, f"zephra: {target}: cannot be written\n")
                self.assertEqual(self.files(), ["folder"])
                self.assertEqual(os.listdir(self.path("folder")), [])

    def test_without_a_display_a_window_run_is_refused_and_the_rest_runs(self):
        # No X server, no Wayland compositor and no video driver chosen: SDL
        # would fall back to a driver that shows nothing, after its own
        # warnings, and the game would play unseen until killed.
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR")}
        env["SDL_AUDIODRIVER"] = "dummy"
        self.write("in.replay", replay_text("16*200"))
        refused = [[], ["--mute"], ["--fullscreen", "--scale", "2"], ["--replay", "in.replay"],
                   ["--record", "r.replay", "--trace", "t.jsonl", "--screenshot", "s.png"]]
        for args in refused:
            with self.subTest(args=args):
                try:
                    p = subprocess.run([ZEPHRA, *args], cwd=self.dir, env=env, capture_output=True, timeout=30)
                except subprocess.TimeoutExpired:
                    self.fail(f"zephra {' '.join(args)} ran on without a display")
                self.assertEqual(p.returncode, 2, p.stderr)
                self.assertEqual(p.stderr.decode(),
                                 "zephra: no display to open a window on; --headless runs without one\n")
                self.assertEqual(p.stdout, b"")
                self.assertEqual(self.files(), ["in.replay"])
        # What needs no window runs as ever.
        for args in (["--headless", "--frames", "5", "--trace", "t.jsonl"], ["--print-stage", "--seed", "1"],
                     ["--export-assets", "out"], ["--help"]):
            with self.subTest(args=args):
                p = subprocess.run([ZEPHRA, *args], cwd=self.dir, env=env, capture_output=True,
                                   timeout=RUN_TIMEOUT)
                self.assertEqual((p.returncode, p.stderr), (0, b""), args)

    def test_missing_font_is_named_and_ends_the_game(self):
        self.write("empty-fonts.conf", '<?xml version="1.0"?>\n<fontconfig></fontconfig>\n')
        p = self.run_game("--headless", "--frames", "3", "--screenshot", "s.png", "--trace", "t.jsonl",
                          env={"FONTCONFIG_FILE": self.path("empty-fonts.conf")})
        err = p.stderr.decode()
        self.assertNotEqual(p.returncode, 0)
        self.assertEqual(len(err.splitlines()), 1, repr(err))
        self.assertIn("ＭＳ ゴシック", err)
        self.assertNotIn("s.png", self.files())


class TitleScreen(GameRun):

    def test_title_screen_picture(self):
        # Frame 1 is the reset; frames 2 and 3 draw the title.
        self.run_ok("--headless", "--frames", "3", "--seed", "1", "--screenshot", "title.png")
        png = Png(self.path("title.png"))
        self.assertEqual((png.width, png.height), (650, 490))
        self.assertEqual(png.pixel(10, 10), BLACK)
        self.assertEqual(png.pixel(645, 485), BLACK)
        self.assertEqual(png.pixel(50, 50), NAVY)
        self.assertEqual(png.pixel(599, 439), NAVY)
        self.assertEqual(png.pixel(600, 440), BLACK)
        heading = png.pixels(110, 520, 100, 140)
        self.assertIn(WHITE, heading)
        self.assertNotIn(RED, heading)
        prompt = png.pixels(180, 480, 360, 390)
        self.assertIn(RED, prompt)
        self.assertNotIn(WHITE, prompt)


class Play(GameRun):
    REPLAY = replay_text("16*2", "16*100 button1", seed=7)

    def test_trace_lines_and_first_game(self):
        name = self.write("play.replay", self.REPLAY)
        self.run_ok("--headless", "--replay", name, "--trace", "trace.jsonl", "--screenshot", "play.png")
        with open(self.path("trace.jsonl"), encoding="utf-8") as f:
            raw = f.read().splitlines()
        self.assertEqual(len(raw), 102)  # the replay's every tick carries 16 ms
        lines = [json.loads(line, object_pairs_hook=lambda pairs: pairs) for line in raw]
        for n, pairs in enumerate(lines, 1):
            self.assertEqual([k for k, _ in pairs], TRACE_KEYS, n)
            self.assertEqual(dict(pairs)["frame"], n)
        trace = [json.loads(line) for line in raw]
        stage = dict(lines[0])["stage"]
        self.assertEqual([k for k, _ in stage], ["counter", "time", "wait", "wait_n"])
        player = dict(lines[5])["player"]
        self.assertEqual([k for k, _ in player],
                         ["x", "y", "life", "shot", "repair", "main", "time", "keydown"])

        # Frame 1 is the reset into the title, frame 2 a title frame with no
        # button, frame 3 the title frame that sees button1 and starts a game.
        self.assertEqual([t["state"] for t in trace[:4]], [0, 0, 1, 1])
        self.assertEqual(trace[0]["player"], None)
        self.assertEqual(trace[0]["counts"], None)
        self.assertEqual(trace[1]["player"], None)
        self.assertEqual(trace[2]["player"]["life"], 10)
        self.assertEqual((trace[2]["player"]["x"], trace[2]["player"]["y"]), (240, 400))
        self.assertEqual((trace[2]["hai"], trace[2]["haicount"]), (6, 0))
        self.assertEqual(trace[2]["counts"], {"TBackBaseSprite": 1, "TBackImg": 6, "TMySprite": 1})
        self.assertTrue(all(t["state"] == 1 for t in trace[2:]))

        # Held from the first play frame on: a volley at once, then every 31.
        volleys = [t["frame"] for t in trace if "弾" in t["sounds"]]
        self.assertEqual(volleys, [4, 35, 66, 97])
        self.assertEqual(trace[3]["counts"].get("TMyBulletSprite"), 1)

        png = Png(self.path("play.png"))
        self.assertEqual(png.pixel(600, 300), NAVY)
        self.assertEqual(png.pixel(500, 220), GREEN)  # life 10 covers the whole gauge
        self.assertEqual(png.pixel(630, 220), GREEN)
        last = trace[-1]["player"]
        x, y = int(last["x"]), int(last["y"])
        self.assertEqual((x, y), (240, 400))
        self.assertNotEqual(set(png.pixels(x, x + 22, y, y + 29)), {BLACK})

    def test_ship_is_drawn_from_its_picture(self):
        # The last frame's ship shows one of its three flight patterns, with
        # the picture's black left out.
        self.run_ok("--export-assets", "assets")
        ship = Png(self.path("assets/images1/01.png"))
        trace = self.play(self.REPLAY, "--trace-sprites", "--screenshot", "play.png")
        node = next(n for n in trace[-1]["sprites"] if n["class"] == "TMySprite")
        start, _, pos = node["anim"][:3]
        pattern = start + int(pos)
        self.assertIn(pattern, (0, 1, 2))
        png = Png(self.path("play.png"))
        x0, y0 = int(node["x"]), int(node["y"])
        shown = 0
        for y in range(29):
            for x in range(22):
                colour = ship.pixel(pattern * 22 + x, y)
                if colour != BLACK:
                    shown += 1
                    self.assertEqual(png.pixel(x0 + x, y0 + y), colour, (x, y))
        self.assertGreater(shown, 50)


class GameOver(GameRun):

    def test_lost_game_resets_and_button_held_starts_the_next(self):
        trace = self.play(replay_text("16*2 button1", "16*4000 button1", seed=3))
        self.assertEqual([t["state"] for t in trace[:2]], [0, 1])
        destroyed = next(t["frame"] for t in trace
                         if t["player"] and t["player"]["main"] == 1)
        self.assertIn("爆発", trace[destroyed - 1]["sounds"])
        self.assertEqual(trace[destroyed - 1]["player"]["life"], 0)
        states = [t["state"] for t in trace[destroyed - 1:destroyed + 302]]
        # 299 frames after the destruction the ship asks for the reset; the
        # reset frame goes to the title, whose one frame sees the held button.
        self.assertEqual(states, [1] * 299 + [3, 0, 1, 1])
        ended, reset, title, first = trace[destroyed + 298:destroyed + 302]
        self.assertEqual(ended["player"]["main"], 300)
        self.assertIsNone(reset["player"])
        self.assertIsNone(reset["counts"])
        self.assertEqual(reset["sounds"], [])
        fresh = title["player"]
        self.assertEqual((fresh["life"], fresh["x"], fresh["y"], fresh["main"]), (10, 240, 400, 0))
        self.assertEqual((title["score"], title["px"], title["py"]), (0, 0, 0))
        self.assertEqual(title["stage"], {"counter": 0, "time": 0, "wait": False, "wait_n": ""})
        self.assertEqual((title["hai"], title["haicount"]), (6, 0))
        self.assertEqual(title["counts"], {"TBackBaseSprite": 1, "TBackImg": 6, "TMySprite": 1})
        self.assertEqual(first["sounds"], ["弾"])


class Pacing(GameRun):

    def test_lag_is_cut_to_100_ms_and_remainders_carry(self):
        trace = self.play(replay_text("16*2", "250", "12", "10", "5", "1", "16"))
        got = [(t["frame"], t["move"], t["ftimer"]) for t in trace]
        self.assertEqual(got, [
            (1, 1, 0), (2, 1, 0),
            (3, 6, 4),   # 250 ms: cut to 100, six steps, 4 left
            (4, 1, 0),   # 4 + 12
            # 10 and 5 bring FTimer to 15: no frame
            (5, 1, 0),   # 15 + 1
            (6, 1, 0),
        ])

    def test_pacing_in_play(self):
        trace = self.play(replay_text("16*2 button1", "16", "250", "7", "9", "40"))
        self.assertEqual(trace[1]["state"], 1)
        self.assertEqual([(t["state"], t["move"], t["ftimer"]) for t in trace[2:]],
                         [(1, 1, 0), (1, 6, 4), (1, 1, 4), (1, 2, 12)])

    def test_the_frame_that_starts_a_game_shows_ftimer_after_pacing(self):
        # 16 + 20: the title frame that takes the button leaves 4 ms over,
        # which the start of the game then clears.
        trace = self.play(replay_text("16", "20 button1", "16"))
        self.assertEqual([(t["state"], t["move"], t["ftimer"]) for t in trace],
                         [(0, 1, 0), (1, 1, 4), (1, 1, 0)])

    def test_any_lag_past_the_cut_is_the_same_game(self):
        # The frame handler cuts its count to 100 ms, so a lag of 116 (the
        # most FTimer can carry, 15, and more than 100) runs the same frame as
        # the largest lag a replay may hold; nothing may overflow on the way.
        # Only the frame rate, measured on the clock, sees the longer time.
        def game(lag):
            trace = self.play(replay_text("16*2 button1", "16*20 left", f"{lag} left", "7 left", "16*3 left",
                                          f"{lag}*2", "16", seed=4), "--trace-sprites")
            return [dict(t, fps=None) for t in trace]
        cut = game(116)
        self.assertEqual([(t["move"], t["ftimer"]) for t in cut[22:]],
                         [(6, 4), (1, 11), (1, 11), (1, 11), (6, 4), (6, 4), (1, 4)])
        for lag in (1000, 65536, 2147483631, 2147483632, 2147483646, 2147483647):
            with self.subTest(lag=lag):
                self.assertEqual(game(lag), cut)

    def test_frame_rate_is_measured_on_the_replay_clock(self):
        trace = self.play(replay_text("16*130"))
        fps = [t["fps"] for t in trace]
        # 63 ticks of 16 ms are 1008 ms: 62.5 ticks a second, shown as 62.
        self.assertEqual(set(fps[:62]), {0})
        self.assertEqual(fps[62], 62)
        self.assertEqual(set(fps[62:]), {62})

    def test_frame_rate_counts_ticks_and_rounds_half_to_even(self):
        cases = [
            # 39 ticks in 1040 ms: 37.5 a second, shown as 38.
            ("37.5", replay_text("26*38", "52", "16"), 38, 38),
            # 62 ticks of 16 ms and 8 of 1 ms: 70 ticks in 1000 ms, though the
            # 1 ms ticks draw no frame; frame 63 is the first to show it.
            ("short ticks", replay_text("16*62", "1*8", "8", "16"), 62, 70),
        ]
        for what, replay, index, rate in cases:
            with self.subTest(what):
                fps = [t["fps"] for t in self.play(replay)]
                self.assertEqual(fps[index - 1], 0)
                self.assertEqual(fps[index], rate)


class Determinism(GameRun):
    REPLAY = replay_text("16*2", "16*120 button1", "16*80 left button1", "33*60 up",
                         "16*200 right button1", seed=99)

    def test_same_replay_same_trace(self):
        first = self.play(self.REPLAY, "--trace-sprites")
        with open(self.path("trace.jsonl"), "rb") as f:
            first_bytes = f.read()
        self.play(self.REPLAY, "--trace-sprites")
        with open(self.path("trace.jsonl"), "rb") as f:
            self.assertEqual(f.read(), first_bytes)
        self.assertEqual(len(first), 462)
        self.assertIsNone(first[0]["sprites"])
        self.assertTrue(any(t["counts"].get("TBackSprite") for t in first[3:]))

    def test_seed_on_command_line_wins_over_the_replay(self):
        unseeded = replay_text("16*2", "16*600 button1")
        seeded = replay_text("16*2", "16*600 button1", seed=5)
        a = self.play(seeded)
        b = self.play(seeded, "--seed", "6")
        c = self.play(unseeded, "--seed", "6")
        self.assertEqual(b, c)
        self.assertNotEqual(a, b)

    def test_print_stage(self):
        outputs = {}
        for seed in ("0", "1", "4294967295"):
            p = self.run_ok("--print-stage", "--seed", seed)
            outputs[seed] = p.stdout
            self.assertEqual(len(p.stdout.decode("utf-8").splitlines()), 4618, seed)
        self.assertEqual(self.run_ok("--print-stage", "--seed", "1").stdout, outputs["1"])
        self.assertNotEqual(outputs["0"], outputs["1"])
        self.assertEqual(self.files(), [])

    def test_recorded_headless_run_replays_the_same(self):
        self.run_ok("--headless", "--seed", "5", "--frames", "300", "--record", "rec.replay",
                    "--trace", "live.jsonl")
        with open(self.path("rec.replay"), encoding="utf-8") as f:
            recorded = f.read().splitlines()
        version = self.run_ok("--version").stdout.decode().strip()
        self.assertEqual(recorded[:3], ["zephra-replay 2", f"program {version}", "seed 5"])
        self.run_ok("--headless", "--replay", "rec.replay", "--trace", "again.jsonl")
        live = read_trace(self.path("live.jsonl"))
        self.assertEqual(len(live), 300)
        self.assertEqual(read_trace(self.path("again.jsonl")), live)

    def test_recorded_replay_keeps_the_input(self):
        first = self.play(self.REPLAY, "--record", "rec.replay")
        self.run_ok("--headless", "--replay", "rec.replay", "--trace", "again.jsonl")
        self.assertEqual(read_trace(self.path("again.jsonl")), first)
        xs = {t["px"] for t in first}
        self.assertGreater(len(xs), 2)  # the ship did move under the recorded input


class ExportedAssets(GameRun):
    WAVES = [("弾", 22050, 1102), ("爆発", 22050, 13230), ("PowerUp", 22050, 20093),
             ("beam", 11127, 4536), ("Pin", 11127, 7720)]

    def wav_format(self, path):
        with open(path, "rb") as f:
            data = f.read()
        self.assertEqual((data[:4], data[8:12]), (b"RIFF", b"WAVE"), path)
        self.assertEqual(struct.unpack("<I", data[4:8])[0], len(data) - 8, path)
        pos, fmt, size = 12, None, None
        while pos + 8 <= len(data):
            kind = data[pos:pos + 4]
            (length,) = struct.unpack("<I", data[pos + 4:pos + 8])
            if kind == b"fmt ":
                fmt = struct.unpack("<HHIIHH", data[pos + 8:pos + 24])
            elif kind == b"data":
                size = length
                self.assertLessEqual(pos + 8 + length, len(data), path)
            pos += 8 + length + (length & 1)
        return fmt, size

    def test_export_assets(self):
        self.run_ok("--export-assets", "out")
        with open(self.path("out/index.json"), encoding="utf-8") as f:
            index = json.load(f)
        self.assertEqual(len(index["images1"]), 15)
        self.assertEqual(len(index["images2"]), 18)
        for folder in ("images1", "images2"):
            for i, item in enumerate(index[folder]):
                with self.subTest(folder=folder, index=i):
                    png = Png(self.path(f"out/{folder}/{i:02d}.png"))
                    self.assertEqual((png.width, png.height), (item["width"], item["height"]))
        ship, shot, sky = index["images1"][1], index["images1"][11], index["images1"][14]
        self.assertEqual((ship["name"], ship["pattern_width"], ship["pattern_height"], ship["patterns"]),
                         ("プレイヤー", 22, 29, 7))
        self.assertEqual((shot["name"], shot["pattern_width"], shot["pattern_height"]), ("弾小", 6, 7))
        self.assertEqual((sky["name"], sky["width"], sky["height"], sky["patterns"]), ("sky", 64, 44, 1))
        self.assertTrue(all(item["width"] == 480 and not item["transparent"] for item in index["images2"]))

        self.assertEqual([(w["name"], w["rate"], w["samples"]) for w in index["waves"]], self.WAVES)
        for i, (name, rate, samples) in enumerate(self.WAVES):
            with self.subTest(wave=name):
                fmt, size = self.wav_format(self.path(f"out/waves/{i:02d}.wav"))
                tag, channels, got_rate, byte_rate, align, bits = fmt
                self.assertEqual((tag, channels, got_rate, bits), (1, 1, rate, 8))
                self.assertEqual((byte_rate, align), (rate, 1))
                self.assertEqual(size, samples)


class ExportInTheWay(GameRun):

    def tree(self):
        return sorted(os.path.relpath(os.path.join(root, name), self.dir)
                      for root, dirs, files in os.walk(self.dir) for name in dirs + files)

    def test_a_file_or_folder_in_the_way_writes_nothing(self):
        cases = [("out/images1", "file"), ("out/waves/03.wav", "folder"), ("out", "file"),
                 ("out/index.json/x", "file")]
        for blocker, kind in cases:
            with self.subTest(blocker=blocker):
                shutil.rmtree(self.dir)
                os.mkdir(self.dir)
                os.makedirs(self.path(os.path.dirname(blocker)), exist_ok=True)
                if kind == "file":
                    self.write(blocker, "mine")
                else:
                    os.mkdir(self.path(blocker))
                before = self.tree()
                p = self.run_game("--export-assets", "out")
                err = p.stderr.decode()
                self.assertNotEqual(p.returncode, 0)
                self.assertEqual(len(err.splitlines()), 1, repr(err))
                self.assertTrue(err.startswith("zephra: out"), err)
                self.assertEqual(self.tree(), before)

    def test_exporting_again_over_an_export_keeps_it_whole(self):
        self.run_ok("--export-assets", "out")
        first = self.tree()
        self.write("out/mine.txt", "kept")
        os.remove(self.path("out/images2/03.png"))
        self.run_ok("--export-assets", "out")
        self.assertEqual(self.tree(), sorted(first + ["out/mine.txt"]))


class RealWindow(GameRun):
    """The game in a real X window, under a virtual X server."""

    def setUp(self):
        super().setUp()
        need_tools(self, "Xvfb", "xdotool", "xwininfo")

    def start_x(self, screen="1280x1024"):
        server, number = start_xvfb(screen)
        self.addCleanup(stop_xvfb, server)
        if number is None:
            self.fail("Xvfb did not start")
        return {"DISPLAY": f":{number}", "SDL_AUDIODRIVER": "dummy"}

    def x_tool(self, env, *args):
        p = subprocess.run(args, env=dict(os.environ, **env), capture_output=True, timeout=RUN_TIMEOUT)
        self.assertEqual(p.returncode, 0, f"{args}: {p.stderr.decode(errors='replace')}")
        return p.stdout.decode()

    def test_window_caption_size_and_escape(self):
        # On a 1600 x 1200 screen scale 2 fits and 3 does not: the window
        # takes the largest size that fits, or the largest whole scale where
        # the player keeps whole squares.
        env = self.start_x("1600x1200")
        config = os.path.join(self.dir, "config")
        os.makedirs(os.path.join(config, "zephra"))
        cases = [([], "", (650, 490), ""), (["--scale", "2"], "", (1300, 980), ""),
                 (["--scale", "3"], "", (1592, 1200), "zephra: --scale 3 does not fit the screen; "
                                                      "showing the picture at scale 2.45\n"),
                 (["--scale", "3"], "scaling = whole\n", (1300, 980), "zephra: --scale 3 does not fit the screen; "
                                                                      "showing the picture at scale 2\n")]
        for args, settings, size, said in cases:
            with self.subTest(args=args, settings=settings):
                with open(os.path.join(config, "zephra", "settings.conf"), "w", encoding="utf-8") as f:
                    f.write(settings)
                game = subprocess.Popen([ZEPHRA, "--mute", *args], cwd=self.dir,
                                        env=dict(os.environ, **env, XDG_CONFIG_HOME=config),
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                try:
                    window = self.x_tool(env, "xdotool", "search", "--sync", "--name", "Zephra").split()[0]
                    self.assertEqual(self.x_tool(env, "xdotool", "getwindowname", window).rstrip("\n"),
                                     "Zephra")
                    info = self.x_tool(env, "xwininfo", "-id", window)
                    fields = dict(line.strip().split(": ", 1) for line in info.splitlines() if ": " in line)
                    self.assertEqual((int(fields["Width"]), int(fields["Height"])), size)
                    self.assertIsNone(game.poll())
                    # The game quits on the key press; xdotool may then fail to
                    # send the release to the window that has gone.
                    subprocess.run(["xdotool", "key", "--window", window, "Escape"],
                                   env=dict(os.environ, **env), capture_output=True, timeout=RUN_TIMEOUT)
                    _, err = game.communicate(timeout=30)
                    self.assertEqual(game.returncode, 0, err.decode(errors="replace"))
                    self.assertEqual(err.decode(errors="replace"), said)
                finally:
                    if game.poll() is None:
                        game.kill()
                        game.communicate()

    def test_without_a_graphics_card_no_gl_driver_is_loaded(self):
        # Xvfb offers GL through Mesa's software rasteriser only: the game
        # draws with its own software path and never maps that driver (some
        # 60 MiB with LLVM), not even to ask its name. Asked in a process of
        # its own, the probe still names the renderer where GL is there.
        env = self.start_x()
        game = subprocess.Popen([ZEPHRA, "--mute"], cwd=self.dir, env=dict(os.environ, **env),
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            self.x_tool(env, "xdotool", "search", "--sync", "--name", "Zephra")
            with open(f"/proc/{game.pid}/maps") as f:
                drivers = {line.split()[-1] for line in f if re.search(r"_dri\.so|libLLVM|libGLX_mesa", line)}
            self.assertEqual(drivers, set())
        finally:
            game.kill()
            game.communicate()
        probe = subprocess.run([ZEPHRA, "--gl-renderer-probe"], env=dict(os.environ, **env), capture_output=True,
                               timeout=RUN_TIMEOUT)
        self.assertEqual(probe.returncode, 0, probe.stderr.decode(errors="replace"))
        if glob.glob("/usr/lib/*/dri/swrast_dri.so"):
            self.assertIn("llvmpipe", probe.stdout.decode())

    def test_the_window_carries_the_games_icon(self):
        # The desktop icon's 64-pixel drawing, as the window manager reads
        # it: width, height, then each pixel as ARGB. A window made anew for
        # fullscreen (no manager here) carries it too.
        if not shutil.which("xprop"):
            self.fail("xprop is not installed (Debian package x11-utils)")
        icon = Png(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "packaging", "icons", "64x64",
                                "zephra.png"))
        want = [icon.width, icon.height]
        for y in range(icon.height):
            row = icon.rows[y]
            for x in range(icon.width):
                r, g, b, a = row[4 * x:4 * x + 4] if icon.bpp == 4 else (*row[3 * x:3 * x + 3], 255)
                want.append(a << 24 | r << 16 | g << 8 | b)
        env = self.start_x()
        game = subprocess.Popen([ZEPHRA, "--mute"], cwd=self.dir, env=dict(os.environ, **env),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(lambda: game.poll() is None and (game.kill(), game.communicate()))
        window = self.x_tool(env, "xdotool", "search", "--sync", "--name", "^Zephra$").split()[0]
        for when in ("opened", "made anew for fullscreen"):
            with self.subTest(when=when):
                said = self.x_tool(env, "xprop", "-id", window, "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON")
                self.assertIn("=", said, said)
                got = [int(v) for v in said.split("=", 1)[1].replace(",", " ").split()]
                self.assertEqual(got[:2], [64, 64])
                self.assertEqual(got, want)
            if when == "opened":
                # The release may find the window gone already.
                subprocess.run(["xdotool", "key", "--window", window, "F11"], env=dict(os.environ, **env),
                               capture_output=True, timeout=RUN_TIMEOUT)
                for _ in range(RUN_TIMEOUT * 20):
                    found = subprocess.run(["xdotool", "search", "--name", "^Zephra$"], env=dict(os.environ, **env),
                                           capture_output=True, text=True, timeout=RUN_TIMEOUT).stdout.split()
                    if found and found != [window]:
                        window = found[0]
                        break
                    time.sleep(0.05)
        game.kill()
        game.communicate()

    def test_missing_font_opens_no_window(self):
        env = self.start_x()
        self.write("empty-fonts.conf", '<?xml version="1.0"?>\n<fontconfig></fontconfig>\n')
        p = self.run_game("--mute", env=dict(env, FONTCONFIG_FILE=self.path("empty-fonts.conf")))
        err = p.stderr.decode()
        self.assertNotEqual(p.returncode, 0)
        self.assertEqual(len(err.splitlines()), 1, repr(err))
        self.assertIn("ＭＳ ゴシック", err)


class FaultTest(GameRun):
    """Faults around the game: no sound device, the window losing the focus,
    a long stall of the clock. The game goes on through each of them."""

    start_x = RealWindow.start_x
    x_tool = RealWindow.x_tool

    def need_x(self, *tools):
        need_tools(self, "Xvfb", "xdotool", *tools)

    def open_game(self, env, *args):
        """Starts the game in a window, tracing to trace.jsonl; returns the
        process and its window once the game runs. What an earlier run of
        the test left in the folder is removed first."""
        for name in self.files():
            os.remove(self.path(name))
        game = subprocess.Popen([ZEPHRA, "--trace", "trace.jsonl", *args], cwd=self.dir,
                                env=dict(os.environ, **env), stdout=subprocess.PIPE, stderr=subprocess.PIPE)

        def stop():
            if game.poll() is None:
                game.kill()
                game.communicate()
        self.addCleanup(stop)
        # While it opens, SDL may make and drop windows of the same name; once
        # frames run, the window is the game's own.
        self.wait_for_frames(game, 1)
        windows = self.x_tool(env, "xdotool", "search", "--name", "^Zephra$").split()
        self.assertEqual(len(windows), 1, windows)
        return game, windows[0]

    def wait_for_frames(self, game, count, name="trace.jsonl"):
        """Waits until the game's trace holds `count` frames; returns how many it holds."""
        for _ in range(RUN_TIMEOUT * 20):
            self.assertIsNone(game.poll(), "the game ended early")
            try:
                with open(self.path(name), "rb") as f:
                    lines = f.read().count(b"\n")
            except FileNotFoundError:
                lines = 0
            if lines >= count:
                return lines
            time.sleep(0.05)
        self.fail(f"the game did not reach frame {count}")

    def wait_until_still(self, game, seconds):
        """Waits until the trace has not grown for `seconds`; returns its frames."""
        count, still_since = self.wait_for_frames(game, 0), time.monotonic()
        while time.monotonic() - still_since < seconds:
            time.sleep(0.02)
            now = self.wait_for_frames(game, 0)
            if now != count:
                count, still_since = now, time.monotonic()
            self.assertLess(time.monotonic() - still_since, RUN_TIMEOUT)
        return count

    def hold_z(self, env, game, window, frames):
        """Gives the window the focus and holds Z down until the trace holds `frames` frames."""
        self.x_tool(env, "xdotool", "windowfocus", "--sync", window)
        self.x_tool(env, "xdotool", "keydown", "z")
        try:
            self.wait_for_frames(game, frames)
        finally:
            self.x_tool(env, "xdotool", "keyup", "z")

    def quit_game(self, env, game, window):
        # The game quits on the key press; xdotool may then fail to send the
        # release to the window that has gone.
        subprocess.run(["xdotool", "key", "--window", window, "Escape"], env=dict(os.environ, **env),
                       capture_output=True, timeout=RUN_TIMEOUT)
        _, err = game.communicate(timeout=RUN_TIMEOUT)
        self.assertEqual(game.returncode, 0, err.decode(errors="replace"))
        return err.decode(errors="replace")

    def test_without_a_sound_device_the_title_shows_and_escape_quits(self):
        self.need_x()
        cases = [
            ("a driver that does not exist", {"SDL_AUDIODRIVER": "no-such-driver"}),
            ("a device that cannot open",
             {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": "/nonexistent/zephra/sound.raw"}),
        ]
        for what, audio in cases:
            with self.subTest(what):
                env = dict(self.start_x(), **audio)
                game, window = self.open_game(env, "--screenshot", "title.png")
                self.wait_for_frames(game, 30)
                err = self.quit_game(env, game, window)
                self.assertEqual(err, "zephra: no sound device: playing silent\n")
                self.assertEqual({t["state"] for t in read_trace(self.path("trace.jsonl"))[1:]}, {0})
                png = Png(self.path("title.png"))
                self.assertEqual(png.pixel(50, 50), NAVY)
                self.assertIn(WHITE, png.pixels(110, 520, 100, 140))
                self.assertIn(RED, png.pixels(180, 480, 360, 390))

    def test_without_a_sound_device_the_game_plays_silent(self):
        self.need_x()
        # The device that opens shows that the trace would name the sounds.
        for driver, heard in (("dummy", True), ("no-such-driver", False)):
            with self.subTest(driver=driver):
                env = dict(self.start_x(), SDL_AUDIODRIVER=driver)
                game, window = self.open_game(env)
                self.hold_z(env, game, window, 120)
                self.quit_game(env, game, window)
                trace = read_trace(self.path("trace.jsonl"))
                play = [t for t in trace if t["state"] == 1]
                self.assertGreater(len(play), 30)
                self.assertTrue(any(t["counts"].get("TMyBulletSprite") for t in play))
                sounds = {s for t in trace for s in t["sounds"]}
                self.assertEqual("弾" in sounds, heard, sounds)
                if not heard:
                    self.assertEqual(sounds, set())

    def settings_home(self, text):
        """A configuration folder whose settings file holds text, outside
        the test's folder (which open_game clears)."""
        home = self.dir + "-config"
        os.makedirs(os.path.join(home, "zephra"), exist_ok=True)
        self.addCleanup(shutil.rmtree, home, True)
        with open(os.path.join(home, "zephra", "settings.conf"), "w", encoding="utf-8") as f:
            f.write(text)
        return home

    def test_window_losing_the_focus_lets_go_of_the_keys_and_goes_on(self):
        import itertools
        self.need_x("xmessage")
        # The game would pause by itself: the player has said it should not.
        env = dict(self.start_x(), XDG_CONFIG_HOME=self.settings_home("focuspause = off\n"))
        game, window = self.open_game(env, "--mute", "--record", "rec.replay")
        self.x_tool(env, "xdotool", "windowfocus", "--sync", window)
        # Z stays held down from here to the end; only the focus moves.
        self.x_tool(env, "xdotool", "keydown", "z")
        try:
            self.wait_for_frames(game, 100)
            other = subprocess.Popen(["xmessage", "-title", "other window", "another window"],
                                     env=dict(os.environ, **env), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
            self.addCleanup(other.wait)
            self.addCleanup(other.kill)
            other_window = self.x_tool(env, "xdotool", "search", "--sync", "--name", "^other window$").split()[0]
            self.x_tool(env, "xdotool", "windowfocus", "--sync", other_window)
            away = self.wait_for_frames(game, 0)
            self.wait_for_frames(game, away + 150)
            self.x_tool(env, "xdotool", "windowfocus", "--sync", window)
            back = self.wait_for_frames(game, 0)
            self.wait_for_frames(game, back + 100)
        finally:
            self.x_tool(env, "xdotool", "keyup", "z")
        self.quit_game(env, game, window)

        # The recorded input: nothing while the other window has the focus.
        held, runs = None, []
        with open(self.path("rec.replay"), encoding="utf-8") as f:
            for line in replay_ticks(f.read()):
                states = " ".join(line.split()[1:])
                if states != held:
                    runs.append(states)
                    held = states
        while runs and runs[0] == "":
            runs.pop(0)
        while runs and runs[-1] == "":
            runs.pop()
        self.assertEqual(runs, ["button1", "", "button1"])

        # The game went on: one game from start to end, whose ship let go of
        # the fire button for the frames in which the window was behind.
        trace = read_trace(self.path("trace.jsonl"))
        play = [t for t in trace if t["state"] == 1]
        start = trace.index(play[0])
        self.assertEqual(trace[start:], play)
        keydown = [t["player"]["keydown"] for t in play[1:]]  # play[0] is the title frame that started
        stretches = [(down, len(list(group))) for down, group in itertools.groupby(keydown)]
        self.assertEqual([down for down, _ in stretches[:3]], [True, False, True], stretches)
        self.assertGreaterEqual(stretches[1][1], 100, stretches)

        # And the recording replays the same game.
        self.run_ok("--headless", "--replay", "rec.replay", "--trace", "again.jsonl")
        def silent(lines):  # the windowed run was muted
            return [dict(t, sounds=[]) for t in lines]
        self.assertEqual(silent(read_trace(self.path("again.jsonl"))), silent(trace))

    def test_minimised_window_stops_the_game_and_does_not_catch_up(self):
        self.need_x("twm", "xprop", "xmessage")
        env = self.start_x()
        start_wm(self, env)
        game, window = self.open_game(env, "--mute", "--record", "rec.replay")
        self.hold_z(env, game, window, 30)
        self.wait_for_frames(game, 90)

        # A live window writes each frame's line as the frame ends, so the
        # lines on disk are the frames run so far.
        self.x_tool(env, "xdotool", "windowminimize", "--sync", window)
        self.assertIn("Iconic", self.x_tool(env, "xprop", "-id", window, "WM_STATE"))
        # A frame under way when the window went may still end; then none.
        minimised = time.monotonic()
        hidden = self.wait_until_still(game, 0.3)
        for _ in range(30):  # about 90 ticks
            time.sleep(0.05)
            self.assertEqual(self.wait_for_frames(game, 0), hidden, "frames ran while minimised")
        away_ms = (time.monotonic() - minimised) * 1000

        self.x_tool(env, "xdotool", "windowmap", "--sync", window)
        # An icon has no focus: the game paused as it went, and stays paused
        # when it comes back, until the pause key.
        self.x_tool(env, "xdotool", "windowfocus", "--sync", window)
        for _ in range(20):  # a second
            time.sleep(0.05)
            self.assertEqual(self.wait_for_frames(game, 0), hidden, "frames ran when the window came back")
        self.x_tool(env, "xdotool", "key", "p")
        self.wait_for_frames(game, hidden + 30)
        self.quit_game(env, game, window)

        trace = read_trace(self.path("trace.jsonl"))
        before, after = trace[hidden - 1], trace[hidden]
        self.assertEqual((before["state"], after["state"]), (1, 1))
        # The stage goes on one step, as from any frame to the next.
        self.assertEqual(after["stage"]["time"], before["stage"]["time"] - 1)
        # What the game was given: the ticks while minimised were dropped, so
        # no tick it ran carries the time away, however busy the machine was
        # (a busy machine may well make one tick of a few frames' lag).
        with open(self.path("rec.replay"), encoding="utf-8") as f:
            lags = [int(line.split()[0].split("*")[0]) for line in f.read().splitlines()
                    if line[:1].isdigit()]
        self.assertGreater(away_ms, 1500)
        self.assertLess(max(lags), away_ms / 2, "a tick carried the minimised time")
        # And the recording replays the same game, the frame after the
        # window came back included (the frame rate aside: it counted the
        # dropped ticks, which the recording leaves out).
        self.run_ok("--headless", "--replay", "rec.replay", "--trace", "again.jsonl")
        game_of = lambda lines: [dict(t, sounds=[], fps=0) for t in lines]  # the windowed run was muted
        self.assertEqual(game_of(read_trace(self.path("again.jsonl"))), game_of(trace))

    def test_a_ten_second_stall_moves_six_steps_and_no_more(self):
        trace = self.play(replay_text("16*2 button1", "16*20 left", "10000 left", "16*3 left", seed=4))
        self.assertEqual(len(trace), 26)
        before, stalled, after = trace[21], trace[22], trace[23]
        self.assertEqual((stalled["state"], stalled["move"], stalled["ftimer"]), (1, 6, 4))
        self.assertEqual(stalled["player"]["x"] - before["player"]["x"], -12)  # six steps of 2
        self.assertEqual(stalled["stage"]["time"], before["stage"]["time"] - 1)
        self.assertEqual(stalled["haicount"], before["haicount"] + 1)
        self.assertEqual((after["move"], after["ftimer"]), (1, 4))
        self.assertEqual(after["player"]["x"] - stalled["player"]["x"], -2)


class WindowKeys(GameRun):
    """The keys of the program around the game: fullscreen and pause."""

    start_x = RealWindow.start_x
    x_tool = RealWindow.x_tool
    open_game = FaultTest.open_game
    wait_for_frames = FaultTest.wait_for_frames
    wait_until_still = FaultTest.wait_until_still
    quit_game = FaultTest.quit_game
    hold_z = FaultTest.hold_z

    def setUp(self):
        super().setUp()
        need_tools(self, "Xvfb", "xdotool", "xwininfo", "xwd", "twm", "xprop", "xmessage")

    def game_window(self, env):
        windows = self.x_tool(env, "xdotool", "search", "--name", "^Zephra$").split()
        self.assertEqual(len(windows), 1, windows)
        return windows[0]

    def geometry(self, env, window):
        return self.parse_geometry(self.x_tool(env, "xwininfo", "-id", window))

    @staticmethod
    def parse_geometry(info):
        fields = dict(line.strip().split(": ", 1) for line in info.splitlines() if ": " in line)
        return tuple(int(fields[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))

    def wait_for_size(self, env, size):
        """Polls until the game's window has the size; returns its geometry."""
        for _ in range(RUN_TIMEOUT * 20):
            # While the window is made anew, a search may meet the old one
            # as it goes; such a pass is tried again.
            found = subprocess.run(["xdotool", "search", "--name", "^Zephra$"], env=dict(os.environ, **env),
                                   capture_output=True, text=True, timeout=RUN_TIMEOUT)
            windows = found.stdout.split()
            if found.returncode == 0 and len(windows) == 1:
                info = subprocess.run(["xwininfo", "-id", windows[0]], env=dict(os.environ, **env),
                                      capture_output=True, text=True, timeout=RUN_TIMEOUT)
                if info.returncode == 0:
                    geometry = self.parse_geometry(info.stdout)
                    if geometry[2:] == size:
                        return windows[0], geometry
            time.sleep(0.05)
        self.fail(f"the window never became {size}")

    def assert_title_at(self, env, x0, y0, scale):
        """The title screen's picture with its top-left corner at (x0, y0)
        on the screen, at the scale, and black around it."""
        screen = XScreen(env)
        at = lambda x, y: screen.pixel(x0 + x * scale, y0 + y * scale)
        # The title's navy box spans (40, 40) to (599, 439).
        self.assertEqual(at(40, 40), NAVY)
        self.assertEqual(at(599, 439), NAVY)
        self.assertEqual(at(600, 440), BLACK)
        self.assertEqual(screen.pixel(x0 + 40 * scale - 1, y0 + 40 * scale), BLACK)
        self.assertEqual(screen.pixel(x0 + 40 * scale, y0 + 40 * scale - 1), BLACK)
        return screen

    settings_home = FaultTest.settings_home

    def test_fullscreen_and_back_keep_the_picture_whole_and_centred(self):
        # On 1400 x 1100 the picture fits twice over: centred at (50, 60),
        # in whole squares where the player keeps them (smooth scaling is
        # e2e_filled.py's).
        for manager in (False, True):
            with self.subTest(manager="twm" if manager else "none"):
                env = dict(self.start_x("1400x1100"), XDG_CONFIG_HOME=self.settings_home("scaling = whole\n"))
                if manager:
                    start_wm(self, env)
                game, window = self.open_game(env, "--mute", "--fullscreen")
                window, geometry = self.wait_for_size(env, (1400, 1100))
                self.assertEqual(geometry[:2], (0, 0))
                self.wait_for_frames(game, 10)
                screen = self.assert_title_at(env, 50, 60, 2)
                self.assertEqual(screen.pixel(0, 0), BLACK)
                self.assertEqual(screen.pixel(1399, 1099), BLACK)

                for key, size in (("F11", (650, 490)), ("alt+Return", (1400, 1100)), ("F11", (650, 490))):
                    self.x_tool(env, "xdotool", "windowfocus", "--sync", window)
                    before = self.wait_for_frames(game, 0)
                    self.x_tool(env, "xdotool", "key", key)
                    window, geometry = self.wait_for_size(env, size)
                    self.wait_for_frames(game, before + 10)  # the game goes on
                    if size == (650, 490):
                        self.assert_title_at(env, geometry[0], geometry[1], 1)
                    else:
                        self.assert_title_at(env, 50, 60, 2)
                self.quit_game(env, game, window)
                self.assertEqual({t["state"] for t in read_trace(self.path("trace.jsonl"))[1:]}, {0})

    # The rows of the title where the window lays its own words over the
    # picture (the keys, the practice choice): left out of comparisons with
    # the game's picture.
    TITLE_OVERLAY_ROWS = set(range(318, 358)) | set(range(392, 430)) | set(range(440, 490))

    def assert_whole_title_at(self, env, title, x0, y0, scale, full):
        """The screen shows the title picture whole, its top-left corner at
        (x0, y0), every pixel at the scale (the rows the window writes over
        aside); when it fills the screen, black all around it."""
        screen = XScreen(env)
        w, h = title.width * scale, title.height * scale
        self.assertTrue(x0 >= 0 and y0 >= 0 and x0 + w <= screen.width and y0 + h <= screen.height)
        black = bytes(screen.width)
        for y in range(screen.height):
            got = screen.channels(y)
            if y0 <= y < y0 + h and (y - y0) // scale in self.TITLE_OVERLAY_ROWS:
                continue
            if y0 <= y < y0 + h:
                row = title.rows[(y - y0) // scale]
                for c in range(3):
                    want = bytes(v for v in row[c::title.bpp] for _ in range(scale))
                    if got[c][x0:x0 + w] != want:
                        self.fail(f"row {y} of the screen is not the picture's row {(y - y0) // scale} "
                                  f"at ({x0}, {y0}), scale {scale}")
                    if full and (got[c][:x0] != black[:x0] or got[c][x0 + w:] != black[x0 + w:]):
                        self.fail(f"row {y} of the screen is not black beside the picture")
            elif full and got != (black, black, black):
                self.fail(f"row {y} of the screen is not black above or below the picture")

    def test_fullscreen_under_a_manager_that_keeps_the_ewmh_promise(self):
        # The path most desktops take: the manager is asked to show the
        # window on the whole screen, and gives it back as it was.
        self.run_ok("--headless", "--frames", "3", "--seed", "1", "--screenshot", "title.png")
        title = Png(self.path("title.png"))
        env = dict(self.start_x("1400x1100"), XDG_CONFIG_HOME=self.settings_home("scaling = whole\n"))
        start_wm(self, env, "openbox")
        game, window = self.open_game(env, "--mute")
        _, placed = self.wait_for_size(env, (650, 490))
        self.wait_for_frames(game, 10)
        # In a window, a manager's frame lies around it.
        self.assert_whole_title_at(env, title, placed[0], placed[1], 1, full=False)
        for key, going_full in (("F11", True), ("alt+Return", False), ("alt+Return", True), ("F11", False)):
            self.x_tool(env, "xdotool", "windowfocus", "--sync", window)
            before = self.wait_for_frames(game, 0)
            self.x_tool(env, "xdotool", "key", key)
            window, geometry = self.wait_for_size(env, (1400, 1100) if going_full else (650, 490))
            self.wait_for_frames(game, before + 10)  # the game goes on, in the same window
            self.assertEqual(window, self.game_window(env))
            if going_full:
                # The whole screen, the picture twice over in its middle.
                self.assertEqual(geometry[:2], (0, 0))
                self.assert_whole_title_at(env, title, 50, 60, 2, full=True)
            else:
                self.assertEqual(geometry, placed)
                self.assert_whole_title_at(env, title, placed[0], placed[1], 1, full=False)
        self.quit_game(env, game, window)
        self.assertEqual({t["state"] for t in read_trace(self.path("trace.jsonl"))[1:]}, {0})

    def test_a_replay_in_its_window_pauses_and_goes_fullscreen_and_plays_the_same_game(self):
        # A replay runs as fast as it can draw: a long one, seen part way.
        # (The game's folder is emptied as it starts.)
        elsewhere = tempfile.mkdtemp(prefix="zephra-e2e-")
        self.addCleanup(shutil.rmtree, elsewhere, True)
        replay = os.path.join(elsewhere, "long.replay")
        with open(replay, "w", encoding="utf-8") as f:
            f.write(replay_text("16*2", "16*200000 button1", seed=21))
        env = self.start_x()
        game, window = self.open_game(env, "--mute", "--replay", replay)
        self.wait_for_frames(game, 100)
        for key in ("p", "F11", "p"):
            # The release may find a window made anew for fullscreen gone.
            subprocess.run(["xdotool", "key", "--window", window, key], env=dict(os.environ, **env),
                           capture_output=True, timeout=RUN_TIMEOUT)
            if key == "F11":
                window, _ = self.wait_for_size(env, (1280, 1024))
                continue
            held = self.wait_until_still(game, 0.3)
            for _ in range(20):  # a second
                time.sleep(0.05)
                self.assertEqual(self.wait_for_frames(game, 0), held, "the replay ran on while paused")
            subprocess.run(["xdotool", "key", "--window", window, key], env=dict(os.environ, **env),
                           capture_output=True, timeout=RUN_TIMEOUT)
            self.wait_for_frames(game, held + 100)
        self.quit_game(env, game, window)
        shown = read_trace(self.path("trace.jsonl"))
        self.run_ok("--headless", "--replay", replay, "--frames", str(len(shown)), "--trace", "again.jsonl")
        silent = lambda lines: [dict(t, sounds=[]) for t in lines]  # the window was muted
        self.assertEqual(silent(read_trace(self.path("again.jsonl"))), silent(shown))

    def test_sync_to_refresh_takes_one_step_a_frame_and_records_it_exactly(self):
        # Xvfb does not say how often it refreshes, and presents without
        # waiting: the game paces itself at 60 Hz, a step a refresh.
        env = self.start_x()
        game, window = self.open_game(env, "--mute", "--sync-refresh", "--record", "rec.replay")
        self.hold_z(env, game, window, 120)
        self.x_tool(env, "xdotool", "key", "p")  # a pause costs no step either
        held = self.wait_until_still(game, 0.3)
        self.x_tool(env, "xdotool", "key", "p")
        self.wait_for_frames(game, held + 60)
        self.assertEqual(self.quit_game(env, game, window), "")
        trace = read_trace(self.path("trace.jsonl"))
        self.assertTrue(any(t["state"] == 1 for t in trace))
        self.assertEqual({(t["move"], t["ftimer"]) for t in trace}, {(1, 0)})
        with open(self.path("rec.replay"), encoding="utf-8") as f:
            lags = {line.split()[0].split("*")[0] for line in replay_ticks(f.read())}
        self.assertEqual(lags, {"16"})
        self.run_ok("--headless", "--replay", "rec.replay", "--trace", "again.jsonl")
        silent = lambda lines: [dict(t, sounds=[]) for t in lines]  # the window was muted
        self.assertEqual(silent(read_trace(self.path("again.jsonl"))), silent(trace))

    def test_pause_stops_the_game_and_the_recording_leaves_it_out(self):
        env = self.start_x()
        game, window = self.open_game(env, "--mute", "--record", "rec.replay", "--screenshot", "last.png")
        self.x_tool(env, "xdotool", "windowfocus", "--sync", window)
        self.x_tool(env, "xdotool", "keydown", "z")
        self.wait_for_frames(game, 60)
        self.x_tool(env, "xdotool", "keyup", "z")
        paused = []
        for key in ("p", "Pause", "p"):
            self.x_tool(env, "xdotool", "key", key)
            held = self.wait_until_still(game, 0.3)
            for _ in range(20):  # a second
                time.sleep(0.05)
                self.assertEqual(self.wait_for_frames(game, 0), held, "frames ran while paused")
            paused.append(held)
            if len(paused) < 3:
                self.x_tool(env, "xdotool", "key", key)
                self.wait_for_frames(game, held + 30)
        # The window shows the last picture with PAUSE over the playfield.
        screen = XScreen(env)
        x0, y0 = self.geometry(env, window)[:2]
        self.quit_game(env, game, window)  # Escape quits while paused too
        last = Png(self.path("last.png"))
        changed = [(x, y) for y in range(490) for x in range(650)
                   if screen.pixel(x0 + x, y0 + y) != last.pixel(x, y)]
        # Over the side panel, under the life gauge, the repair's sign.
        sign = [(x, y) for x, y in changed if x >= 480]
        self.assertTrue(sign and all(482 <= x < 631 and 256 <= y < 300 for x, y in sign), sign[:10])
        changed = [(x, y) for x, y in changed if x < 480]
        self.assertTrue(changed)
        xs, ys = [x for x, _ in changed], [y for _, y in changed]
        self.assertTrue(170 < min(xs) and max(xs) < 310 and 215 < min(ys) and max(ys) < 265, (xs, ys))
        self.assertIn(WHITE, [screen.pixel(x0 + x, y0 + y) for x, y in changed])

        trace = read_trace(self.path("trace.jsonl"))
        self.assertEqual(len(trace), paused[-1])
        for held in paused[:2]:
            before, after = trace[held - 1], trace[held]
            self.assertEqual((before["state"], after["state"]), (1, 1))
            self.assertEqual(after["stage"]["time"], before["stage"]["time"] - 1)
        # No tick carries a pause of a second or more: nothing is caught up.
        with open(self.path("rec.replay"), encoding="utf-8") as f:
            lags = [int(line.split()[0].split("*")[0]) for line in replay_ticks(f.read())]
        self.assertLess(max(lags), 1000)
        # The recording plays the same game, and the game's own last picture
        # carries no PAUSE.
        self.run_ok("--headless", "--replay", "rec.replay", "--trace", "again.jsonl", "--screenshot", "again.png")
        silent = lambda lines: [dict(t, sounds=[]) for t in lines]
        self.assertEqual(silent(read_trace(self.path("again.jsonl"))), silent(trace))
        self.assertEqual(Png(self.path("again.png")).rows, last.rows)


class InWindow:
    """The helpers of a test that plays the game in its window."""

    start_x = RealWindow.start_x
    x_tool = RealWindow.x_tool
    open_game = FaultTest.open_game
    wait_for_frames = FaultTest.wait_for_frames
    wait_until_still = FaultTest.wait_until_still
    hold_z = FaultTest.hold_z
    quit_game = FaultTest.quit_game
    geometry = WindowKeys.geometry
    parse_geometry = staticmethod(WindowKeys.parse_geometry)
    wait_for_size = WindowKeys.wait_for_size


class PacedReplay(GameRun):
    """A replay watched in a window comes at the pace it was played."""

    start_x = RealWindow.start_x
    need_x = FaultTest.need_x

    def test_a_replay_in_a_window_plays_at_its_recorded_pace(self):
        self.need_x()
        env = self.start_x()
        # 4 s of game: frame 1 at 16 ms, then 251 frames 16 ms apart.
        replay = self.write("paced.replay", replay_text("16*2", "16 button1", "16*249 left button1", seed=8))
        game = subprocess.Popen([ZEPHRA, "--mute", "--replay", replay, "--trace", "window.jsonl"], cwd=self.dir,
                                env=dict(os.environ, **env), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(lambda: game.poll() is None and (game.kill(), game.communicate()))
        # The frames written by the time the test looks are judged against
        # the last look that found none (or the start): the first frame came
        # after it, so
        # a busy machine (or a late look) only ever gives the game more
        # time, never less.
        before_first, ahead, frames = time.monotonic(), [], 0
        deadline = time.monotonic() + RUN_TIMEOUT
        while game.poll() is None and time.monotonic() < deadline:
            now = time.monotonic()
            try:
                with open(self.path("window.jsonl"), "rb") as f:
                    frames = f.read().count(b"\n")
            except FileNotFoundError:
                frames = 0
            if not frames:
                before_first = now
            # Frames never run ahead of the recorded pace (a frame's worth of
            # slack for the first).
            elif frames > 2 + (now - before_first) / 0.016:
                ahead.append((round(now - before_first, 3), frames))
            time.sleep(0.01)
        _, err = game.communicate(timeout=RUN_TIMEOUT)
        self.assertEqual(game.returncode, 0, err)
        self.assertEqual(ahead, [])
        self.assertGreater(frames, 100)  # the looks saw the pace, not only the end
        # The pace changes when the ticks come, not what they do.
        self.run_ok("--headless", "--replay", replay, "--trace", "headless.jsonl")
        # The window was muted.
        self.assertEqual(silent(read_trace(self.path("window.jsonl"))), silent(read_trace(self.path("headless.jsonl"))))


def main(name="e2e.py"):
    """Runs the tests of the script named name on the program its first
    argument names."""
    global ZEPHRA
    if len(sys.argv) < 2:
        sys.exit(f"usage: {name} PATH-TO-ZEPHRA [unittest arguments]")
    ZEPHRA = os.path.abspath(sys.argv[1])
    # Games played in a window are kept in the player's data folder: the
    # tests keep theirs in one of their own, never in the user's.
    data_home = tempfile.mkdtemp(prefix="zephra-e2e-data-home-")
    os.environ["XDG_DATA_HOME"] = data_home
    # Nor do they read the user's settings: the game's own keys, unless a
    # test gives its own.
    config_home = tempfile.mkdtemp(prefix="zephra-e2e-config-home-")
    os.environ["XDG_CONFIG_HOME"] = config_home
    try:
        unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
    finally:
        shutil.rmtree(data_home, True)
        shutil.rmtree(config_home, True)


if __name__ == "__main__":
    main()
