#!/usr/bin/env python3
"""End-to-end runs of what goes around the game in its window: the practice
choice on the title, the picture turned for a monitor on its side, the
repair's sign and the keys over the window, and the pause when the window
loses the focus. Each under a virtual X server of its own.

Started as `python3 tests/e2e_around.py /path/to/zephra [unittest arguments]`;
it shares the helpers of e2e.py.
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import e2e
from e2e import BLACK, NAVY, GREEN, GameRun, Png, XScreen, read_trace, replay_text, start_wm

SEED = 5
READY = (0, 160, 0)  # the repair's sign while the repair is there
USED = (72, 72, 104)  # and once it is used
SIGN_BOX = (482, 276, 631, 300)  # left, top, right, bottom in the picture


class AroundTheGame(e2e.InWindow, GameRun):

    def setUp(self):
        super().setUp()
        e2e.need_tools(self, "Xvfb", "xdotool", "xwininfo", "xwd", "twm", "xprop", "xmessage")
        # Outside the test's folder, which open_game clears.
        self.data = self.dir + "-data"
        os.makedirs(self.data)
        self.addCleanup(shutil.rmtree, self.data, True)

    def env(self, screen="1280x1024"):
        return dict(self.start_x(screen), XDG_DATA_HOME=self.data)

    def key(self, env, *keys):
        """Taps keys one after the other, a few frames apart."""
        self.x_tool(env, "xdotool", "key", "--delay", "80", *keys)

    def still_for(self, game, seconds):
        """Waits until the frames stop, then checks they stay stopped."""
        held = self.wait_until_still(game, 0.3)
        for _ in range(int(seconds / 0.05)):
            time.sleep(0.05)
            self.assertEqual(self.wait_for_frames(game, 0), held, "frames ran while the game should be paused")
        return held

    def window_picture(self, env, window):
        """The window's pixels, as rows of (r, g, b)."""
        x0, y0, w, h = self.geometry(env, window)
        screen = XScreen(env)
        return [[screen.pixel(x0 + x, y0 + y) for x in range(w)] for y in range(h)]

    def headless_title(self):
        self.run_ok("--headless", "--seed", str(SEED), "--frames", "3", "--screenshot", "title.png")
        return Png(self.path("title.png"))

    def points(self):
        out = self.run_ok("--print-practice", "--seed", str(SEED)).stdout.decode()
        return [re.match(r"(\d+) (\S+): line (\d+)", line).groups() for line in out.splitlines()]

    # ------------------------------------------------------------------

    def test_the_practice_chosen_on_the_title_is_played_kept_and_replayed(self):
        points = self.points()
        boss2 = points[-1]
        self.assertEqual(boss2[1], "boss2")
        env = self.env()
        title = self.headless_title()
        game, window = self.open_game(env, "--mute", "--seed", str(SEED), "--record", "rec.replay")
        self.x_tool(env, "xdotool", "windowfocus", "--sync", window)
        # Down to the second boss, the last point; the volley is that of a
        # straight game there, twelve shots at most.
        self.key(env, *["Down"] * (len(points) - 1))
        time.sleep(0.5)
        picture = self.window_picture(env, window)
        # The choice is written in the band under the title's box, which the
        # game's own picture leaves black; the rest is the game's title.
        band = {picture[y][x] for y in range(440, 490) for x in range(650)}
        self.assertEqual({title.pixel(x, y) for y in range(440, 490) for x in range(650)}, {BLACK})
        self.assertGreater(len(band), 10)
        self.assertEqual(picture[100][50], NAVY)
        # Start, and play a moment.
        self.x_tool(env, "xdotool", "keydown", "z")
        try:
            start = self.wait_for_frames(game, 0)
            self.wait_for_frames(game, start + 120)
        finally:
            self.x_tool(env, "xdotool", "keyup", "z")
        self.quit_game(env, game, window)

        trace = read_trace(self.path("trace.jsonl"))
        first = next(t for t in trace if t["state"] == 1)
        self.assertEqual(first["stage"]["counter"], int(boss2[2]))
        self.assertEqual(first["score"], 0)
        shots = first["player"]["shot"]
        # The run's recording replays the same choice and the same game.
        with open(self.path("rec.replay"), encoding="utf-8") as f:
            self.assertIn("menu practice", f.read().splitlines())
        self.run_ok("--headless", "--replay", "rec.replay", "--trace", "again.jsonl")
        silent = e2e.silent  # the window was muted
        self.assertEqual(silent(read_trace(self.path("again.jsonl"))), silent(trace))
        # The game kept in the player's folder carries its practice, plays
        # from it, and stays out of the best scores.
        kept = glob.glob(os.path.join(self.data, "zephra", "replays", "*.replay"))
        self.assertEqual(len(kept), 1, kept)
        with open(kept[0], encoding="utf-8") as f:
            head = f.read().splitlines()
        shots_of = {1: 1, 2: 2, 3: 3, 4: 4, 5: 6, 6: 8, 7: 10, 8: 12}
        self.assertIn(f"practice boss2 {shots_of[shots]}", head)
        self.assertNotIn("menu practice", head)
        self.assertFalse(os.path.exists(os.path.join(self.data, "zephra", "scores.txt")))
        self.run_ok("--headless", "--replay", kept[0], "--trace", "kept.jsonl")
        replayed = [t for t in read_trace(self.path("kept.jsonl")) if t["state"] == 1]
        self.assertEqual(replayed[0]["stage"]["counter"], int(boss2[2]))
        self.assertEqual([t["player"] for t in replayed], [t["player"] for t in trace if t["state"] == 1])

    def test_a_game_under_way_pauses_when_its_window_loses_the_focus(self):
        env = self.env()
        start_wm(self, env)
        game, window = self.open_game(env, "--mute", "--record", "rec.replay")
        other = subprocess.Popen(["xmessage", "-geometry", "+0+0", "-title", "other window", "another window"],
                                 env=dict(os.environ, **env), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(other.wait)
        self.addCleanup(other.kill)
        other_window = self.x_tool(env, "xdotool", "search", "--sync", "--name", "^other window$").split()[0]
        # On the title nothing needs a hand: it goes on.
        self.x_tool(env, "xdotool", "windowfocus", "--sync", other_window)
        away = self.wait_for_frames(game, 0)
        self.wait_for_frames(game, away + 60)
        # In a game it stops, and stays stopped when the focus comes back.
        self.x_tool(env, "xdotool", "windowfocus", "--sync", window)
        self.x_tool(env, "xdotool", "keydown", "z")
        try:
            start = self.wait_for_frames(game, 0)
            self.wait_for_frames(game, start + 60)
        finally:
            self.x_tool(env, "xdotool", "keyup", "z")
        self.x_tool(env, "xdotool", "windowfocus", "--sync", other_window)
        held = self.still_for(game, 1.0)
        x0, y0 = self.geometry(env, window)[:2]
        screen = XScreen(env)
        self.assertIn(e2e.WHITE, [screen.pixel(x0 + x, y0 + 240) for x in range(215, 265)])  # PAUSE
        self.x_tool(env, "xdotool", "windowfocus", "--sync", window)
        self.assertEqual(self.still_for(game, 1.0), held)
        # The pause key lets it go on.
        self.key(env, "p")
        self.wait_for_frames(game, held + 60)
        self.quit_game(env, game, window)

        trace = read_trace(self.path("trace.jsonl"))
        self.assertEqual((trace[held - 1]["state"], trace[held]["state"]), (1, 1))
        self.assertEqual(trace[held]["stage"]["time"], trace[held - 1]["stage"]["time"] - 1)
        # The recording holds no tick of the pause, and plays the same game.
        with open(self.path("rec.replay"), encoding="utf-8") as f:
            lags = [int(line.split()[0].split("*")[0]) for line in e2e.replay_ticks(f.read())]
        self.assertLess(max(lags), 1000)
        self.run_ok("--headless", "--replay", "rec.replay", "--trace", "again.jsonl")
        silent = e2e.silent
        self.assertEqual(silent(read_trace(self.path("again.jsonl"))), silent(trace))

    def assert_turned(self, env, window, title, rotation, scale, at_x=0, at_y=0):
        """The window shows the title turned, its corner at (at_x, at_y):
        every pixel of the game's picture (the rows the window writes over
        aside) where the turn puts it, and the practice choice's band turned
        with it."""
        picture = self.window_picture(env, window)
        if not at_x and not at_y:
            self.assertEqual((len(picture[0]), len(picture)), (490 * scale, 650 * scale))
        rows = e2e.WindowKeys.TITLE_OVERLAY_ROWS

        def at(x, y):  # where the picture's (x, y) is in the window
            tx, ty = (489 - y, x) if rotation == 90 else (y, 649 - x)
            return picture[at_y + ty * scale][at_x + tx * scale]
        wrong = [(x, y) for y in range(0, 490, 3) for x in range(0, 650, 3)
                 if y not in rows and at(x, y) != title.pixel(x, y)]
        self.assertEqual(wrong[:5], [])
        self.assertGreater(len({at(x, y) for y in range(440, 490) for x in range(40, 640)}), 10)

    def whole_squares(self):
        """A configuration folder that keeps whole squares: the turn's
        pixels are checked one for one."""
        home = self.dir + "-whole"
        os.makedirs(os.path.join(home, "zephra"), exist_ok=True)
        self.addCleanup(shutil.rmtree, home, True)
        with open(os.path.join(home, "zephra", "settings.conf"), "w", encoding="utf-8") as f:
            f.write("scaling = whole\n")
        return home

    def test_the_picture_turns_for_a_monitor_on_its_side(self):
        title = self.headless_title()
        # 490 x 650 three times over does not fit 1400 x 1400: twice does.
        env = dict(self.env("1400x1400"), XDG_CONFIG_HOME=self.whole_squares())
        game, window = self.open_game(env, "--mute", "--seed", str(SEED), "--rotate", "90", "--scale", "3")
        window, _ = self.wait_for_size(env, (980, 1300))
        self.wait_for_frames(game, 10)
        self.assert_turned(env, window, title, 90, 2)
        # The key turns it on, the other way, then upright, where 650 x 490
        # fits twice as well.
        for size, rotation in (((980, 1300), 270), ((1300, 980), 0), ((980, 1300), 90)):
            self.x_tool(env, "xdotool", "windowfocus", "--sync", window)
            before = self.wait_for_frames(game, 0)
            self.key(env, "F10")
            window, _ = self.wait_for_size(env, size)
            self.wait_for_frames(game, before + 10)  # the game goes on
            time.sleep(0.2)
            if rotation:
                self.assert_turned(env, window, title, rotation, 2)
            else:
                picture = self.window_picture(env, window)
                self.assertEqual(picture[2 * 100][2 * 50], NAVY)
                self.assertEqual(picture[2 * 50][2 * 320], title.pixel(320, 50))
        # Input is as it was: Z starts the game, up is up in it.
        self.x_tool(env, "xdotool", "keydown", "z", "Up")
        try:
            start = self.wait_for_frames(game, 0)
            self.wait_for_frames(game, start + 60)
        finally:
            self.x_tool(env, "xdotool", "keyup", "z", "Up")
        err = self.quit_game(env, game, window)
        self.assertEqual(err, "zephra: --scale 3 does not fit the screen; showing the picture at scale 2\n")
        play = [t for t in read_trace(self.path("trace.jsonl")) if t["state"] == 1]
        self.assertLess(play[-1]["player"]["y"], play[1]["player"]["y"])
        self.assertEqual(play[-1]["player"]["x"], play[1]["player"]["x"])

    def test_turned_while_it_fills_the_screen_the_window_comes_back_turned(self):
        # Under a manager that fills the screen when asked (as most desktops).
        title = self.headless_title()
        env = dict(self.env("1400x1100"), XDG_CONFIG_HOME=self.whole_squares())
        start_wm(self, env, "openbox")
        game, window = self.open_game(env, "--mute", "--seed", str(SEED))
        window, _ = self.wait_for_size(env, (650, 490))
        for key, size in (("F11", (1400, 1100)), ("F10", (1400, 1100)), ("F11", (490, 650))):
            self.x_tool(env, "xdotool", "windowfocus", "--sync", window)
            before = self.wait_for_frames(game, 0)
            self.key(env, key)
            window, _ = self.wait_for_size(env, size)
            self.wait_for_frames(game, before + 10)
            time.sleep(0.2)
            if key == "F10":
                # The screen holds 490 x 650 once: centred on black.
                self.assert_turned(env, window, title, 90, 1, at_x=455, at_y=225)
                self.assertEqual(self.window_picture(env, window)[5][5], BLACK)
        self.assert_turned(env, window, title, 90, 1)
        self.quit_game(env, game, window)

    def test_a_turn_the_window_does_not_take(self):
        p = self.run_game("--rotate", "180", "--mute")
        self.assertEqual(p.returncode, 2)
        self.assertEqual(p.stderr.decode(), "zephra: --rotate: '180' is not 0, 90 or 270 (degrees, clockwise)\n")

    def test_the_repair_sign_shows_whether_the_repair_is_still_there(self):
        # A replay in which the ship is hit and repairs itself early on.
        found = None
        for seed in range(60):
            text = replay_text(*random_play(seed, 900), seed=SEED)
            trace = self.play(text)
            used = [t["frame"] for t in trace if t["player"] and t["player"]["repair"] == 0]
            if used and used[0] < 700:
                found = text, used[0]
                break
        self.assertIsNotNone(found, "no random play repaired within 700 frames")
        text, used_at = found
        replay = os.path.join(self.data, "hit.replay")
        with open(replay, "w", encoding="utf-8") as f:
            f.write(text)
        env = self.env()
        game, window = self.open_game(env, "--mute", "--replay", replay)
        seen = {}
        for stop_at in (used_at - 40, used_at + 20):
            self.wait_for_frames(game, stop_at)
            self.x_tool(env, "xdotool", "key", "--window", window, "p")
            held = self.still_for(game, 0.2)
            frame = read_trace(self.path("trace.jsonl"))[held - 1]
            picture = self.window_picture(env, window)
            left, top, right, bottom = SIGN_BOX
            box = {picture[y][x] for y in range(top, bottom) for x in range(left, right)}
            if frame["player"]["life"] > 0:
                seen[frame["player"]["repair"]] = (READY if frame["player"]["repair"] else USED) in box
            # The game's own picture of that frame has the side panel's navy there.
            self.run_ok("--headless", "--replay", replay, "--frames", str(held), "--screenshot", "frame.png")
            own = Png(self.path("frame.png"))
            self.assertEqual({own.pixel(x, y) for y in range(top, bottom) for x in range(left, right)}, {NAVY})
            self.x_tool(env, "xdotool", "key", "--window", window, "p")
        self.quit_game(env, game, window)
        self.assertEqual(seen, {1: True, 0: True})

    def test_the_keys_over_the_title_are_the_players(self):
        home = self.dir + "-config"
        os.makedirs(os.path.join(home, "zephra"))
        self.addCleanup(shutil.rmtree, home, True)
        title = self.headless_title()
        shown = {}
        for what, settings in (("own", ""), ("player's", "fire = C, Space\nrepair = V\n")):
            with open(os.path.join(home, "zephra", "settings.conf"), "w", encoding="utf-8") as f:
                f.write(settings)
            env = dict(self.env(), XDG_CONFIG_HOME=home)
            game, window = self.open_game(env, "--mute", "--seed", str(SEED))
            self.wait_for_frames(game, 10)
            picture = self.window_picture(env, window)
            self.quit_game(env, game, window)
            # Over the title's box, under "Push Button1 to Start".
            shown[what] = [tuple(row[48:400]) for row in picture[392:430]]
            self.assertNotEqual(shown[what], [tuple(title.pixel(x, y) for x in range(48, 400)) for y in range(392, 430)])
        self.assertNotEqual(shown["own"], shown["player's"])


def random_play(seed, frames):
    """Ticks of random play from the title: the game's start, then keys held
    a while each."""
    import random
    r = random.Random(seed)
    lines, n = ["16*3", "16 button1"], 0
    while n < frames:
        held = [k for k in e2e.REPLAY_STATES if r.random() < (0.5 if k == "button1" else 0.25)]
        run = r.randrange(1, 40)
        lines.append(f"16*{run} " + " ".join(held))
        n += run
    return [line.rstrip() for line in lines]


if __name__ == "__main__":
    e2e.main("e2e_around.py")
