#!/usr/bin/env python3
"""End-to-end runs of practice games: started at a point of the stage with
a chosen volley, they play and replay exactly.

Started as `python3 tests/e2e_practice.py /path/to/zephra [unittest arguments]`;
it shares the helpers of e2e.py.
"""

import os
import random
import re
import sys
import unittest

import e2e
from e2e import GameRun, Png, read_trace, replay_text

SEED = 5


def random_play(seed, frames):
    """Tick lines of random play: held keys change often, ticks are mostly
    16 ms, some short or long."""
    r = random.Random(seed)
    lines, n = ["16*3", "16 button1"], 0
    while n < frames:
        held = [k for k in e2e.REPLAY_STATES if r.random() < (0.5 if k == "button1" else 0.25)]
        lag = r.choice([16, 16, 16, 1, 5, 17, 33, 50])
        run = r.randrange(1, 60)
        lines.append((f"{lag}*{run} " if run > 1 else f"{lag} ") + " ".join(held))
        n += run if lag >= 16 else lag * run / 16
    return [line.rstrip() for line in lines]


class PracticePoints(GameRun):

    def points(self, seed=SEED):
        """The points --print-practice lists: (number, name, line, shots)."""
        out = self.run_ok("--print-practice", "--seed", str(seed)).stdout.decode()
        found = []
        for text in out.splitlines():
            m = re.fullmatch(r"(\d+) (\S+): line (\d+), after (\d+) frames; meets (.+); volley of (\d+)", text)
            self.assertIsNotNone(m, text)
            found.append((int(m[1]), m[2], int(m[3]), int(m[6])))
        return found

    def test_the_list_of_points(self):
        points = self.points()
        self.assertEqual([n for n, *_ in points], list(range(1, len(points) + 1)))
        names = [name for _, name, *_ in points]
        self.assertEqual(names[0], "start")
        self.assertEqual(names[-1], "boss2")
        self.assertIn("boss1", names)
        self.assertEqual(len(set(names)), len(names))
        lines = [line for _, _, line, _ in points]
        self.assertEqual(lines, sorted(lines))
        self.assertEqual(self.files(), [])

    def test_each_point_plays_the_same_twice_and_on_its_recording(self):
        for number, name, line, shots in self.points():
            with self.subTest(name):
                # Every other point with the full volley instead of the one
                # the point gives.
                shots = 12 if number % 2 else shots
                text = replay_text(f"practice {name} {shots}", *random_play(number, 500), seed=SEED, version=2)
                first = self.play(text, "--trace-sprites", "--record", "rec.replay")
                with open(self.path("trace.jsonl"), "rb") as f:
                    first_bytes = f.read()
                self.play(text, "--trace-sprites")
                with open(self.path("trace.jsonl"), "rb") as f:
                    self.assertEqual(f.read(), first_bytes)
                with open(self.path("rec.replay"), encoding="utf-8") as f:
                    recorded = f.read().splitlines()
                self.assertEqual(recorded[0], "zephra-replay 2")
                self.assertIn(f"seed {SEED}", recorded)
                self.assertIn(f"practice {name} {shots}", recorded)
                self.run_ok("--headless", "--replay", "rec.replay", "--trace", "again.jsonl", "--trace-sprites")
                with open(self.path("again.jsonl"), "rb") as f:
                    self.assertEqual(f.read(), first_bytes)
                # The frame that starts the game leaves it at the point, with
                # the volley asked for and the score at 0.
                start = next(t for t in first if t["state"] == 1)
                self.assertEqual(start["stage"]["counter"], line)
                self.assertFalse(start["stage"]["wait"])
                self.assertEqual(start["score"], 0)
                self.assertEqual(start["player"]["shot"], {1: 1, 2: 2, 3: 3, 4: 4, 6: 5, 8: 6, 10: 7, 12: 8}[shots])
                self.assertEqual(start["player"]["life"], 10)
                self.assertEqual(start["player"]["repair"], 1)
                self.assertEqual(set(start["counts"]) - {"TBackImg", "TBackSprite", "TBackBaseSprite"},
                                 {"TMySprite"})

    def test_from_the_start_with_one_shot_it_is_the_straight_game(self):
        play = random_play(77, 1500)
        straight = self.play(replay_text(*play, seed=SEED), "--trace-sprites")
        practice = self.play(replay_text("practice start 1", *play, seed=SEED, version=2), "--trace-sprites")
        self.assertEqual(practice, straight)
        practice = self.play(replay_text("practice 1 1", *play, seed=SEED, version=2), "--trace-sprites")
        self.assertEqual(practice, straight)

    def test_the_command_line_starts_practice_games_and_records_them(self):
        self.run_ok("--headless", "--seed", str(SEED), "--power", "6", "--practice", "boss2", "--frames", "200",
                    "--record", "boss2.replay", "--trace", "boss2.jsonl", "--screenshot", "boss2.png")
        # --power alone practises from the start.
        self.run_ok("--headless", "--seed", str(SEED), "--power", "10", "--frames", "10", "--record",
                    "power.replay")
        with open(self.path("boss2.replay"), encoding="utf-8") as f:
            self.assertIn("practice boss2 6", f.read().splitlines())
        with open(self.path("power.replay"), encoding="utf-8") as f:
            self.assertIn("practice start 10", f.read().splitlines())
        # No input in a headless run without a replay: the title stays.
        self.assertEqual({t["state"] for t in read_trace(self.path("boss2.jsonl"))}, {0})
        self.assertEqual(Png(self.path("boss2.png")).width, 650)

    def test_the_second_boss_comes_in_the_practice(self):
        text = replay_text("practice boss2 12", "16*3", "16 button1", "16*700 button1", seed=SEED, version=2)
        trace = self.play(text, "--screenshot", "boss2.png")
        self.assertTrue(any(t["counts"] and t["counts"].get("TEneB2") for t in trace))
        self.assertEqual(trace[-1]["state"], 1)


