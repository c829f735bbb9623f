#!/usr/bin/env python3
"""End-to-end runs of replays watched in a window, under a virtual X server:
at their pace, held by P, faster and slower by the speed keys, back to the
frame and picture a straight run draws; and the best games on the title,
one of which R plays before a fresh game comes back.

Started as `python3 tests/e2e_replays.py /path/to/zephra [unittest arguments]`;
it shares the helpers of e2e.py.
"""

import json
import os
import random
import shutil
import sys
import tempfile
import time
import unittest

import e2e
from e2e import GameRun, Png, XScreen, need_tools, read_trace, replay_text

FRAME = 0.016  # a game frame at the recorded pace, in seconds
# A watched replay that has fallen behind (a busy machine) catches up to
# its pace when it is no more than this behind, and starts afresh from
# where it stands when it is more (replays/ReplayPace.h, MaxLate).
MAX_LATE = 0.1


def even_play(seed, frames):
    """Tick lines of a game of 16 ms ticks, one game frame each, its keys
    changing now and then."""
    r = random.Random(seed)
    lines, n = ["16*2", "16 button1"], 3
    while n < frames:
        held = [k for k in e2e.REPLAY_STATES if r.random() < (0.6 if k == "button1" else 0.2)]
        run = min(r.randrange(5, 60), frames - n + 1)
        lines.append(f"16*{run} " + " ".join(held))
        n += run
    return [line.rstrip() for line in lines]


def silent(lines):  # the windowed runs are muted
    return [dict(t, sounds=[]) for t in lines]


class Watching(e2e.InWindow, GameRun):
    """A replay watched in its window, with the viewer's keys."""

    def setUp(self):
        super().setUp()
        need_tools(self, "Xvfb", "xdotool", "xwininfo", "xwd")

    def trace_lines(self, name="trace.jsonl"):
        """The whole lines of a trace being written."""
        with open(self.path(name), "rb") as f:
            text = f.read()
        return [json.loads(line) for line in text[:text.rfind(b"\n") + 1].decode().splitlines()]

    def frames_now(self):
        with open(self.path("trace.jsonl"), "rb") as f:
            return f.read().count(b"\n")

    def watch_pace(self, game, seconds, interval):
        """Samples the trace for `seconds`; fails if frames ever come faster
        than the pace of one each `interval` of the wall clock allows: what
        it was behind when the sampling began it may catch up (MAX_LATE),
        and a frame on either side is the one under way and the sampling's.
        Returns the frames that came."""
        t0, f0 = time.monotonic(), self.frames_now()
        ahead = []
        while time.monotonic() - t0 < seconds:
            self.assertIsNone(game.poll(), "the game ended early")
            now, frames = time.monotonic(), self.frames_now()
            if frames - f0 > 2 + (now - t0 + MAX_LATE) / interval:
                ahead.append((round(now - t0, 3), frames - f0))
            time.sleep(0.01)
        self.assertEqual(ahead, [], f"frames ahead of one each {interval * 1000:g} ms")
        return self.frames_now() - f0

    def key(self, env, window, name):
        self.x_tool(env, "xdotool", "key", "--window", window, name)

    def screen_of(self, env, window):
        x0, y0 = self.geometry(env, window)[:2]
        screen = XScreen(env)
        return lambda x, y: screen.pixel(x0 + x, y0 + y)

    def test_a_replay_keeps_its_pace_pauses_changes_speed_and_goes_back_to_the_straight_runs_frame(self):
        elsewhere = tempfile.mkdtemp(prefix="zephra-e2e-")
        self.addCleanup(shutil.rmtree, elsewhere, True)
        replay = os.path.join(elsewhere, "even.replay")
        with open(replay, "w", encoding="utf-8") as f:
            f.write(replay_text(*even_play(3, 20000), seed=77))
        env = self.start_x()
        game, window = self.open_game(env, "--mute", "--replay", replay)

        # At 1x, never ahead of the recorded pace, and going.
        self.assertGreater(self.watch_pace(game, 1.5, FRAME), 0)
        # Slower, 1/4x: never ahead of a frame each 64 ms, so fewer frames
        # in a second than the recorded pace gives.
        self.key(env, window, "Down")
        self.key(env, window, "minus")
        time.sleep(0.1)
        slow = self.watch_pace(game, 1.5, 4 * FRAME)
        self.assertLess(slow, 1.5 / FRAME / 2, "1/4x no slower than 1x")
        # Faster, 4x: never ahead of a frame each 4 ms, and more frames in a
        # second than the recorded pace and its catching up could give.
        for _ in range(4):
            self.key(env, window, "Up")
        time.sleep(0.1)
        fast = self.watch_pace(game, 1.5, FRAME / 4)
        self.assertGreater(fast, 2 + (1.5 + MAX_LATE) / FRAME, "4x no faster than 1x")
        # 8x on to frame 900, then P: it holds.
        self.key(env, window, "plus")
        self.wait_for_frames(game, 900)
        self.key(env, window, "p")
        held = self.wait_until_still(game, 0.3)
        for _ in range(20):  # a second
            time.sleep(0.05)
            self.assertEqual(self.frames_now(), held, "the replay ran on while paused")
        stood = self.trace_lines()[-1]["frame"]
        # Ten seconds back, still paused: the one frame landed on is traced,
        # and the window shows it.
        self.key(env, window, "Left")
        self.wait_for_frames(game, held + 1)
        self.assertEqual(self.wait_until_still(game, 0.3), held + 1)
        landed = self.trace_lines()[-1]["frame"]
        self.assertEqual(landed, stood - 625)
        pixel = self.screen_of(env, window)
        # One frame on with the period key, and going on again with P.
        self.key(env, window, "period")
        self.wait_for_frames(game, held + 2)
        self.assertEqual(self.wait_until_still(game, 0.3), held + 2)
        self.key(env, window, "p")
        self.wait_for_frames(game, held + 60)
        self.quit_game(env, game, window)  # Escape ends a replay watched from the command line

        # The straight run to that frame: the same line and the same picture
        # but for what goes over the window (the line along the bottom, the
        # pause word); every line traced is the straight run's of its frame.
        self.run_ok("--headless", "--replay", replay, "--frames", str(landed), "--screenshot", "straight.png")
        self.run_ok("--headless", "--replay", replay, "--trace", "straight.jsonl")
        straight = silent(read_trace(self.path("straight.jsonl")))
        shown = silent(self.trace_lines())
        frames = [t["frame"] for t in shown]
        self.assertEqual(frames[held - 1:held + 2], [stood, landed, landed + 1])
        self.assertEqual(frames[:held], list(range(1, held + 1)))
        for t in shown:
            self.assertEqual(t, straight[t["frame"] - 1])
        png = Png(self.path("straight.png"))
        # The line along the bottom, the pause word, the repair sign and the
        # viewer's keys under it.
        over_the_window = lambda x, y: y >= 470 or (170 <= x < 310 and 220 <= y < 260) or (480 <= x and 250 <= y < 440)
        differ = [(x, y) for y in range(0, 490, 2) for x in range(0, 650, 2) if pixel(x, y) != png.pixel(x, y)]
        self.assertEqual([d for d in differ if not over_the_window(*d)][:10], [])
        self.assertTrue(any(y >= 470 for _, y in differ), "no line over the window")


