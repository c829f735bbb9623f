#!/usr/bin/env python3
"""Runs a command under a virtual X server of its own.

    python3 tests/with_xvfb.py [--screen WxH] COMMAND [ARG ...]

Xvfb picks a free display number itself and writes it to a pipe, so two
tests that start servers at the same moment never race for one number
(xvfb-run's -a can hand both the same one). Exits with the command's status.
"""

import os
import select
import subprocess
import sys


def start_xvfb(screen="1280x1024", reset=True):
    """Starts Xvfb on a display number it picks itself; returns the server
    and that number, or None when it never said one. Without reset the
    server keeps its state (held keys among it) between its clients."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{screen}x24",
                               "-nolisten", "tcp"] + ([] if reset else ["-noreset"]), pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as pipe:
        ready, _, _ = select.select([pipe], [], [], 60)
        number = pipe.readline().decode().strip() if ready else ""
    return server, (number if number.isdigit() else None)


def stop_xvfb(server):
    server.terminate()
    try:
        server.wait(timeout=10)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()


def main(argv):
    screen = "1280x1024"
    if len(argv) > 2 and argv[0] == "--screen":
        screen, argv = argv[1], argv[2:]
    if not argv:
        print("usage: with_xvfb.py [--screen WxH] COMMAND [ARG ...]", file=sys.stderr)
        return 2
    server, number = start_xvfb(screen, reset=False)
    try:
        if number is None:
            print("with_xvfb.py: Xvfb did not start", file=sys.stderr)
            return 1
        return subprocess.call(argv, env=dict(os.environ, DISPLAY=f":{number}"))
    finally:
        stop_xvfb(server)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
