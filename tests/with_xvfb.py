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


def main(argv):
    screen = "1280x1024"
    if len(argv) > 2 and argv[0] == "--screen":
        screen, argv = argv[1], argv[2:]
    if not argv:
        print("usage: with_xvfb.py [--screen WxH] COMMAND [ARG ...]", file=sys.stderr)
        return 2
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{screen}x24",
                               "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    try:
        with os.fdopen(read_end, "rb") as pipe:
            ready, _, _ = select.select([pipe], [], [], 60)
            number = pipe.readline().decode().strip() if ready else ""
        if not number.isdigit():
            print("with_xvfb.py: Xvfb did not start", file=sys.stderr)
            return 1
        return subprocess.call(argv, env=dict(os.environ, DISPLAY=f":{number}"))
    finally:
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
