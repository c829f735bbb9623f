#!/usr/bin/env python3
"""The board through faults, on the loopback only: the server killed
(SIGKILL) while games come in, with SQLite and with PostgreSQL, and the
PostgreSQL server restarted while games come in. Senders send each game
until it is acknowledged (zephra-board-load send --retry). After each: every
game acknowledged is in the table once, with the score it plays to and its
whole replay, and nothing else is (zephra-board-load check).

  faults.py BOARD LOAD    (the zephra-board and zephra-board-load programs)

Bounded: 48 games, a few minutes at most; it stops by itself."""
import json
import os
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from postgres import Postgres  # noqa: E402

GAMES = 48


def total(url):
    try:
        with urllib.request.urlopen(url + "/api/table?period=all", timeout=5) as r:
            return json.load(r)["total"]
    except Exception:
        return -1


def free_port(start=18350):
    import socket
    for port in range(start, 18400):
        s = socket.socket()
        try:
            s.bind(("127.0.0.1", port))
            return port
        except OSError:
            continue
        finally:
            s.close()
    sys.exit("faults.py: no port free from 18350 to 18399")


class Board:
    def __init__(self, program, db, port, folder):
        self.cmd = [program, "--listen", f"127.0.0.1:{port}", "--db", db, "--web", "",
                    "--uploads-per-minute", "0", "--requests-per-minute", "0", "--verifiers", "2", "--queue", "64"]
        self.url = f"http://127.0.0.1:{port}"
        self.log = open(os.path.join(folder, f"board-{port}.log"), "a")
        self.proc = None

    def start(self):
        self.proc = subprocess.Popen(self.cmd, stdout=self.log, stderr=self.log)
        deadline = time.time() + 30
        while total(self.url) < 0:
            if self.proc.poll() is not None or time.time() > deadline:
                sys.exit(f"faults.py: the board did not start (see {self.log.name})")
            time.sleep(0.1)

    def kill(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait()

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=30)


def wait_for(what, test, seconds=120):
    deadline = time.time() + seconds
    while not test():
        if time.time() > deadline:
            sys.exit(f"faults.py: {what} did not happen within {seconds} s")
        time.sleep(0.05)


def run_case(name, load, games, board, fault):
    print(f"== {name}", flush=True)
    board.start()
    sender = subprocess.Popen([load, "send", games, board.url, "--clients", "8", "--retry", "180"],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    fault()
    out, _ = sender.communicate(timeout=300)
    print(out, end="")
    check = subprocess.run([load, "check", games, board.url], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           text=True, timeout=300)
    print(check.stdout, end="")
    board.stop()
    return sender.returncode == 0 and check.returncode == 0


def main():
    program, load = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="zephra-board-faults-")
    games = os.path.join(work, "games")
    subprocess.run([load, "make", games, str(GAMES), "7"], check=True)
    ok = True

    # The server killed twice while games come in, then started again.
    def kill_twice(board):
        def fault():
            for at in (8, 24):
                wait_for(f"{at} games entered", lambda: total(board.url) >= at)
                board.kill()
                time.sleep(0.5)
                board.start()
        return fault

    port = free_port()
    board = Board(program, os.path.join(work, "board.sqlite"), port, work)
    ok &= run_case("SQLite, the server killed", load, games, board, kill_twice(board))

    pg = Postgres()
    pg.start()
    try:
        pg.psql("CREATE DATABASE killed")
        pg.psql("CREATE DATABASE restarted")
        board = Board(program, pg.url("killed"), port, work)
        ok &= run_case("PostgreSQL, the server killed", load, games, board, kill_twice(board))

        board = Board(program, pg.url("restarted"), port, work)

        def restart_database():
            for at in (8, 24):
                wait_for(f"{at} games entered", lambda: total(board.url) >= at)
                pg.ctl("restart")
        ok &= run_case("PostgreSQL restarted", load, games, board, restart_database)
    finally:
        pg.stop()
    if ok:
        subprocess.run(["rm", "-rf", work])
    print("faults: every game acknowledged is there once" if ok else f"faults: FAILED (what is left: {work})")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
