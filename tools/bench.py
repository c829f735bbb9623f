#!/usr/bin/env python3
"""How light the game is: each figure a player on an old laptop feels,
printed beside its goal, for one or more builds side by side in one run (so
that a before and an after are measured under the same load). A benchmark,
never a test.

    python3 tools/bench.py [--seconds N] [--only WHAT,...] [--web DIST] [NAME=]BUILD[,DIST] ...

BUILD is a build folder holding zephra (NAME heads its column) (a Release build with
-DZEPHRA_BENCH=ON, whose bench/zephra_stage_shots also makes the whole pass's
replays; the last BUILD given that has one makes them for all); DIST, the
browser build of the same sources for the page's figures (tools/web.sh
writes it in dist/web, the default for a BUILD without one: --web). WHAT
is any of start, title, play, pass, page.

  start  a window under Xvfb (a virtual X server of its own, no graphics
         card): `zephra --mute --frames 2`, from the start of the process to
         its end, median of 5, and its peak resident memory;
  title  a minute (--seconds) on the title in that window, after 3 s of
         start, its table of best scores full (see play), as a player
         who has played sees it: CPU time of the process (user and
         system, which a loaded machine does not inflate much) as a share
         of one core, its wake-ups a second (voluntary context switches
         of all its threads: the goal is two a frame, the clock's and the
         X server's answer to the picture handed over) and the peak
         resident memory of the whole run;
  play   the same in play: Z held through the X server's test extension
         (fire; a lost ship starts the next game), over a table of best
         scores that no such game beats, so that none stops to ask a name;
  pass   CPU time of `zephra --headless --replay` over a whole pass of the
         stage (the autopilot's replays of each section, about 30,000
         frames; each process's start, timed with --frames 1, is left out),
         per frame, against the memory floor measured in the same run: one
         memset and one memcpy of the 650x490 picture's bytes;
  page   the page in headless Chromium (software drawing, as on a phone
         without a spare GPU; device pixels the size of CSS pixels), served
         on 127.0.0.1: at 390x844, 1280x720 and 1920x1080, with its smooth
         scaling and with "Whole pixels" (and, beside them, the browser's
         own smooth scaling of the picture's pixels to the smooth one's
         size, blurred, as the cheapest there is), the pictures the game
         hands to the canvas a second in play (Z held), over 5 s after 2 s of play,
         and the CPU of all the browser's processes meanwhile. The page
         shows at most one picture an animation frame, which headless
         Chromium gives 60 times a second: the goal is every one (the
         game's 62.5 steps a second then show as on a 60 Hz screen).
         Needs chromium and Debian's python3-websocket (run it with
         /usr/bin/python3 where another python3 comes first).
"""
import argparse
import ctypes
import functools
import http.server
import os
import statistics
import subprocess
import sys
import tempfile
import threading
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
# Best scores that a game of Z held never reaches.
UNBEATEN_SCORES = "zephra-scores 2\n" + "".join(
    f"{10_000_000 * n} 30000 2027-01-01T12:00:00Z bench{n}.replay\n" for n in range(10, 0, -1))
PAGE_SIZES = [(390, 844), (1280, 720), (1920, 1080)]
# The page's two scalings, and for comparison the browser's own smooth
# scaling of the picture's pixels to the smooth one's size (blurred: the
# cheapest the page could do, not what it does).
PAGE_MODES = {"smooth": "smooth", "whole": "whole pixels", "css": "CSS smooth (blurred)"}
for w, h in PAGE_SIZES:
    for mode, label in PAGE_MODES.items():
        GOALS[f"page_{w}x{h}_{mode}"] = (f"page {w}x{h}, {label}", "frames/s", None if mode == "css" else 60)
        GOALS[f"page_{w}x{h}_{mode}_cpu"] = (f"  the browser's CPU", "% of a core", None)

# Counts, in the page, the pictures the game hands to the canvas (SDL puts
# each with putImageData) and the browser's animation frames.
PAGE_PROBE = """
(() => {
  const probe = window.__bench = {puts: 0, frames: 0};
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    probe.puts++;
    return put.apply(this, args);
  };
  const tick = () => { probe.frames++; requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
})();
"""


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


def measure_start(programs, env, results):
    """Five starts of each program, the programs taking turns."""
    runs = [[] for _ in programs]
    for _ in range(5):
        for i, program in enumerate(programs):
            runs[i].append(run_timed([program, "--mute", "--frames", "2"], env))
    for r, mine in zip(results, runs):
        r.update({"start_ms": statistics.median(t[0] for t in mine) * 1000, "start_mib": max(t[2] for t in mine)})


def measure_window(program, env, x, seconds, play):
    data = tempfile.mkdtemp(prefix="zephra-bench-")
    env = dict(env, XDG_DATA_HOME=data, XDG_CONFIG_HOME=data)
    os.makedirs(os.path.join(data, "zephra"))
    with open(os.path.join(data, "zephra", "scores.txt"), "w") as f:
        f.write(UNBEATEN_SCORES)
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