class BestGamesOnTheTitle(e2e.InWindow, GameRun):
    """The best games over a live game's title: R watches the chosen one,
    Escape comes back to a fresh game."""

    trace_lines = Watching.trace_lines
    screen_of = Watching.screen_of

    def setUp(self):
        super().setUp()
        need_tools(self, "Xvfb", "xdotool", "xwininfo", "xwd")
        self.data = tempfile.mkdtemp(prefix="zephra-e2e-data-")
        self.addCleanup(shutil.rmtree, self.data, True)

    def test_the_table_is_over_the_title_and_r_watches_the_chosen_game_then_a_fresh_game_comes(self):
        env = dict(self.start_x(), XDG_DATA_HOME=self.data)
        # A game played and quit is kept, with its score among the best;
        # before it, the title has no table.
        game, window = self.open_game(env, "--mute", "--seed", "5")
        self.wait_for_frames(game, 40)
        before = self.screen_of(env, window)
        # Some 15 s of play: the first points come after twelve.
        self.hold_z(env, game, window, 40 + 900)
        self.quit_game(env, game, window)
        kept = os.listdir(os.path.join(self.data, "zephra", "replays"))
        self.assertEqual(len(kept), 1, kept)

        # The next run's title is the same but for the table over the box's
        # right part.
        game, window = self.open_game(env, "--mute", "--seed", "5")
        self.wait_for_frames(game, 40)
        pixel = self.screen_of(env, window)
        differ = [(x, y) for y in range(490) for x in range(650) if pixel(x, y) != before(x, y)]
        self.assertTrue(differ, "no table over the title")
        xs, ys = [x for x, _ in differ], [y for _, y in differ]
        self.assertTrue(424 <= min(xs) and max(xs) < 598 and 146 <= min(ys) and max(ys) < 354, (xs[:5], ys[:5]))

        # R watches the one game of the table; Escape comes back to a fresh
        # game's title (frame 1 again), where the program goes on.
        self.x_tool(env, "xdotool", "key", "--window", window, "Tab", "r")
        segments = []
        deadline = time.monotonic() + e2e.RUN_TIMEOUT
        escaped = False
        while time.monotonic() < deadline and not (len(segments) == 3 and len(segments[2]) > 30):
            self.assertIsNone(game.poll(), "the program ended")
            lines = self.trace_lines()
            segments = [[lines[0]]]
            for previous, line in zip(lines, lines[1:]):
                if line["frame"] == previous["frame"] + 1:
                    segments[-1].append(line)
                else:
                    segments.append([line])
            if len(segments) == 2 and len(segments[1]) >= 60 and not escaped:
                self.x_tool(env, "xdotool", "key", "--window", window, "Escape")
                escaped = True
            time.sleep(0.05)
        self.quit_game(env, game, window)
        self.assertEqual(len(segments), 3, [(s[0]["frame"], s[-1]["frame"]) for s in segments])
        _, watched, fresh = [silent(s) for s in segments]
        self.run_ok("--headless", "--replay", os.path.join(self.data, "zephra", "replays", kept[0]),
                    "--trace", "kept.jsonl")
        straight = silent(read_trace(self.path("kept.jsonl")))
        # A kept game counts its frames on from its run's, and plays as the
        # file played by itself.
        self.assertGreater(straight[0]["frame"], 1)
        self.assertGreaterEqual(len(watched), 60)
        self.assertEqual(watched, straight[:len(watched)])
        self.assertEqual(fresh[0]["frame"], 1)
        self.assertEqual({t["state"] for t in fresh[1:]}, {0})
        self.assertEqual({t["score"] for t in fresh}, {0})


if __name__ == "__main__":
    e2e.main("e2e_replays.py")
