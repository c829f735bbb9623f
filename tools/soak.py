#!/usr/bin/env python3
"""Long runs of the game under AddressSanitizer and UndefinedBehaviorSanitizer.

    python3 tools/soak.py [--build DIR] [--short] [--seed N] [--ticks N] [--passes N]

DIR is a build configured with -DZEPHRA_SANITIZE=ON -DZEPHRA_BENCH=ON
(default: build-sanitize beside this folder). Two runs go side by side:

  random play  a long replay of random input (held states that change every
               few ticks, fire presses and repairs, odd lags and stalls) so
               that the ship dies and the game starts again many times; its
               trace must show those deaths and restarts (play -> reset ->
               title -> play) and sane pacing on every frame;
  whole passes the autopilot with an unbreakable ship plays whole passes of
               the stage (bench/stage_shots.cpp --passes); every wait of the
               stage must hold while its boss is there and let go once it has
               left, and the memory at the end of each pass must stay flat
               from the second pass on: the bytes allocated always, the
               resident size in a build without AddressSanitizer (its
               quarantine of freed blocks makes the resident size drift).

Either run fails on an exit status other than 0 or on any sanitizer report.
--short (for CI) takes under a minute on two cores; the default (eight
passes, 400,000 random ticks) about four minutes. DIR may also be a plain
build with -DZEPHRA_BENCH=ON: then only the memory and the game are judged.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import threading

TOOLS = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(TOOLS)

# Resident memory may grow by at most this much after the end of pass 2.
MEMORY_SLACK_KIB = 2048

SANITIZER_MARKS = ("Sanitizer", "runtime error:")

STATES = ("up", "down", "left", "right", "button1", "button2")


def sanitizer_env():
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = ":".join([
        "detect_leaks=1", "halt_on_error=1", "check_initialization_order=1", "strict_init_order=1",
        "detect_stack_use_after_return=1",
    ])
    env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1"
    env["LSAN_OPTIONS"] = f"suppressions={os.path.join(TOOLS, 'lsan.supp')}:print_suppressions=0"
    env["SDL_AUDIODRIVER"] = "dummy"
    return env


def sanitizer_report(text):
    return any(mark in text for mark in SANITIZER_MARKS)


class Rng:
    """SplitMix64: the soak's own generator, the same on every Python."""

    MASK = (1 << 64) - 1

    def __init__(self, seed):
        self.state = seed & self.MASK

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & self.MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & self.MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & self.MASK
        return z ^ (z >> 31)

    def below(self, n):
        return self.next() % n


def random_lag(rng):
    r = rng.below(1000)
    if r < 880:
        return 16
    if r < 940:
        return 1 + rng.below(15)     # ticks between frames
    if r < 985:
        return 17 + rng.below(40)    # a late tick: two or three steps
    if r < 998:
        return 100 + rng.below(300)  # a stall, cut to 100 ms
    return 10000                     # a long stall


def random_states(rng):
    held = [s for s in ("up", "down", "left", "right") if rng.below(4) == 0]
    if rng.below(2) == 0:
        held.append("button1")
    if rng.below(25) == 0:
        held.append("button2")
    return held


def random_replay(seed, ticks):
    """A replay of about `ticks` ticks; returns its text and its lag list."""
    rng = Rng(seed)
    lines = ["zephra-replay 1", f"seed {seed & 0xFFFFFFFF}"]
    lags = []
    while len(lags) < ticks:
        states = random_states(rng)
        for _ in range(1 + rng.below(6)):
            lag = random_lag(rng)
            lags.append(lag)
            lines.append(" ".join([str(lag)] + states))
    return "\n".join(lines) + "\n", lags


class Pacer:
    """The frame handler's 16 ms gate over the replay's ticks: the move count
    and the carried milliseconds of each game frame in turn."""

    def __init__(self, lags):
        self.lags = iter(lags)
        self.ftimer = 0

    def next_frame(self):
        for lag in self.lags:
            self.ftimer += lag
            if self.ftimer < 16:
                continue
            self.ftimer = min(self.ftimer, 100)
            move, self.ftimer = divmod(self.ftimer, 16)
            return move, self.ftimer
        return None


class Result:
    def __init__(self, name):
        self.name = name
        self.errors = []
        self.lines = []

    def fail(self, message):
        self.errors.append(message)

    def say(self, message):
        self.lines.append(message)