# The volley one level up from a volley of that many shots.
NEXT_VOLLEY = {1: 2, 2: 3, 3: 4, 4: 6, 6: 8, 8: 10, 10: 12, 12: 12}


class PracticeOnTheTitle(GameRun):
    """The choice on the title comes from the directions the title frames
    polled: a replay of a run whose title offered it ('menu practice')
    makes the same choices, and a game so chosen is the practice game that
    the command line would start."""

    points = PracticePoints.points

    @staticmethod
    def presses(state, times):
        # One title frame with the direction held, one with it let go.
        return [f"16 {state}", "16"] * times

    def test_a_choice_on_the_title_is_the_practice_the_command_line_starts(self):
        number, name, line, shots = self.points()[3]
        title = ["16*3"] + self.presses("down", 3) + self.presses("right", 1) + ["16*40"]
        play = title + random_play(31, 600)[1:]
        chosen = self.play(replay_text("menu practice", *play, seed=SEED, version=2), "--trace-sprites",
                           "--record", "rec.replay")
        wanted = self.play(replay_text(f"practice {name} {NEXT_VOLLEY[shots]}", *play, seed=SEED, version=2),
                           "--trace-sprites")
        self.assertEqual(chosen, wanted)
        start = next(t for t in chosen if t["state"] == 1)
        self.assertEqual(start["stage"]["counter"], line)
        # A recording of it says the title offered the choice, and plays the
        # same game again.
        with open(self.path("rec.replay"), encoding="utf-8") as f:
            recorded = f.read().splitlines()
        self.assertIn("menu practice", recorded)
        self.assertFalse([r for r in recorded if r.startswith("practice ")])
        self.run_ok("--headless", "--replay", "rec.replay", "--trace", "again.jsonl", "--trace-sprites")
        self.assertEqual(read_trace(self.path("again.jsonl")), chosen)

    def test_without_a_choice_the_game_is_the_straight_one(self):
        straight_play = random_play(77, 900)
        straight = self.play(replay_text(*straight_play, seed=SEED), "--trace-sprites")
        # The title offered the choice and nothing was chosen; or the choice
        # went and came back to the start with one shot.
        there_and_back = ["16*3"] + self.presses("down", 4) + self.presses("right", 2) + \
            self.presses("up", 4) + self.presses("left", 2)
        for what, play in (("untouched", straight_play), ("there and back", there_and_back + straight_play[1:])):
            with self.subTest(what):
                offered = self.play(replay_text("menu practice", *play, seed=SEED, version=2), "--trace-sprites")
                # The same ticks without the menu: the design's title, which
                # reads no direction.
                plain = straight if play is straight_play else \
                    self.play(replay_text(*play, seed=SEED, version=2), "--trace-sprites")
                self.assertEqual(offered, plain)
                start = next(t for t in offered if t["state"] == 1)
                self.assertEqual((start["stage"]["counter"], start["player"]["shot"]), (0, 1))

    def test_a_replay_without_the_menu_ignores_the_directions_on_the_title(self):
        # The design's title reads button 1 alone: a plain file's directions
        # there choose nothing.
        play = ["16*3"] + self.presses("down", 5) + self.presses("right", 3) + random_play(5, 400)[1:]
        plain = self.play(replay_text(*play, seed=SEED, version=2), "--trace-sprites")
        start = next(t for t in plain if t["state"] == 1)
        self.assertEqual(start["stage"]["counter"], 0)
        self.assertEqual(start["player"]["shot"], 1)

    def test_the_menu_begins_on_the_practice_the_command_line_or_the_file_gives(self):
        points = self.points()
        # Up from the second boss: the point before it, with its own volley.
        _, before, line, shots = points[-2]
        self.run_ok("--headless", "--seed", str(SEED), "--practice", "boss2", "--frames", "5", "--record", "r.replay")
        with open(self.path("r.replay"), encoding="utf-8") as f:
            head = f.read().splitlines()
        # Headless, nobody is at the title: it offers nothing.
        self.assertIn("practice boss2 " + str(points[-1][3]), head)
        self.assertNotIn("menu practice", head)
        text = replay_text("practice boss2 12", "menu practice", "16*3", *self.presses("up", 1), "16 button1", "16*30",
                           seed=SEED, version=2)
        trace = self.play(text)
        start = next(t for t in trace if t["state"] == 1)
        self.assertEqual(start["stage"]["counter"], line)
        self.assertEqual(start["player"]["shot"], {1: 1, 2: 2, 3: 3, 4: 4, 6: 5, 8: 6, 10: 7, 12: 8}[shots])


