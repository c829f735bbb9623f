#!/usr/bin/env python3
"""End-to-end runs of the games sent to a board of best games: the real
program in a window under a virtual X server, and a real zephra-board on the
loopback with SQLite. A game played with the board set is sent when it
ends, and its place shows on the title; played while the board is down, it
waits in the player's records and goes at the next start, once; a game the
board refuses is said once and never sent again; zephra --submit sends one
by hand, entered, refused, or with the board out of reach.

Started as `python3 tests/e2e_board.py ZEPHRA ZEPHRA-BOARD [unittest arguments]`;
it shares the helpers of e2e.py and the board's of board/tests/faults.py.
Bounded: four games played, some three minutes.
"""

import json
import os
import re
import shutil
import sys
import tempfile
import time
import urllib.request

import e2e
from e2e import GameRun, need_tools

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "board", "tests"))
from faults import Board, free_port  # noqa: E402

BOARD = None  # zephra-board, from the command line
SCORING_PLAY = 900  # game frames of fire held: the first points come after some twelve seconds
# Let go of, the ship is lost some forty seconds into a game, and the game
# is over 300 frames later.
GAME_OVER = 4000
# The title's panel of the place on the board (overlays/Regions.h TitleBoard).
PANEL = (424, 396, 598, 432)
YELLOW = (255, 255, 0)


