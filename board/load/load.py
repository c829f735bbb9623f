#!/usr/bin/env python3
"""The board under load, on the loopback only (a benchmark, never part of
the tests): real games made by random play, sent by many clients at once,
with SQLite, with PostgreSQL, and to two servers sharing one PostgreSQL; the
table checked after each (every game acknowledged once, sorted, with its
score and replay). Prints the latency of a game sent (p50, p99), games a
second, the table's latency meanwhile, and the checks a second on one core.

  python3 board/load/load.py BUILD_DIR [--games 2000] [--clients 50]

Its games are made once and kept in BUILD_DIR/board-load-games. Bounded by
its count of games; it stops by itself."""
import argparse
import os
import resource
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests"))
from faults import Board, free_port, total  # noqa: E402
from postgres import Postgres  # noqa: E402


def checks_a_second(program, games, count=200):
    """Checks of the games one after another, each in a child as the board
    runs them, timed by the processor time the children took: one core."""
    files = sorted(f for f in os.listdir(games) if f.endswith(".replay"))[:count]
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.time()
    frames = 0
    for f in files:
        with open(os.path.join(games, f), "rb") as replay:
            out = subprocess.run([program, "--verify"], stdin=replay, stdout=subprocess.PIPE, check=True).stdout
        frames += int(out.split(b"\n")[1].split()[2])
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    print(f"checks on one core: {len(files)} games ({frames} game frames) in {cpu:.2f} s of processor time "
          f"({time.time() - t0:.1f} s on the clock): {len(files) / cpu:.1f} checks a second, "
          f"{frames / cpu / 1000:.0f} thousand game frames a second")


def run(load, games, boards, clients, label):
    print(f"== {label}", flush=True)
    for b in boards:
        b.start()
    urls = ",".join(b.url for b in boards)
    subprocess.run([load, "send", games, urls, "--clients", str(clients), "--retry", "600"], check=True)
    for b in boards:
        subprocess.run([load, "check", games, b.url], check=True)
    for b in boards:
        b.stop()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--games", type=int, default=2000)
    ap.add_argument("--clients", type=int, default=50)
    ap.add_argument("--verifiers", type=int, default=2)
    a = ap.parse_args()
    program = os.path.join(a.build, "board", "zephra-board")
    load = os.path.join(a.build, "board", "zephra-board-load")
    games = os.path.join(a.build, "board-load-games")
    listed = os.path.join(games, "games.txt")
    if not os.path.exists(listed) or sum(1 for _ in open(listed)) != a.games:
        subprocess.run([load, "make", games, str(a.games), "1"], check=True)
    checks_a_second(program, games)
    work = tempfile.mkdtemp(prefix="zephra-board-load-")
    port = free_port(18300)

    def board(db, p=port):
        b = Board(program, db, p, work)
        # Room for every client to wait for its check: none is turned away.
        b.cmd[b.cmd.index("--verifiers") + 1] = str(a.verifiers)
        b.cmd[b.cmd.index("--queue") + 1] = str(a.clients + 8)
        return b

    run(load, games, [board(os.path.join(work, "board.sqlite"))], a.clients, "SQLite")
    pg = Postgres()
    pg.start()
    try:
        pg.psql("CREATE DATABASE shared")
        run(load, games, [board(pg.url())], a.clients, "PostgreSQL")
        run(load, games, [board(pg.url("shared")), board(pg.url("shared"), free_port(port + 1))], a.clients,
            "two servers, one PostgreSQL")
    finally:
        pg.stop()
    subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