def check_stderr(result, stderr, status):
    if status != 0:
        result.fail(f"exit status {status}")
    if sanitizer_report(stderr):
        result.fail("sanitizer report:\n" + stderr[-20000:])
    elif stderr.strip():
        result.say("stderr: " + stderr.strip()[-2000:])


class TraceCount:
    """What a trace shows, one frame at a time: frames, games begun, ships
    lost and new games begun after a loss."""

    def __init__(self):
        self.frames = self.games = self.deaths = self.restarts = self.play_frames = self.max_score = 0
        self.cycle, self.prev = [], None

    def add(self, t):
        self.frames += 1
        state = t["state"]
        if state == 1:
            self.play_frames += 1
            self.max_score = max(self.max_score, t["score"])
        if state != self.prev:
            if state == 1 and self.prev == 0:
                self.games += 1
            # play -> reset -> title -> play: a game lost and the next one begun
            self.cycle = (self.cycle + [state])[-4:]
            if state == 3 and self.prev == 1:
                self.deaths += 1
            if self.cycle == [1, 3, 0, 1]:
                self.restarts += 1
            self.prev = state

    def summary(self):
        return (f"{self.frames} frames ({self.play_frames} in play), {self.games} games, "
                f"{self.deaths} ships lost, {self.restarts} restarts after a loss, best score {self.max_score}")


def random_play(build, seed, ticks, min_restarts, work):
    result = Result("random play")
    text, lags = random_replay(seed, ticks)
    path = os.path.join(work, "random.replay")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    pacer = Pacer(lags)
    with open(os.path.join(work, "random.stderr"), "w+", encoding="utf-8", errors="replace") as err:
        game = subprocess.Popen([os.path.join(build, "zephra"), "--headless", "--replay", path, "--trace", "-"],
                                stdout=subprocess.PIPE, stderr=err, env=sanitizer_env(), text=True)
        count, bad = TraceCount(), 0
        for line in game.stdout:
            try:
                t = json.loads(line)
            except ValueError:
                result.fail(f"frame {count.frames + 1}: not a trace line: {line[:200]!r}")
                break
            state = t["state"]
            due = pacer.next_frame()
            if due and state == 1 and count.prev == 0:
                pacer.ftimer = 0  # the title frame that starts a game starts its pacing afresh
            count.add(t)
            frames = count.frames
            got = (t["frame"], state in (0, 1, 3), t["move"], t["ftimer"])
            if due is None or got != (frames, True) + due:
                bad += 1
                if bad <= 5:
                    result.fail(f"frame {frames}: frame {t['frame']}, state {state}, move {t['move']}, "
                                f"ftimer {t['ftimer']}; the ticks give move and ftimer {due}")
        status = game.wait()
        err.seek(0)
        check_stderr(result, err.read(), status)
    if count.frames and pacer.next_frame() is not None:
        result.fail(f"the trace ends after {count.frames} frames, but the replay's ticks give more")
    if bad > 5:
        result.fail(f"{bad} frames in all paced unlike their ticks")
    if count.restarts < min_restarts:
        result.fail(f"only {count.restarts} deaths followed by a new game (wanted {min_restarts} or more)")
    result.say(f"{len(lags)} ticks, {count.summary()}")
    return result


PASS_LINE = re.compile(r"pass (\d+): frames (\d+), rss_kib (-?\d+), heap_kib (-?\d+), waits (\d+), held (\d+), "
                       r"wait_faults (\d+), score (-?\d+), sprites (\d+)")
PASS_KEYS = ("pass", "frames", "rss", "heap", "waits", "held", "faults", "score", "sprites")


def sanitized(build):
    try:
        with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8", errors="replace") as f:
            return re.search(r"^ZEPHRA_SANITIZE:BOOL=(ON|TRUE|1|YES)$", f.read(), re.M | re.I) is not None
    except OSError:
        return False


def stage_waits(build, seed):
    p = subprocess.run([os.path.join(build, "zephra"), "--print-stage", "--seed", str(seed)],
                       capture_output=True, text=True, env=sanitizer_env())
    if p.returncode != 0 or sanitizer_report(p.stderr):
        raise RuntimeError(f"zephra --print-stage: status {p.returncode}: {p.stderr[-2000:]}")
    return sum(1 for line in p.stdout.splitlines() if line.startswith("wait,"))


