#!/usr/bin/env python3
"""End-to-end runs of the player's records, the real program in a window
under a virtual X server: every game played there kept in the player's data
folder as it goes, with the best scores; a game killed mid-play finished at
the next start; a table that cannot be read left as it is; the game's
thread never waiting on the disk in play (strace); --scores and --replays
only reading; and write errors of --trace and --record ending the run with
one line.

Started as `python3 tests/e2e_records.py /path/to/zephra [unittest arguments]`;
it shares the helpers of e2e.py.
"""

import contextlib
import grp
import os
import pwd
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import e2e
from e2e import GameRun, need_tools, read_trace, silent

# The first points of a game with fire held come after some twelve seconds.
SCORING_PLAY = 900  # game frames


class Records(GameRun):
    start_x = e2e.RealWindow.start_x
    x_tool = e2e.RealWindow.x_tool
    open_game = e2e.FaultTest.open_game
    wait_for_frames = e2e.FaultTest.wait_for_frames
    hold_z = e2e.FaultTest.hold_z
    quit_game = e2e.FaultTest.quit_game
    geometry = e2e.WindowKeys.geometry
    parse_geometry = staticmethod(e2e.WindowKeys.parse_geometry)

    def setUp(self):
        super().setUp()
        need_tools(self, "Xvfb", "xdotool")
        self.data = tempfile.mkdtemp(prefix="zephra-e2e-data-")
        self.addCleanup(shutil.rmtree, self.data, True)
        self.folder = os.path.join(self.data, "zephra")
        self.kept = os.path.join(self.folder, "replays")
        self.table = os.path.join(self.folder, "scores.txt")

    def env(self):
        return dict(self.start_x(), XDG_DATA_HOME=self.data)

    def show(self, *args):
        return self.run_game(*args, env={"XDG_DATA_HOME": self.data})

    def kept_files(self):
        return sorted(os.listdir(self.kept)) if os.path.isdir(self.kept) else []

    def live_trace(self):
        """The trace a live window wrote, up to its last whole line."""
        with open(self.path("trace.jsonl"), "rb") as f:
            text = f.read()
        return [e2e.json.loads(line) for line in text[:text.rfind(b"\n") + 1].decode().splitlines()]

    def replayed(self, path):
        """The trace of a replay played headless, and its first frame."""
        self.run_ok("--headless", "--replay", path, "--trace", "again.jsonl")
        trace = read_trace(self.path("again.jsonl"))
        return trace, (trace[0]["frame"] if trace else None)

    def play_a_scoring_game(self, env, *args):
        """A game in the window with fire held until it has points, then quit;
        returns what the program said."""
        game, window = self.open_game(env, "--mute", *args)
        self.wait_for_frames(game, 30)
        self.hold_z(env, game, window, 30 + SCORING_PLAY)
        said = self.quit_game(env, game, window)
        self.assertGreater(self.live_trace()[-1]["score"], 0)
        return said

    def test_a_killed_game_is_finished_at_the_next_start_and_replays_to_the_live_trace(self):
        env = self.env()
        game, window = self.open_game(env, "--mute", "--record", "rec.replay")
        # Some 80 frames on the title, then play until the first points.
        self.wait_for_frames(game, 80)
        self.hold_z(env, game, window, 80 + SCORING_PLAY)
        os.kill(game.pid, signal.SIGKILL)
        game.communicate()
        live = self.live_trace()

        # The game never ended: it is under its first name, its start in UTC.
        files = self.kept_files()
        self.assertEqual(len(files), 1, files)
        self.assertRegex(files[0], r"^\d{4}-\d\d-\d\dT\d{6}Z\.part\.replay$")
        part = os.path.join(self.kept, files[0])
        self.assertFalse(os.path.exists(self.table))
        # The kept game from its first frame, and --record from the program's
        # start, each replay to the live frames but for the last second's at
        # most: 1,000 ms of ticks make 63 frames of 16 ms at the very most.
        for path, starts_at_play in ((part, True), (self.path("rec.replay"), False)):
            with self.subTest(path=os.path.basename(path)):
                trace, first = self.replayed(path)
                self.assertEqual(live[first - 1]["state"] == 1 and live[first - 2]["state"] == 0, starts_at_play)
                if not starts_at_play:
                    self.assertEqual(first, 1)
                self.assertEqual(silent(trace), silent(live[first - 1:first - 1 + len(trace)]))
                lost = len(live) - (first - 1) - len(trace)
                self.assertGreaterEqual(lost, 0)
                self.assertLessEqual(lost, 64)
                self.assertGreater(len(trace), 100)
        cut, first = self.replayed(part)
        score = cut[-1]["score"]
        self.assertGreater(score, 0)

        # Looking changes nothing: the game is under way or cut short.
        p = self.show("--replays")
        self.assertEqual((p.returncode, p.stdout.decode()),
                         (0, f"{part}\ta game under way, or cut short (finished at the next start)\n"))
        self.assertIn(b"No best scores yet", self.show("--scores").stdout)
        self.assertEqual(self.kept_files(), files)

        # The next start finishes it, in one line: named with its score,
        # among the best, and playing as the cut file did.
        game, window = self.open_game(env, "--mute")
        self.wait_for_frames(game, 30)
        said = self.quit_game(env, game, window)
        name = files[0].replace(".part.replay", f"_{score}.replay")
        length = "%d:%02d" % divmod(len(cut) * 16 // 1000, 60)
        self.assertEqual(said, f"zephra: {part}: a game cut short (its program was stopped) is kept as {name}: "
                               f"score {score} in {length}, 1st best\n")
        self.assertEqual(self.kept_files(), [name])
        again, first_again = self.replayed(os.path.join(self.kept, name))
        self.assertEqual((again, first_again), (cut, first))
        p = self.show("--scores")
        self.assertEqual(p.returncode, 0, p.stderr)
        lines = p.stdout.decode().splitlines()
        self.assertEqual(lines[0], f"Best scores ({self.table}):")
        self.assertRegex(lines[1], r"^ 1\. +%d  \d{4}-\d\d-\d\d \d\d:\d\d +%s  %s$"
                         % (score, re.escape(length), re.escape(name)))

    def test_a_game_without_a_point_is_kept_not_ranked_and_the_title_alone_keeps_nothing(self):
        env = self.env()
        # A run that never leaves the title is not worth a file.
        game, window = self.open_game(env, "--mute")
        self.wait_for_frames(game, 60)
        self.quit_game(env, game, window)
        self.assertEqual(self.kept_files(), [])
        p = self.show("--replays")
        self.assertEqual((p.returncode, p.stdout), (0, b""))
        self.assertEqual(p.stderr.decode(), f"zephra: no replays kept yet in {self.kept}\n")

        game, window = self.open_game(env, "--mute")
        self.wait_for_frames(game, 30)
        self.hold_z(env, game, window, 30 + 150)
        self.quit_game(env, game, window)
        live = self.live_trace()
        self.assertEqual(live[-1]["score"], 0)
        files = self.kept_files()
        self.assertEqual(len(files), 1, files)
        self.assertRegex(files[0], r"^\d{4}-\d\d-\d\dT\d{6}Z_0\.replay$")
        path = os.path.join(self.kept, files[0])
        with open(path, encoding="utf-8") as f:
            head = f.read().splitlines()[:4]
        version = self.run_ok("--version").stdout.decode().strip()
        self.assertEqual(head[:2], ["zephra-replay 2", f"program {version}"])
        self.assertRegex(head[2], r"^seed \d+$")
        self.assertRegex(head[3], r"^start frames=\d+ random=\d+ ftimer=\d+ rate-ms=\d+ rate-ticks=\d+ fps=\d+$")
        # Quit, the game is whole to its last frame, from its first.
        trace, first = self.replayed(path)
        self.assertEqual((live[first - 2]["state"], live[first - 1]["state"]), (0, 1))
        self.assertEqual(silent(trace), silent(live[first - 1:]))
        # Kept, but no game to rank.
        self.assertIn(b"No best scores yet", self.show("--scores").stdout)
        p = self.show("--replays")
        self.assertEqual((p.returncode, p.stdout.decode(), p.stderr), (0, path + "\tone of the last 100\n", b""))

    def test_a_table_that_cannot_be_read_is_left_as_it_is_by_games_and_scores(self):
        table = "zephra-scores 2\n500 9 2026-12-01T20:00:00Z 2026-12-01T200000Z_500.replay\n"

        def a_folder_in_its_place():
            os.makedirs(os.path.join(self.table, "inside"))

        def a_file_its_player_cannot_read():
            with open(self.table, "w", encoding="utf-8") as f:
                f.write(table)
            os.chmod(self.table, 0)

        for spoil in (a_folder_in_its_place, a_file_its_player_cannot_read):
            with self.subTest(spoil.__name__):
                shutil.rmtree(self.folder, True)
                os.makedirs(self.folder)
                spoil()
                # Root reads any file: a player who is not plays then.
                with self.played_by("nobody" if os.path.isfile(self.table) and os.geteuid() == 0 else None):
                    before = self.state()
                    said = self.play_a_scoring_game(self.env())
                    # Said once, and the table as it was.
                    self.assertEqual(len(said.splitlines()), 1, said)
                    self.assertTrue(said.startswith(f"zephra: {self.table}: the best scores cannot be read ("), said)
                    self.assertEqual(self.state(), before)
                    # The score waits beside it; the game is kept.
                    with open(os.path.join(self.folder, "scores-waiting.txt"), encoding="utf-8") as f:
                        self.assertEqual(len(f.read().splitlines()), 3)
                    self.assertEqual(len(self.kept_files()), 1)
                    # Looking says so, in one line, and changes nothing.
                    p = self.show("--scores")
                    self.assertEqual((p.returncode, p.stdout), (1, b""))
                    self.assertEqual(len(p.stderr.decode().splitlines()), 1, p.stderr)
                    self.assertEqual(self.state(), before)

    def test_scores_only_reads_a_damaged_table_and_the_game_sets_it_aside(self):
        table = ("zephra-scores 2\n"
                 "900 3000 2026-12-01T20:00:00Z 2026-12-01T200000Z_900.replay\n"
                 "700 2000 2026-12-02T20:00:00Z 2026-12-02T200000Z_700.replay\n"
                 "500 1000 2026-12-03T20:00:00Z 2026-12-03T200000Z_500.replay\n")
        cut = table[:table.index("500 1000") + 12]
        os.makedirs(self.folder)
        with open(self.table, "w", encoding="utf-8") as f:
            f.write(cut)
        # What a write cut short leaves beside it is no matter.
        with open(self.table + ".Xq3v9a", "w", encoding="utf-8") as f:
            f.write(table[:50])
        names = sorted(os.listdir(self.folder))
        p = self.show("--scores")
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual([line.split()[1] for line in p.stdout.decode().splitlines()[1:]], ["900", "700"])
        self.assertEqual(p.stderr.decode(), f"zephra: {self.table}:4: the best scores are damaged (the last line is "
                                            "cut short); 2 of its scores read; the game sets it aside when it next "
                                            "runs\n")
        with open(self.table, encoding="utf-8") as f:
            self.assertEqual(f.read(), cut)
        self.assertEqual(sorted(os.listdir(self.folder)), names)
        # The game's start sets it aside, in one line, and writes what it read.
        env = self.env()
        game, window = self.open_game(env, "--mute")
        self.wait_for_frames(game, 30)
        said = self.quit_game(env, game, window)
        aside = [n for n in os.listdir(self.folder) if n.startswith("scores.txt.damaged-")]
        self.assertEqual(len(aside), 1, os.listdir(self.folder))
        self.assertEqual(said, f"zephra: {self.table}:4: the best scores are damaged (the last line is cut short); "
                               f"2 of its scores read; set aside as {aside[0]}\n")
        with open(os.path.join(self.folder, aside[0]), encoding="utf-8") as f:
            self.assertEqual(f.read(), cut)
        p = self.show("--scores")
        self.assertEqual(([line.split()[1] for line in p.stdout.decode().splitlines()[1:]], p.stderr),
                         (["900", "700"], b""))

    def test_kept_games_that_cannot_be_written_are_said_once_over_the_window_and_the_game_goes_on(self):
        need_tools(self, "xwd", "xwininfo")
        # The data folder's place is a file: nothing can be made under it.
        with open(self.data + ".file", "w", encoding="utf-8") as f:
            f.write("not a folder")
        self.addCleanup(os.remove, self.data + ".file")
        env = dict(self.start_x(), XDG_DATA_HOME=self.data + ".file")
        game, window = self.open_game(env, "--mute", "--screenshot", "last.png")
        self.wait_for_frames(game, 30)
        self.hold_z(env, game, window, 30 + 100)
        screen = e2e.XScreen(env)
        x0, y0 = self.geometry(env, window)[:2]
        self.hold_z(env, game, window, 30 + 300)
        said = self.quit_game(env, game, window)
        folder = os.path.join(self.data + ".file", "zephra", "replays")
        self.assertEqual(said, f"zephra: {folder}: cannot be written (Not a directory); the game goes on, but "
                               "its replay is not kept\n")
        self.assertEqual(max(t["frame"] for t in self.live_trace()), len(self.live_trace()))
        # Over the foot of the side panel while the game went on, where the
        # game's own picture has nothing.
        last = e2e.Png(self.path("last.png"))
        over = [(x, y) for y in range(400, 480) for x in range(480, 640)
                if screen.pixel(x0 + x, y0 + y) != last.pixel(x, y)]
        self.assertTrue(over and all(482 <= x < 638 for x, _ in over), over[:10])

    def state(self):
        """What the table is: a folder's names, or a file's bytes (when they
        can be read here) and permissions."""
        if os.path.isdir(self.table):
            return sorted(os.listdir(self.table))
        try:
            with open(self.table, "rb") as f:
                data = f.read()
        except PermissionError:
            data = None
        st = os.stat(self.table)
        return data, st.st_mode, st.st_size, st.st_mtime_ns, st.st_ino

    @contextlib.contextmanager
    def played_by(self, user):
        """The program run by user (as given, none: as the tests are) for a while,
        in folders that user may write."""
        if not user:
            yield
            return
        for top, dirs, names in os.walk(self.data):
            for n in [top] + [os.path.join(top, d) for d in dirs] + [os.path.join(top, f) for f in names]:
                shutil.chown(n, user)
        shutil.chown(self.dir, user)
        # Beside the tests' folder: open_game empties that.
        bin_dir = tempfile.mkdtemp(prefix="zephra-e2e-as-")
        self.addCleanup(shutil.rmtree, bin_dir, True)
        os.chmod(bin_dir, 0o755)
        wrapper = os.path.join(bin_dir, "zephra")
        with open(wrapper, "w", encoding="utf-8") as f:
            # The tests' settings folder is root's own: none for the user.
            f.write(f'#!/bin/sh\nXDG_CONFIG_HOME=/nonexistent exec setpriv --reuid={user} --regid={grp.getgrgid(pwd.getpwnam(user).pw_gid).gr_name} '
                    f'--clear-groups -- "{e2e.ZEPHRA}" "$@"\n')
        os.chmod(wrapper, 0o755)
        real, e2e.ZEPHRA = e2e.ZEPHRA, wrapper
        try:
            yield
        finally:
            e2e.ZEPHRA = real


class QuietGameThread(GameRun):
    """The game's thread never waits on the disk in play: from the first
    frame of a game to the return to the title it makes no fsync, fdatasync
    or rename, which the records' worker makes for it."""

    start_x = e2e.RealWindow.start_x
    x_tool = e2e.RealWindow.x_tool
    wait_for_frames = e2e.FaultTest.wait_for_frames
    quit_game = e2e.FaultTest.quit_game

    SYNCS = ("fsync", "fdatasync", "rename", "renameat", "renameat2")

    def test_from_the_first_frame_of_play_to_the_title_the_games_thread_syncs_and_renames_nothing(self):
        need_tools(self, "Xvfb", "xdotool", "strace")
        data = tempfile.mkdtemp(prefix="zephra-e2e-data-")
        self.addCleanup(shutil.rmtree, data, True)
        env = dict(self.start_x(), XDG_DATA_HOME=data)
        out = self.path("strace.out")
        # Each frame's trace line is one write, which marks where the game stands.
        game = subprocess.Popen(["strace", "-f", "-qq", "--seccomp-bpf", "-s", "48", "-o", out,
                                 "-e", "trace=" + ",".join(self.SYNCS + ("write",)),
                                 e2e.ZEPHRA, "--mute", "--seed", "5", "--trace", "trace.jsonl"],
                                cwd=self.dir, env=dict(os.environ, **env), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        self.addCleanup(lambda: game.poll() is None and (game.kill(), game.communicate()))
        self.wait_for_frames(game, 30)
        window = self.x_tool(env, "xdotool", "search", "--name", "^Zephra$").split()[0]
        # Fire held from the title: a game, until the ship is lost (some 45 s)
        # and the title is back.
        self.x_tool(env, "xdotool", "windowfocus", "--sync", window)
        self.x_tool(env, "xdotool", "keydown", "z")
        try:
            deadline = time.monotonic() + 4 * e2e.RUN_TIMEOUT
            while time.monotonic() < deadline:
                self.assertIsNone(game.poll(), "the game ended")
                states = [t["state"] for t in read_trace_lines(self.path("trace.jsonl"))]
                if 1 in states and 0 in states[states.index(1):]:
                    break
                time.sleep(0.2)
        finally:
            self.x_tool(env, "xdotool", "keyup", "z")
        time.sleep(1)  # the worker's writes of the game's end
        self.quit_game(env, game, window)
        with open(out, encoding="utf-8", errors="replace") as f:
            calls = [line.split(None, 1) for line in f if line.strip()]
        # From the write of the first traced frame in play to that of the
        # first frame back on the title; the game's thread is the one that
        # writes the trace.
        marks = [i for i, (tid, call) in enumerate(calls) if call.startswith('write(') and '{\\"frame\\":' in call]
        main = calls[marks[0]][0]
        state = lambda i: int(re.search(r'\\"state\\":(\d)', calls[i][1]).group(1))
        start = next(i for i in marks if state(i) == 1)
        end = next(i for i in marks if i > start and state(i) == 0)
        syncs = lambda i, j: [c for tid, c in calls[i:j] if c.split("(", 1)[0] in self.SYNCS]
        on_main = [c for tid, c in calls[start:end] if tid == main and c.split("(", 1)[0] in self.SYNCS]
        elsewhere = [c for tid, c in calls[start:end] if tid != main and c.split("(", 1)[0] in self.SYNCS]
        print(f"\nfrom play to the title: {len(on_main)} syncs and renames on the game's thread, "
              f"{len(elsewhere)} on the records' worker "
              f"({', '.join(sorted({c.split('(', 1)[0] for c in elsewhere}))}); "
              f"{len(syncs(0, len(calls)))} in the whole run", file=sys.stderr)
        self.assertEqual(on_main, [])
        # The game's replay each second, its rename and the table's, with their folders'.
        self.assertTrue(any(c.startswith("fdatasync(") for c in elsewhere), elsewhere)
        self.assertGreaterEqual(sum(c.startswith("rename") for c in elsewhere), 2, elsewhere)


def read_trace_lines(path):
    """The whole lines of a trace being written."""
    try:
        with open(path, "rb") as f:
            text = f.read()
    except FileNotFoundError:
        return []
    return [e2e.json.loads(line) for line in text[:text.rfind(b"\n") + 1].decode().splitlines()]


class WriteErrors(GameRun):
    """A trace or a recording that cannot be written ends the run with one
    line and a status that is not 0: traces are what the checks across
    systems compare, and a short one must never pass for whole."""

    def test_a_full_disk_ends_the_run_with_one_line(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full here")
        cases = [
            (["--trace", "/dev/full"], "zephra: /dev/full: cannot be written: No space left on device\n"),
            (["--trace", "-"], "zephra: standard output: cannot be written: No space left on device\n"),
            (["--record", "/dev/full"], "zephra: /dev/full: No space left on device\n"),
        ]
        for args, said in cases:
            with self.subTest(args=args):
                with open("/dev/full", "wb") as full:
                    p = subprocess.run([e2e.ZEPHRA, "--headless", "--frames", "3000", *args], cwd=self.dir,
                                       stdout=full, stderr=subprocess.PIPE, timeout=e2e.RUN_TIMEOUT)
                self.assertNotEqual(p.returncode, 0)
                self.assertEqual(p.stderr.decode(), said)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: e2e_records.py PATH-TO-ZEPHRA [unittest arguments]")
    e2e.ZEPHRA = os.path.abspath(sys.argv[1])
    # Games played in a window are kept in the player's data folder: the
    # tests keep theirs in folders of their own, never in the user's.
    data_home = tempfile.mkdtemp(prefix="zephra-e2e-data-home-")
    os.environ["XDG_DATA_HOME"] = data_home
    config_home = tempfile.mkdtemp(prefix="zephra-e2e-config-home-")
    os.environ["XDG_CONFIG_HOME"] = config_home
    try:
        unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
    finally:
        shutil.rmtree(data_home, True)
        shutil.rmtree(config_home, True)
