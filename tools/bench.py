#!/usr/bin/env python3
"""How light the game is: each figure a player on an old laptop feels,
printed beside its goal, for one or more builds side by side in one run (so
that a before and an after are measured under the same load). A benchmark,
never a test.

    python3 tools/bench.py [--seconds N] [--only WHAT,...] [NAME=]BUILD ...

BUILD is a build folder holding zephra (NAME heads its column) (a Release build with
-DZEPHRA_BENCH=ON, whose bench/zephra_stage_shots also makes the whole pass's
replays; the last BUILD given that has one makes them for all). WHAT is
any of start, title, play, pass.

  start  a window under Xvfb (a virtual X server of its own, no graphics
         card): `zephra --mute --frames 2`, from the start of the process to
         its end, median of 5, and its peak resident memory;
  title  a minute (--seconds) on the title in that window, after 3 s of
         start: CPU time of the process (user and system, which a loaded
         machine does not inflate much) as a share of one core, its
         wake-ups a second (voluntary context switches of all its
         threads: the goal is two a frame, the clock's and the X server's
         answer to the picture handed over) and the peak resident memory
         of the whole run;
  play   the same in play: Z held through the X server's test extension
         (fire; a lost ship starts the next game);
  pass   CPU time of `zephra --headless --replay` over a whole pass of the
         stage (the autopilot's replays of each section, about 30,000
         frames; each process's start, timed with --frames 1, is left out),
         per frame, against the memory floor measured in the same run: one
         memset and one memcpy of the 650x490 picture's bytes.
"""
import argparse
import ctypes
import os
import statistics
import subprocess
import sys
import tempfile
import time

TOOLS = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, TOOLS)
sys.path.insert(0, os.path.join(TOOLS, "..", "tests"))
from latency import X, find_window  # noqa: E402
from with_xvfb import start_xvfb, stop_xvfb  # noqa: E402

MIB = 1024 * 1024
TICK = os.sysconf("SC_CLK_TCK")
PICTURE_BYTES = 650 * 490 * 4

GOALS = {
    "start_ms": ("first frames in a window", "ms", 100),
    "start_mib": ("peak memory, start", "MiB", 40),
    "title_cpu": ("CPU on the title", "% of a core", 2.5),
    "title_wakeups": ("wake-ups on the title", "/s", 125),
    "title_mib": ("peak memory, title", "MiB", 40),
    "play_cpu": ("CPU in play", "% of a core", 2.5),
    "play_wakeups": ("wake-ups in play", "/s", 125),
    "play_mib": ("peak memory, play", "MiB", 40),
    "pass_ratio": ("whole pass / memory floor", "x", 1.5),
    "pass_us": ("whole pass, per frame", "us", None),
    "floor_us": ("memory floor, per frame", "us", None),
}