class BoardSending(e2e.InWindow, GameRun):

    def setUp(self):
        super().setUp()
        need_tools(self, "Xvfb", "xdotool", "xwd", "xwininfo")
        self.work = tempfile.mkdtemp(prefix="zephra-e2e-board-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.board = Board(BOARD, os.path.join(self.work, "board.sqlite"), free_port(18380), self.work)
        self.addCleanup(self.board.log.close)
        self.addCleanup(self.board.stop)
        self.data = os.path.join(self.work, "data")
        self.waiting = os.path.join(self.data, "zephra", "board-waiting")
        self.config = os.path.join(self.work, "config")
        os.makedirs(os.path.join(self.config, "zephra"))
        self.settings(f"board = {self.board.url}/\nname = Ann\n")

    def settings(self, text):
        with open(os.path.join(self.config, "zephra", "settings.conf"), "w", encoding="utf-8") as f:
            f.write(text)

    def env(self):
        return dict(self.start_x(), XDG_DATA_HOME=self.data, XDG_CONFIG_HOME=self.config)

    def table(self):
        with urllib.request.urlopen(self.board.url + "/api/table?period=all", timeout=10) as r:
            return json.load(r)

    def waiting_files(self):
        return sorted(os.listdir(self.waiting)) if os.path.isdir(self.waiting) else []

    def live_trace(self):
        with open(self.path("trace.jsonl"), "rb") as f:
            text = f.read()
        return [json.loads(line) for line in text[:text.rfind(b"\n") + 1].decode().splitlines()]

    def play_to_game_over(self, env, game, window):
        """Fire held until the game scores, then let go until the ship is
        lost and the title is back; returns the game's score."""
        self.wait_for_frames(game, 30)
        self.hold_z(env, game, window, 30 + SCORING_PLAY)
        self.assertGreater(self.live_trace()[-1]["score"], 0)
        start = len(self.live_trace())
        for _ in range(e2e.RUN_TIMEOUT * 20):
            trace = self.live_trace()
            if trace[-1]["state"] == 0:
                return max(t["score"] for t in trace[start - 1:])
            self.assertLess(len(trace), start + GAME_OVER, "the game did not end")
            time.sleep(0.05)
        self.fail("the game did not end")

    def wait_for(self, what, test, seconds=60):
        deadline = time.monotonic() + seconds
        while not test():
            self.assertLess(time.monotonic(), deadline, f"{what} did not happen within {seconds} s")
            time.sleep(0.1)

    def panel_pixels(self, env, window):
        screen = e2e.XScreen(env)
        x0, y0 = self.geometry(env, window)[:2]
        left, top, right, bottom = PANEL
        return [screen.pixel(x0 + x, y0 + y) for y in range(top, bottom) for x in range(left, right)]

    def test_games_go_when_they_end_or_at_the_next_start_once_and_their_place_shows_on_the_title(self):
        # The board down when the game ends: said once, and the game waits.
        env = self.env()
        game, window = self.open_game(env, "--mute")
        first = self.play_to_game_over(env, game, window)
        self.wait_for("the game waiting", lambda: len(self.waiting_files()) == 1)
        # A closed port on the loopback answers at once; the title shows no place.
        time.sleep(2)
        self.assertNotIn(YELLOW, self.panel_pixels(env, window))
        said = self.quit_game(env, game, window)
        self.assertRegex(said, r"^zephra: http://127\.0\.0\.1:\d+/: the board cannot take the game "
                               r"\S+_%d\.waiting now \(Failed to connect [^\n]*\); it waits in %s, to be sent again "
                               r"later and at the next start\n$" % (first, re.escape(self.waiting)))

        # The board up: the game that waited goes at the start, and the next
        # game as it ends; each place shows on the title.
        self.board.start()
        game, window = self.open_game(env, "--mute")
        self.wait_for("the waiting game entered", lambda: self.table()["total"] == 1)
        self.wait_for("its place on the title", lambda: YELLOW in self.panel_pixels(env, window), 10)
        self.assertEqual(self.waiting_files(), [])
        second = self.play_to_game_over(env, game, window)
        self.wait_for("the game entered as it ended", lambda: self.table()["total"] == 2)
        # The panel drawn over the title, where the game draws its navy box.
        self.wait_for("its place on the title", lambda: self.panel_pixels(env, window)[2 * 174 + 2] == (0, 0, 0), 10)
        pixels = self.panel_pixels(env, window)
        self.assertIn(YELLOW, pixels)
        self.assertNotIn(e2e.NAVY, pixels)
        self.assertEqual(self.quit_game(env, game, window), "")
        entries = self.table()["entries"]
        self.assertEqual(sorted(e["score"] for e in entries), sorted([first, second]))
        self.assertEqual({e["name"] for e in entries}, {"Ann"})

        # A game the board refuses (one of another version, waiting since an
        # older program was played): said once, never sent again; what was
        # sent is not sent twice.
        os.makedirs(self.waiting, exist_ok=True)
        replay = "zephra-replay 2\nprogram zephra 0.4.0.1\nseed 5\n16*3\n16*700 button1\n16*2600 up\n"
        with open(os.path.join(self.waiting, "2026-12-01T200000Z_90.waiting"), "w", encoding="utf-8") as f:
            f.write(f"zephra-board-waiting 1\nname Ann\nbytes {len(replay)}\n\n{replay}")
        for run in range(2):
            game, window = self.open_game(env, "--mute")
            self.wait_for("the refused game gone", lambda: self.waiting_files() == [])
            self.wait_for_frames(game, 60)
            said = self.quit_game(env, game, window)
            if run == 0:
                self.assertRegex(said, r"^zephra: http://127\.0\.0\.1:\d+/: the board refused the game "
                                       r"2026-12-01T200000Z_90\.waiting: the board does not take this game: the "
                                       r"replay was made by 'zephra 0\.4\.0\.1'[^\n]*\n$")
            else:
                self.assertEqual(said, "")
        self.assertEqual(self.table()["total"], 2)

    def test_submit_sends_one_replay_by_hand_and_says_the_answer_in_one_line(self):
        version = self.run_ok("--version").stdout.decode().strip()
        game = f"zephra-replay 2\nprogram {version}\nseed 5\n16*3\n16*700 button1\n16*2600 up\n"
        self.write("game.replay", game)
        self.write("practice.replay", game.replace("seed 5\n", "seed 5\npractice boss1 12\n"))
        env = {"XDG_CONFIG_HOME": self.config, "XDG_DATA_HOME": self.data}
        self.board.start()
        cases = [
            (["game.replay", "--name", "Bob"], 0, r"^game\.replay: 1st on the board, 1st this week \(Bob, score \d+\)\n$", ""),
            (["game.replay"], 0, r"^game\.replay: 1st on the board, 1st this week \(Bob, score \d+\); it was there "
                                 r"already\n$", ""),
            (["practice.replay"], 1, "", r"^zephra: practice\.replay: refused by the board: the board does not take "
                                         r"this game: a practice game \(from 'boss1'\)[^\n]*\n$"),
            (["missing.replay"], 2, "", r"^zephra: missing\.replay: cannot be read \([^\n]*\)\n$"),
        ]
        # Last, the board out of reach.
        unreachable = (["game.replay"], 1, "", r"^zephra: game\.replay: not sent to http://127\.0\.0\.1:\d+/ "
                                               r"\(Failed to connect[^\n]*\)\n$")
        for args, status, out, err in cases + [unreachable]:
            if args is unreachable[0]:
                self.board.stop()
            with self.subTest(args=args):
                p = self.run_game("--submit", *args, env=env)
                self.assertEqual(p.returncode, status, p.stderr)
                self.assertRegex(p.stdout.decode(), out or "^$")
                self.assertRegex(p.stderr.decode(), err or "^$")
        self.board.start()
        self.assertEqual([(e["name"], e["score"] > 0) for e in self.table()["entries"]], [("Bob", True)])
        # Without a board chosen, nothing is sent, in one line.
        self.settings("name = Ann\n")
        p = self.run_game("--submit", "game.replay", env=env)
        self.assertEqual((p.returncode, p.stdout), (2, b""))
        self.assertRegex(p.stderr.decode(), r"^zephra: no board to send to: [^\n]*\n$")


if __name__ == "__main__":
    BOARD = os.path.abspath(sys.argv.pop(2))
    e2e.main("e2e_board.py")
