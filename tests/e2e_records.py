#!/usr/bin/env python3
"""End-to-end runs of the player's records, the real program in a window
under a virtual X server: every game played there kept in the player's data
folder as it goes, with the best scores; a game killed mid-play finished at
the next start; a table that cannot be read left as it is, a damaged one set
aside by the game and never by --scores, which only reads, as --replays
does; and kept games that cannot be written said once over the window.
(The game's thread and the disk: e2e_disk.py.)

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
import tempfile

import e2e
from e2e import GameRun, need_tools, read_trace, silent

# The first points of a game with fire held come after some twelve seconds.
SCORING_PLAY = 900  # game frames


class Records(e2e.InWindow, GameRun):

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
        self.assertRegex(lines[1], r"^ 1\. +%d  \d{4}-\d\d-\d\d \d\d:\d\d +%s  - +%s$"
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


if __name__ == "__main__":
    e2e.main("e2e_records.py")