def run_timed(argv, env=None):
    """Runs argv to its end; returns (wall seconds, CPU seconds, peak MiB)."""
    start = time.monotonic()
    p = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.monotonic() - start
    p.returncode = os.waitstatus_to_exitcode(status)
    err = p.stderr.read().decode(errors="replace")
    p.stderr.close()
    if p.returncode != 0:
        raise RuntimeError(f"{' '.join(argv)} ended with {p.returncode}: {err.strip()[-400:]}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def wakeups(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        total += int(line.split()[1])
        except FileNotFoundError:
            pass  # a thread that just ended
    return total


def measure_start(program, env):
    runs = [run_timed([program, "--mute", "--frames", "2"], env) for _ in range(5)]
    return {"start_ms": statistics.median(r[0] for r in runs) * 1000, "start_mib": max(r[2] for r in runs)}


def measure_window(program, env, x, seconds, play):
    data = tempfile.mkdtemp(prefix="zephra-bench-")
    env = dict(env, XDG_DATA_HOME=data, XDG_CONFIG_HOME=data)
    p = subprocess.Popen([program, "--mute"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    z = x.keycode("z")
    try:
        window = find_window(env, p)
        x.focus(window)
        if play:
            x.key(z, True)
        time.sleep(3)
        cpu0, wake0, t0 = cpu_seconds(p.pid), wakeups(p.pid), time.monotonic()
        time.sleep(seconds)
        cpu1, wake1, t1 = cpu_seconds(p.pid), wakeups(p.pid), time.monotonic()
        with open(f"/proc/{p.pid}/status") as f:
            hwm = next(int(line.split()[1]) for line in f if line.startswith("VmHWM:")) / 1024
    finally:
        if play:
            x.key(z, False)
        p.kill()
        p.wait()
        subprocess.run(["rm", "-rf", data])
    what = "play" if play else "title"
    return {f"{what}_cpu": 100 * (cpu1 - cpu0) / (t1 - t0), f"{what}_wakeups": (wake1 - wake0) / (t1 - t0),
            f"{what}_mib": hwm}


def memory_floor(frames=3000):
    """CPU seconds a frame of one memset and one memcpy of the picture."""
    a = ctypes.create_string_buffer(PICTURE_BYTES)
    b = ctypes.create_string_buffer(PICTURE_BYTES)
    best = None
    for _ in range(3):
        start = time.process_time()
        for i in range(frames):
            ctypes.memset(a, i & 0xFF, PICTURE_BYTES)
            ctypes.memmove(b, a, PICTURE_BYTES)
        took = (time.process_time() - start) / frames
        best = took if best is None else min(best, took)
    return best


def measure_pass(programs, replays):
    """CPU seconds a frame of each program over the replays, the programs
    taking turns on each replay so that a change of load falls on all."""
    cpu = [0.0] * len(programs)
    frames_run = 0
    for name, frames in replays:
        for i, program in enumerate(programs):
            _, whole, _ = run_timed([program, "--headless", "--replay", name])
            _, start, _ = run_timed([program, "--headless", "--replay", name, "--frames", "1"])
            cpu[i] += max(0.0, whole - start)
        frames_run += frames - 1
    return [c / frames_run for c in cpu]


def record_pass(tool, folder):
    out = subprocess.run([tool, "--record-pass", folder, "1"], capture_output=True, text=True, check=True).stdout
    replays = []
    for line in out.splitlines():
        if " frames, " in line:
            name, rest = line.split(": ", 1)
            replays.append((name, int(rest.split()[0])))
    if not replays:
        raise RuntimeError(f"{tool} made no replays:\n{out}")
    return replays


def show(results, names):
    width = max(12, *(len(n) for n in names))
    print(f"{'':34} {'goal':>10}  " + "  ".join(f"{n:>{width}}" for n in names))
    for key, (label, unit, goal) in GOALS.items():
        if not any(key in r for r in results):
            continue
        cells = []
        for r in results:
            v = r.get(key)
            cells.append(f"{'-':>{width}}" if v is None else f"{v:>{width}.{1 if v >= 10 else 2}f}")
        g = "" if goal is None else f"< {goal}" if "pass" not in key else f"<= {goal}"
        print(f"{label + ' (' + unit + ')':34} {g:>10}  " + "  ".join(cells))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("builds", nargs="+")
    parser.add_argument("--seconds", type=float, default=60, help="seconds each on the title and in play (60)")
    parser.add_argument("--only", default="start,title,play,pass")
    args = parser.parse_args()
    only = set(args.only.split(","))
    names = [b.split("=", 1)[0] if "=" in b else b for b in args.builds]
    args.builds = [b.split("=", 1)[1] if "=" in b else b for b in args.builds]
    programs = [os.path.join(b, "zephra") for b in args.builds]
    for p in programs:
        if not os.access(p, os.X_OK):
            parser.error(f"{p}: no program there")
    tools = [os.path.join(b, "bench", "zephra_stage_shots") for b in args.builds]
    tools = [t for t in tools if os.access(t, os.X_OK)]
    results = [{} for _ in programs]

    if only & {"start", "title", "play"}:
        server, number = start_xvfb("1280x1024", reset=False)
        try:
            env = dict(os.environ, DISPLAY=f":{number}", SDL_AUDIODRIVER="dummy")
            x = X(f":{number}")
            # Turn by turn, so that a change of load falls on every build alike.
            for i, p in enumerate(programs):
                if "start" in only:
                    results[i].update(measure_start(p, env))
            for what in ("title", "play"):
                if what in only:
                    for i, p in enumerate(programs):
                        print(f"{what}: {p} ({args.seconds:.0f} s)", file=sys.stderr)
                        results[i].update(measure_window(p, env, x, args.seconds, what == "play"))
        finally:
            stop_xvfb(server)

    if "pass" in only:
        if not tools:
            parser.error("no BUILD has bench/zephra_stage_shots (configure one with -DZEPHRA_BENCH=ON)")
        with tempfile.TemporaryDirectory(prefix="zephra-pass-") as folder:
            replays = record_pass(tools[-1], folder)
            floor = memory_floor()
            print(f"pass: {len(replays)} replays", file=sys.stderr)
            per_frame = measure_pass(programs, replays)
            # The floor again at the end: the ratio uses the lower of the two.
            floor = min(floor, memory_floor())
            for r, f in zip(results, per_frame):
                r.update({"pass_us": f * 1e6, "floor_us": floor * 1e6, "pass_ratio": f / floor})

    show(results, names)


if __name__ == "__main__":
    main()
