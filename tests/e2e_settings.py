#!/usr/bin/env python3
"""End-to-end runs of the player's settings file: keys of the player's
choosing and auto-fire, in a real window under a virtual X server.

Started as `python3 tests/e2e_settings.py /path/to/zephra [unittest arguments]`;
it shares the helpers of e2e.py.
"""

import os
import shutil
import sys
import unittest

import e2e
from e2e import GameRun, read_trace


class PlayerSettings(e2e.InWindow, GameRun):

    def setUp(self):
        super().setUp()
        missing = [tool for tool in ("Xvfb", "xdotool", "xwininfo") if not shutil.which(tool)]
        if missing:
            self.skipTest(f"{', '.join(missing)} not installed")
        # Outside the test's folder, whose files open_game clears.
        self.config = os.path.join(self.dir + "-config")
        os.makedirs(os.path.join(self.config, "zephra"))
        self.addCleanup(shutil.rmtree, self.config, True)

    def settings(self, text):
        path = os.path.join(self.config, "zephra", "settings.conf")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def hold(self, env, game, window, key, frames):
        self.x_tool(env, "xdotool", "windowfocus", "--sync", window)
        self.x_tool(env, "xdotool", "keydown", key)
        try:
            return self.wait_for_frames(game, self.wait_for_frames(game, 0) + frames)
        finally:
            self.x_tool(env, "xdotool", "keyup", key)

    def test_help_says_where_the_file_is_and_names_the_players_keys(self):
        usage = self.run_ok("--help").stdout.decode()
        self.assertIn("$XDG_CONFIG_HOME/zephra/settings.conf", usage)
        self.assertIn("autofire", usage)
        self.assertRegex(usage, r"\n  Fire, start +Z, Space; joystick: button 1")
        # A key the settings file rebinds is the one --help names.
        self.settings("fire = C, Button3\nwatchpause = Tab\n")
        usage = self.run_ok("--help", env={"XDG_CONFIG_HOME": self.config}).stdout.decode()
        self.assertIn("Keys (as the settings file has them)", usage)
        self.assertRegex(usage, r"\n  Fire, start +C; joystick: button 3")
        self.assertRegex(usage, r"\n  Pause and go on +Tab, P or Pause")

    def test_keys_of_the_players_choosing(self):
        path = self.settings("# my keys\nfire = C\nrepair = Nope\n")
        env = dict(self.start_x(), XDG_CONFIG_HOME=self.config)
        with open(path, "rb") as f:
            before = f.read()
        game, window = self.open_game(env, "--mute", "--record", "rec.replay")
        # Z fires no more: the title stays.
        held = self.hold(env, game, window, "z", 60)
        self.assertEqual({t["state"] for t in read_trace(self.path("trace.jsonl"))[1:held]}, {0})
        # C starts the game and fires.
        self.hold(env, game, window, "c", 90)
        err = self.quit_game(env, game, window)
        self.assertEqual(err, f"zephra: {path}:3: unknown key 'Nope'; keeping repair on X, Enter, "
                              f"Keypad Enter, Button2\n")
        trace = read_trace(self.path("trace.jsonl"))
        play = [t for t in trace if t["state"] == 1]
        self.assertTrue(play)
        self.assertTrue(any(t["counts"].get("TMyBulletSprite") for t in play))
        # The replay holds what the game read: button 1.
        with open(self.path("rec.replay"), encoding="utf-8") as f:
            self.assertIn("button1", f.read())
        with open(path, "rb") as f:
            self.assertEqual(f.read(), before)
        self.assertEqual(os.listdir(os.path.join(self.config, "zephra")), ["settings.conf"])

    def test_a_settings_file_that_cannot_be_read(self):
        os.makedirs(os.path.join(self.config, "zephra", "settings.conf"))
        env = dict(self.start_x(), XDG_CONFIG_HOME=self.config)
        game, window = self.open_game(env, "--mute")
        self.hold(env, game, window, "z", 30)  # the game's own key starts it
        err = self.quit_game(env, game, window)
        path = os.path.join(self.config, "zephra", "settings.conf")
        self.assertEqual(err, f"zephra: {path}: cannot be read (a folder); playing with the default keys\n")
        self.assertIn(1, {t["state"] for t in read_trace(self.path("trace.jsonl"))})

    def test_auto_fire_fires_at_its_rate_and_replays(self):
        self.settings("autofire = 10\n")
        env = dict(self.start_x(), XDG_CONFIG_HOME=self.config, SDL_AUDIODRIVER="dummy")
        game, window = self.open_game(env, "--record", "rec.replay")
        self.hold(env, game, window, "z", 320)
        self.quit_game(env, game, window)
        trace = read_trace(self.path("trace.jsonl"))
        # The frames while Z was held (however many more a busy machine ran
        # before Escape came).
        play = [t for t in trace[:320] if t["state"] == 1]
        volleys = sum(t["sounds"].count("弾") for t in play)
        # A press every 6 polls: a volley every 6 frames of play, where a
        # held button alone gives one every 31.
        self.assertGreaterEqual(volleys, len(play) // 6 - 1, len(play))
        self.assertGreater(len(play), 200)
        # The recording holds the presses and releases, and plays the same.
        with open(self.path("rec.replay"), encoding="utf-8") as f:
            ticks = [line for line in f.read().splitlines() if line[:1].isdigit()]
        self.assertGreater(sum(1 for line in ticks if line.endswith("button1")), len(play) // 6 - 1)
        self.run_ok("--headless", "--replay", "rec.replay", "--trace", "again.jsonl")
        self.assertEqual(read_trace(self.path("again.jsonl")), trace)


if __name__ == "__main__":
    e2e.main("e2e_settings.py")