def session_cpu_seconds(sid):
    """CPU seconds of every process in a session (the browser's tree)."""
    total = 0.0
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except (FileNotFoundError, ProcessLookupError):
            continue
        if int(fields[3]) == sid:
            total += (int(fields[11]) + int(fields[12])) / TICK
    return total


def measure_page(dist, seconds=5):
    """Pictures a second that the page hands to its canvas in play, at each
    size and scaling."""
    from web import Browser, QuietHandler  # Debian's python3-websocket, only here
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=dist))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/?--seed=5&--mute"
    work = tempfile.mkdtemp(prefix="zephra-bench-page-")
    browser = Browser(work)
    z = dict(key="z", code="KeyZ", windowsVirtualKeyCode=90, nativeVirtualKeyCode=90)
    out = {}

    def wait_for(expression, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if browser.evaluate(expression):
                return
            time.sleep(0.02)
        raise RuntimeError(f"the page never came to {expression}")

    try:
        browser.call("Runtime.enable")
        browser.call("Page.enable")
        browser.call("Emulation.setFocusEmulationEnabled", enabled=True)
        browser.call("Page.addScriptToEvaluateOnNewDocument", source=PAGE_PROBE)
        for w, h in PAGE_SIZES:
            browser.call("Emulation.setDeviceMetricsOverride", width=w, height=h, deviceScaleFactor=1, mobile=False)
            filled = None
            for mode in PAGE_MODES:
                browser.call("Page.navigate", url=url)
                wait_for("window.__bench && window.__bench.puts > 0 && !!document.getElementById('whole')")
                pressed = browser.evaluate("document.getElementById('whole').getAttribute('aria-pressed')") == "true"
                if pressed != (mode != "smooth"):
                    browser.evaluate("document.getElementById('whole').click()")
                if mode == "smooth":
                    filled = browser.evaluate("(() => { const r = document.getElementById('screen')"
                                              ".getBoundingClientRect(); return [r.width, r.height]; })()")
                elif mode == "css":
                    # The picture's own pixels stretched by the browser to the smooth one's size.
                    browser.evaluate(f"""(() => {{ const s = document.getElementById('screen').style;
                        s.width = '{filled[0]}px'; s.height = '{filled[1]}px';
                        document.getElementById('canvas').style.imageRendering = 'auto'; }})()""")
                browser.call("Input.dispatchKeyEvent", type="keyDown", text="z", **z)
                time.sleep(2)
                before = browser.evaluate("[window.__bench.puts, window.__bench.frames, performance.now()]")
                cpu0 = session_cpu_seconds(browser.proc.pid)
                time.sleep(seconds)
                cpu1 = session_cpu_seconds(browser.proc.pid)
                after = browser.evaluate("[window.__bench.puts, window.__bench.frames, performance.now()]")
                browser.call("Input.dispatchKeyEvent", type="keyUp", **z)
                took = (after[2] - before[2]) / 1000
                out[f"page_{w}x{h}_{mode}"] = (after[0] - before[0]) / took
                out[f"page_{w}x{h}_{mode}_cpu"] = 100 * (cpu1 - cpu0) / took
                print(f"page {w}x{h} {mode}: {out[f'page_{w}x{h}_{mode}']:.1f} pictures/s, "
                      f"{(after[1] - before[1]) / took:.1f} animation frames/s", file=sys.stderr)
            # Whole pixels stays chosen in the page's storage for the next load.
            browser.evaluate("localStorage.removeItem('zephra.whole')")
    finally:
        browser.close()
        server.shutdown()
    return out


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
    print(f"{'':44} {'goal':>10}  " + "  ".join(f"{n:>{width}}" for n in names))
    for key, (label, unit, goal) in GOALS.items():
        if not any(key in r for r in results):
            continue
        cells = []
        for r in results:
            v = r.get(key)
            cells.append(f"{'-':>{width}}" if v is None else f"{v:>{width}.{1 if v >= 10 else 2}f}")
        g = "" if goal is None else f">= {goal}" if key.startswith("page") else f"<= {goal}" if "pass" in key else f"< {goal}"
        print(f"{label + ' (' + unit + ')':44} {g:>10}  " + "  ".join(cells))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("builds", nargs="+")
    parser.add_argument("--seconds", type=float, default=60, help="seconds each on the title and in play (60)")
    parser.add_argument("--only", default="start,title,play,pass,page")
    parser.add_argument("--web", default="dist/web", help="the page's build for a BUILD given without one (dist/web)")
    args = parser.parse_args()
    only = set(args.only.split(","))
    names = [b.split("=", 1)[0] if "=" in b else b for b in args.builds]
    args.builds = [b.split("=", 1)[1] if "=" in b else b for b in args.builds]
    dists = [b.split(",", 1)[1] if "," in b else args.web for b in args.builds]
    args.builds = [b.split(",", 1)[0] for b in args.builds]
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
            if "start" in only:
                measure_start(programs, env, results)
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

    if "page" in only:
        for r, dist in zip(results, dists):
            if not os.path.exists(os.path.join(dist, "index.html")):
                parser.error(f"{dist}: no page there (bash tools/web.sh builds it)")
            print(f"page: {dist}", file=sys.stderr)
            r.update(measure_page(dist))

    show(results, names)


if __name__ == "__main__":
    main()