class PracticeRefused(GameRun):

    def refused(self, args, needle, keep=()):
        p = self.run_game("--headless", "--trace", "t.jsonl", "--record", "r.replay", *args)
        err = p.stderr.decode()
        self.assertEqual(p.returncode, 2, f"{args}: {err}")
        self.assertEqual(len(err.splitlines()), 1, f"{args}: {err!r}")
        self.assertIn(needle, err, args)
        self.assertEqual(self.files(), sorted(keep), args)
        return err

    def test_bad_points_and_volleys(self):
        err = self.refused(["--practice", "nowhere"], "--practice: the stage has no point 'nowhere'")
        self.assertIn("start, ", err)
        self.assertIn("boss2)", err)
        self.refused(["--practice", "99"], "no point '99'")
        self.refused(["--practice", ""], "--practice")
        for shots in ("0", "5", "7", "9", "11", "13", "x"):
            with self.subTest(shots=shots):
                self.refused(["--power", shots], "--power")
        name = self.write("plain.replay", replay_text("16*3", seed=1))
        self.refused(["--replay", name, "--practice", "boss1"], "--practice cannot go with --replay", keep=[name])
        self.refused(["--replay", name, "--power", "2"], "--power cannot go with --replay", keep=[name])

    def test_bad_practice_lines_in_replays(self):
        cases = [
            ("a volley no level fires", "zephra-replay 2\npractice boss1 5\n16\n", "bad.replay:2:"),
            ("no volley", "zephra-replay 2\npractice boss1\n16\n", "bad.replay:2:"),
            ("after a tick", "zephra-replay 2\n16\npractice boss1 2\n", "bad.replay:3:"),
            ("twice", "zephra-replay 2\npractice boss1 2\npractice boss1 2\n", "bad.replay:3:"),
            ("a point the stage lacks", "zephra-replay 2\nseed 4\npractice nowhere 2\n16\n",
             "bad.replay: practice: the stage has no point 'nowhere'"),
        ]
        for what, text, needle in cases:
            with self.subTest(what):
                name = self.write("bad.replay", text)
                self.refused(["--replay", name], needle, keep=[name])
                os.remove(self.path(name))


if __name__ == "__main__":
    e2e.main("e2e_practice.py")