def whole_passes(build, seed, passes, work):
    result = Result("whole passes")
    waits_per_pass = stage_waits(build, seed)
    rows, total = [], None
    with open(os.path.join(work, "passes.stderr"), "w+", encoding="utf-8", errors="replace") as err:
        tool = subprocess.Popen([os.path.join(build, "bench", "zephra_stage_shots"), "--passes", str(passes),
                                 str(seed)], stdout=subprocess.PIPE, stderr=err, env=sanitizer_env(), text=True,
                                errors="replace")
        for line in tool.stdout:
            m = PASS_LINE.match(line)
            if m:
                rows.append(dict(zip(PASS_KEYS, map(int, m.groups()))))
                print(f"   (whole passes: {line.strip()})", flush=True)
            elif any(what in line for what in ("wait fault", "ship was lost", "new game", "did not end")):
                result.fail(line.strip())
            elif line.startswith("frames "):
                total = line.split()[1]
        status = tool.wait()
        err.seek(0)
        check_stderr(result, err.read(), status)
    if len(rows) != passes:
        result.fail(f"{len(rows)} whole passes of {passes}")
    for r in rows:
        result.say(f"pass {r['pass']}: {r['frames']} frames, {r['rss'] / 1024:.1f} MiB resident, "
                   f"{r['heap'] / 1024:.1f} MiB allocated, {r['waits']} waits, {r['held']} frames held for a boss, "
                   f"score {r['score']}, {r['sprites']} sprites")
        if r["waits"] != waits_per_pass:
            result.fail(f"pass {r['pass']}: {r['waits']} waits, the stage has {waits_per_pass}")
        if r["held"] == 0:
            result.fail(f"pass {r['pass']}: no wait ever held while its boss was there")
        if r["faults"]:
            result.fail(f"pass {r['pass']}: {r['faults']} wait faults")
    if len(rows) >= 3:
        # The bytes the game holds allocated are judged in every build. The
        # resident size is judged only without AddressSanitizer, whose
        # quarantine of freed blocks grows it as the mix of block sizes shifts.
        judged = [("heap", "allocated memory", True), ("rss", "resident memory", not sanitized(build))]
        for key, what, judge in judged:
            base = rows[1][key]
            growth = max(r[key] for r in rows[2:]) - base
            result.say(f"{what} after pass 2: {base} KiB; largest growth since: {growth} KiB"
                       + ("" if judge else " (not judged under AddressSanitizer)"))
            if judge and growth > MEMORY_SLACK_KIB:
                result.fail(f"{what} grew by {growth} KiB after pass 2 (allowed {MEMORY_SLACK_KIB})")
    elif passes >= 3:
        result.fail("too few passes to judge the memory")
    if total:
        result.say(f"{total} frames in all")
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build-sanitize"))
    parser.add_argument("--short", action="store_true", help="the CI run: under a minute")
    parser.add_argument("--seed", type=int, default=20240611)
    parser.add_argument("--ticks", type=int, help="ticks of the random game")
    parser.add_argument("--passes", type=int, help="whole passes of the stage (3 or more to judge the memory)")
    args = parser.parse_args()
    ticks = args.ticks or (30000 if args.short else 400000)
    passes = args.passes or (3 if args.short else 8)
    min_restarts = 3 if args.short else 20
    if args.ticks:
        min_restarts = max(1, ticks // 10000)
    build = os.path.abspath(args.build)
    for exe in ("zephra", os.path.join("bench", "zephra_stage_shots")):
        if not os.access(os.path.join(build, exe), os.X_OK):
            sys.exit(f"soak: {os.path.join(build, exe)} missing: configure with "
                     "-DZEPHRA_SANITIZE=ON -DZEPHRA_BENCH=ON and build it")

    results = {}
    with tempfile.TemporaryDirectory(prefix="zephra-soak-") as work:
        def run(name, fn, *a):
            try:
                results[name] = fn(*a)
            except Exception as e:  # a failure to run is a failed soak
                r = Result(name)
                r.fail(f"{type(e).__name__}: {e}")
                results[name] = r
        threads = [threading.Thread(target=run, args=("random play", random_play, build, args.seed, ticks,
                                                      min_restarts, work)),
                   threading.Thread(target=run, args=("whole passes", whole_passes, build, args.seed, passes, work))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()

    failed = False
    for name in ("random play", "whole passes"):
        r = results[name]
        print(f"== {name}: {'FAILED' if r.errors else 'ok'}")
        for line in r.lines:
            print("   " + line)
        for line in r.errors:
            print("   FAIL: " + line)
        failed |= bool(r.errors)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
