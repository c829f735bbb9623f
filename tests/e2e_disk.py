#!/usr/bin/env python3
"""End-to-end runs of the game and the disk: the game's thread never waits
on it in play (from the first frame of a game to the return to the title,
strace counts no fsync, fdatasync or rename of the game's thread, and those
of the records' worker apart), and write errors are errors: a trace or a
recording that cannot be written ends the run with one line.

Started as `python3 tests/e2e_disk.py /path/to/zephra [unittest arguments]`;
it shares the helpers of e2e.py.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import e2e
from e2e import GameRun, need_tools


class QuietGameThread(e2e.InWindow, GameRun):
    """The game's thread never waits on the disk in play: from the first
    frame of a game to the return to the title it makes no fsync, fdatasync
    or rename, which the records' worker makes for it."""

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
        self.keep_the_name(env, window)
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
        calls_of = lambda tid_is_main, i, j: [c for tid, c in calls[i:j]
                                              if (tid == main) == tid_is_main and c.split("(", 1)[0] in self.SYNCS]
        on_main = calls_of(True, start, end)
        # The worker writes the game's end after the game has gone on to its
        # title: its own are counted from the first frame of play on.
        worker = calls_of(False, start, len(calls))
        names = lambda cs: ", ".join(f"{sum(c.startswith(n + '(') for c in cs)} {n}" for n in self.SYNCS
                                     if any(c.startswith(n + "(") for c in cs))
        print(f"\nfrom play to the title, the game's thread: {len(on_main)} syncs and renames; the records' "
              f"worker from play on: {names(worker)}", file=sys.stderr)
        self.assertEqual(on_main, [])
        # The game's replay each second, its rename and the table's, with
        # their folders'.
        self.assertTrue(any(c.startswith("fdatasync(") for c in worker), worker)
        self.assertGreaterEqual(sum(c.startswith("rename") for c in worker), 2, worker)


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
    e2e.main("e2e_disk.py")
