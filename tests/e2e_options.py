#!/usr/bin/env python3
"""End-to-end runs of the options screen and what goes with it, in a real
window under a virtual X server: the sound and a key set on the screen by
the keyboard, saved line by line around the player's own lines and a hand
edit made while the game runs, the new key firing; the mixed output's level
following the volume, measured on SDL's disk audio driver; and a best
score's name typed at the game's end, in the table, the replay and
--scores, with a continue that starts where the game was lost.

Started as `python3 tests/e2e_options.py /path/to/zephra [unittest arguments]`;
it shares the helpers of e2e.py. Bounded: two games played to their end.
"""

import array
import glob
import math
import os
import re
import shutil
import time

import e2e
from e2e import GameRun, need_tools, read_trace

SEED = 5
# From the volume, the first row, down to fire's: the sound and play's
# four rows and the name, the picture's six, the four moves.
DOWN_TO_FIRE = 15


class OptionsScreen(e2e.InWindow, GameRun):

    def setUp(self):
        super().setUp()
        need_tools(self, "Xvfb", "xdotool", "xwininfo", "xwd")
        # Outside the test's folder, which open_game clears.
        self.config = self.dir + "-config"
        self.data = self.dir + "-data"
        for d in (self.config, self.data):
            os.makedirs(d)
            self.addCleanup(shutil.rmtree, d, True)
        os.makedirs(os.path.join(self.config, "zephra"))
        self.settings = os.path.join(self.config, "zephra", "settings.conf")

    def env(self, **more):
        return dict(self.start_x(), XDG_CONFIG_HOME=self.config, XDG_DATA_HOME=self.data, **more)

    def write_settings(self, text):
        with open(self.settings, "w", encoding="utf-8") as f:
            f.write(text)

    def read_settings(self):
        with open(self.settings, encoding="utf-8") as f:
            return f.read()

    def key(self, env, window, *keys):
        """Taps keys one after the other, a few frames apart."""
        self.x_tool(env, "xdotool", "windowfocus", "--sync", window)
        self.x_tool(env, "xdotool", "key", "--delay", "80", *keys)

    def settings_come_to(self, want, seconds=20):
        """Waits until the settings file holds want (its writes are the
        worker's, a moment after the change)."""
        deadline = time.monotonic() + seconds
        while self.read_settings() != want:
            if time.monotonic() > deadline:
                self.assertEqual(self.read_settings(), want)
            time.sleep(0.05)

    def test_the_screen_sets_the_sound_and_fire_by_a_press_saving_only_what_changed(self):
        self.write_settings("# my keys\nfire = Z, Space, Button1\n\n# the sound\nvolume = 80\nlater = 3\n")
        env = self.env()
        game, window = self.open_game(env, "--seed", str(SEED))
        self.wait_for_frames(game, 10)
        # The volume is the first row: down to 0, a step of ten at a time.
        self.key(env, window, "o", *["Left"] * 8)
        self.settings_come_to("# my keys\nfire = Z, Space, Button1\n\n# the sound\nvolume = 0\nlater = 3\n")
        # The player edits the file while the game runs; the next save
        # writes its own line into the file as it now is.
        with open(self.settings, "a", encoding="utf-8") as f:
            f.write("# by hand\nrepair = V\n")
        self.key(env, window, *["Right"] * 5)
        self.settings_come_to("# my keys\nfire = Z, Space, Button1\n\n# the sound\nvolume = 50\nlater = 3\n"
                              "# by hand\nrepair = V\n")
        # Fire's first key, set by pressing A; then out of the screen.
        self.key(env, window, *["Down"] * DOWN_TO_FIRE, "Return")
        self.key(env, window, "a")
        self.key(env, window, "Escape")
        self.settings_come_to("# my keys\nfire = A, Space, Button1\n\n# the sound\nvolume = 50\nlater = 3\n"
                              "# by hand\nrepair = V\n")
        # Z starts nothing now; A starts the game and fires.
        held = self.hold(env, game, window, "z", 60)
        self.assertEqual({t["state"] for t in read_trace(self.path("trace.jsonl"))[:held]}, {0})
        self.hold(env, game, window, "a", 90)
        said = self.quit_game(env, game, window)
        self.assertEqual(said, f"zephra: {self.settings}:6: unknown action 'later' (the actions are "
                               + said.split("(the actions are ", 1)[1])
        play = [t for t in read_trace(self.path("trace.jsonl")) if t["state"] == 1]
        self.assertTrue(any(t["counts"].get("TMyBulletSprite") for t in play))
        self.assertEqual(sorted(os.listdir(os.path.join(self.config, "zephra"))), ["settings.conf"])

    def levels(self, volume):
        """The mixed output of a game's first seconds, fire held, at the
        volume: its peak and its root mean square."""
        self.write_settings(f"volume = {volume}\n")
        out = self.path(f"sound-{volume}.raw")
        env = self.env(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=out)
        game, window = self.open_game(env, "--seed", str(SEED))
        self.hold(env, game, window, "z", 240)
        self.quit_game(env, game, window)
        samples = array.array("f")  # the mixer's 32-bit floats, two channels
        with open(out, "rb") as f:
            samples.frombytes(f.read())
        self.assertGreater(len(samples), 44100)
        return max(abs(v) for v in samples), math.sqrt(sum(v * v for v in samples) / len(samples))

    def test_the_mixed_output_follows_the_volume(self):
        full, half, silent = self.levels(100), self.levels(50), self.levels(0)
        self.assertGreater(full[0], 0.05)
        self.assertEqual(silent, (0.0, 0.0))
        # Half way is 15 dB down (3 dB a step of ten), whatever the game
        # played: its loudest sound and its energy alike, give or take the
        # few milliseconds a real clock moves the sounds by.
        for got, was in zip(half, full):
            self.assertAlmostEqual(20 * math.log10(got / was), -15, delta=3)

    def test_a_best_score_asks_the_name_and_a_continue_starts_where_the_game_was_lost(self):
        env = self.env()
        points = [re.match(r"(\d+) (\S+): line (\d+)", line).groups() for line in
                  self.run_ok("--print-practice", "--seed", str(SEED)).stdout.decode().splitlines()]
        game, window = self.open_game(env, "--mute", "--seed", str(SEED))
        score = self.play_to_game_over(env, game, window)
        lost = next(t for t in reversed(self.live_trace()) if t["state"] == 1)["stage"]["counter"]
        for _ in range(e2e.RUN_TIMEOUT * 10):
            if self.asking_a_name(env, window):
                break
            time.sleep(0.1)
        self.x_tool(env, "xdotool", "windowfocus", "--sync", window)
        self.x_tool(env, "xdotool", "type", "--delay", "80", "Ann Lee")
        self.key(env, window, "Return")
        self.settings_come_to("name = Ann Lee\n")
        # The continue: a practice from the nearest point before the loss.
        played = len(self.live_trace())
        self.hold(env, game, window, "c", 60)
        self.quit_game(env, game, window)
        trace = read_trace(self.path("trace.jsonl"))
        first = next(t for t in trace[played:] if t["state"] == 1)
        self.assertEqual(first["stage"]["counter"], max(int(p[2]) for p in points if int(p[2]) <= lost))
        self.assertEqual(first["score"], 0)
        # The name in the table, --scores and the game's replay; the
        # continue kept apart from the best scores.
        scores = self.run_ok("--scores", env={"XDG_DATA_HOME": self.data}).stdout.decode().splitlines()
        self.assertEqual(len(scores), 2, scores)
        self.assertRegex(scores[1], r"^ 1\. +%d  .*  Ann Lee +\S+_%d\.replay$" % (score, score))
        with open(glob.glob(os.path.join(self.data, "zephra", "replays", f"*_{score}.replay"))[0],
                  encoding="utf-8") as f:
            self.assertIn("name Ann Lee", f.read().splitlines())
        kept = glob.glob(os.path.join(self.data, "zephra", "replays", "*.replay"))
        self.assertEqual(len(kept), 2, kept)


if __name__ == "__main__":
    e2e.main("e2e_options.py")
