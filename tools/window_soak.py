#!/usr/bin/env python3
"""A soak of the game in its real window, played from outside as a player would.

    python3 tools/window_soak.py [--build DIR] [--frames N] [--seed N] [--speed N] [--jobs N] [--short]

DIR is a build configured with -DZEPHRA_TEST_HOOKS=ON, normally with
-DZEPHRA_SANITIZE=ON as well (default: build-sanitize beside this folder).
The game runs under Xvfb with twm as its window manager and SDL's disk audio
driver writing to a temporary file, so that SDL_mixer mixes every voice. From
a seed, the soak then:

  - presses and holds keys through xdotool (arrows, Z, X, Space, Enter), taps
    P and Pause, F11 and Alt+Enter, and F10 three times over (the picture
    turned each way and back upright);
  - opens the options screen with O on the title (at the start of each run,
    before the memory is first read, and again now and then), moves through
    a few rows and puts it away with O: the title must stand still while
    it is up and go on after, nothing changed;
  - takes the focus away to another X client and gives it back, minimises the
    window through the window manager and restores it: a game under way must
    pause by itself, stay paused when the focus comes back, and go on with P;
  - plugs a virtual game controller in and pulls it out, presses and releases
    its buttons (through the program's test hook: SDL's virtual joystick lives
    inside the process);
  - makes the sound's output file unwritable once in each run of the program
    (its size limit is lowered from outside): the game must go on silent and
    say so in one line;
  - ends each run of the program with one of the hard ways out: the window
    closed by the window manager while paused, Escape while paused, or plain
    Escape; then starts it again, until N game frames have been played.

Each run of the program also meets a toggle to fullscreen while minimised and
a controller pulled out while its button is held. A part that could not be
played as planned (a pause that did not stop the frames, a fullscreen toggle
that left the window as it was) is played another way so that the soak goes
on, and is named at the end as a failure: a check that was not made is not
a pass.

The game's trace is read as it goes to count frames, games, ships lost and new
games; the memory is read through the hook at fixed frames of each run, in
the plain windowed state: the bytes allocated must stay flat after the first
point, the resident size too in a build without AddressSanitizer.

Time: the game paces 60 frames a second by the wall clock. The hook
ZEPHRA_TEST_SPEED (--speed) runs that clock N times faster, so that the
frames come as fast as the machine can draw them; every frame still goes
through the window, the event pump, the texture upload and the mixer. The
mixer itself is paced by the sound device in real time, so it mixes fewer
samples per game frame than in a real game. On a busy machine, --jobs runs
several instances side by side, each with its own X server, twm and seed.

The soak fails on an exit status other than 0, any sanitizer report, a stall,
a line on stderr other than the expected ones, or memory growth.
"""

import argparse
import json
import os
import re
import resource
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

TOOLS = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(TOOLS)
sys.path.insert(0, TOOLS)

from soak import MEMORY_SLACK_KIB, Rng, TraceCount, sanitized, sanitizer_env, sanitizer_report  # noqa: E402
import window_soak_views as views  # noqa: E402

X_TIMEOUT = 30      # seconds for one X tool: a guard against hangs
STALL_SECONDS = 60  # no frame for this long while the game should run is a stall
NAME_SECONDS = 3  # the title standing still this long is asking a name

# What SDL's disk audio driver says about itself, and the game's line when
# the sound's output fails.
SDL_DISK_LINES = ("CRITICAL: You are using the SDL disk i/o audio driver!", "CRITICAL:  Writing to file")
SOUND_LOST_LINE = "zephra: sound device lost"
# The size limit that fails the sound's output fails the kept game's file as
# well, once it grows past it: the game says so once and plays on.
KEEPING_LOST_LINE = re.compile(r"^zephra: .*\.replay: cannot be written \(File too large\); "
                               r"(the game goes on, but its replay (stops here|is not kept)|its replay may end early)$")

HOLD_KEYS = ("Left", "Right", "Up", "Down", "z", "x", "space", "Return")

TWMRC = """RandomPlacement
NoGrabServer
"F4" = m : window|title|frame|icon : f.delete
"""


class SoakFailure(Exception):
    pass


class Stopped(Exception):
    """Another instance failed: this one stops where it is."""


class Tally:
    """What happened, over every run of the program."""

    KEYS = ("runs", "key changes", "pauses", "toggles", "turns", "focus changes", "paused by losing the focus",
            "minimises", "plug events",
            "button presses", "closed by the window manager while paused", "Escape while paused",
            "fullscreen toggled while minimised", "a toggle while minimised left the window as it was", "controller pulled out with its button held",
            "sound output made unwritable (game went silent)", "viewer keys", "names given at a best score",
            "options screens opened")

    def __init__(self):
        self.counts = {k: 0 for k in self.KEYS}
        self.skipped = []
        self.memory = []  # (run, frame, resident KiB, allocated KiB)
        self.trace = TraceCount()
        self.audible = [0, 0]  # memory points with sound in the output file, of those checked
        self.lock = threading.Lock()  # the instances run side by side

    def add(self, key, n=1):
        with self.lock:
            self.counts[key] += n

    def add_trace(self, count):
        with self.lock:
            t = self.trace
            for key in ("frames", "games", "deaths", "restarts", "play_frames"):
                setattr(t, key, getattr(t, key) + getattr(count, key))
            t.max_score = max(t.max_score, count.max_score)

    def heard(self, audible):
        with self.lock:
            self.audible[0] += audible
            self.audible[1] += 1

    def skip(self, line):
        with self.lock:
            if line in self.skipped:
                return
            self.skipped.append(line)
        print("   not checked: " + line, flush=True)


class XSession:
    """Xvfb with twm, and another X client to take the focus."""

    def __init__(self, work):
        self.work = work
        self.procs = []
        read_end, write_end = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                                   "-nolisten", "tcp"], pass_fds=(write_end,),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(server)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as pipe:
            ready, _, _ = select.select([pipe], [], [], X_TIMEOUT)
            number = pipe.readline().decode().strip() if ready else ""
        if not number.isdigit():
            self.stop()
            raise SoakFailure("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=f":{number}")
        rc = os.path.join(work, "twmrc")
        with open(rc, "w", encoding="utf-8") as f:
            f.write(TWMRC)
        self.procs.append(self.spawn(["twm", "-f", rc]))
        # The other window; once twm has given it a state, twm manages windows.
        self.procs.append(self.spawn(["xev", "-name", "other window", "-geometry", "200x150+1060+10"]))
        self.other = self.wait_window("^other window$")
        for _ in range(X_TIMEOUT * 10):
            if "Normal" in self.tool("xprop", "-id", self.other, "WM_STATE", check=False):
                break
            time.sleep(0.1)
        else:
            self.stop()
            raise SoakFailure("twm never managed a window: is it installed, with the X core fonts?")

    def spawn(self, args):
        return subprocess.Popen(args, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def tool(self, *args, check=True):
        p = subprocess.run(args, env=self.env, capture_output=True, timeout=X_TIMEOUT, text=True)
        if check and p.returncode != 0:
            raise SoakFailure(f"{' '.join(args)}: status {p.returncode}: {p.stderr.strip()}")
        return p.stdout

    def wait_window(self, name, pid=None, alive=lambda: None):
        args = ["xdotool", "search", "--all"] + (["--pid", str(pid)] if pid else []) + ["--name", name]
        for _ in range(X_TIMEOUT * 10):
            alive()
            found = self.tool(*args, check=False).split()
            if found:
                return found[-1]
            time.sleep(0.1)
        raise SoakFailure(f"no window named {name}")

    def stop(self):
        for p in reversed(self.procs):
            p.terminate()
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


class Game:
    """One run of the program, its trace read as it goes."""

    def __init__(self, build, session, work, run, speed, tally, args=("--trace", "-")):
        self.session, self.tally, self.run = session, tally, run
        self.hooks = os.path.join(work, f"hooks-{run}")
        os.mkdir(self.hooks)
        os.mkfifo(os.path.join(self.hooks, "commands"))
        self.replies_path = os.path.join(self.hooks, "replies")
        open(self.replies_path, "w").close()
        self.replies_read = 0
        self.audio = os.path.join(work, f"sound-{run}.raw")
        env = dict(sanitizer_env(), **{k: session.env[k] for k in ("DISPLAY",)})
        env.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=self.audio, ZEPHRA_TEST_HOOKS=self.hooks,
                   ZEPHRA_TEST_SPEED=str(speed),
                   # the games it plays are kept beside its other files, not the user's
                   XDG_DATA_HOME=os.path.join(work, f"data-{run}"))
        self.stderr_path = os.path.join(work, f"stderr-{run}.txt")
        self.err = open(self.stderr_path, "w+", encoding="utf-8", errors="replace")

        def ignore_file_size_signal():
            # Writing past the size limit is then an error that the program sees.
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        self.proc = subprocess.Popen([os.path.join(build, "zephra"), *args], stdout=subprocess.PIPE,
                                     stderr=self.err, env=env, text=True, preexec_fn=ignore_file_size_signal)
        # Read and write, as the game opens it: opening never waits for the other end.
        self.commands = os.fdopen(os.open(os.path.join(self.hooks, "commands"), os.O_RDWR), "w", encoding="utf-8")
        self.count = TraceCount()
        self.frames = 0       # frames of this run
        self.state = None     # the game state of the last frame read
        self.last_frame_at = time.monotonic()
        self.trace_error = None
        self.reader = threading.Thread(target=self.read_trace, daemon=True)
        self.reader.start()
        self.window = None
        self.x_log = []  # the last X tools run, for the report of a fault
        self.minimised = self.fullscreen = self.paused = False
        self.size_limited = False  # its files may not grow past a size
        self.pad = False
        self.held_keys = set()
        self.held_button = None

    def read_trace(self):
        for line in self.proc.stdout:
            try:
                t = json.loads(line)
            except ValueError:
                self.trace_error = f"not a trace line: {line[:200]!r}"
                break
            self.count.add(t)
            self.frames += 1
            self.state = t["state"]
            self.last_frame_at = time.monotonic()

    # ------------------------------------------------------------- waiting

    def alive(self):
        if self.proc.poll() is not None:
            raise SoakFailure(f"run {self.run}: the game ended by itself with status {self.proc.returncode} "
                              f"at frame {self.frames}, after {self.x_log[-6:]}" + self.stderr_tail())
        if self.trace_error:
            raise SoakFailure(f"run {self.run}: {self.trace_error}")

    def stderr_tail(self):
        self.err.flush()
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return "\n" + f.read()[-20000:]

    def wait_frames(self, n, limit=None):
        """Waits until this run has played n frames (its trace shows them).
        A game that entered the best scores asks its player's name over the
        title, which stands still meanwhile: the name is given (Return keeps
        the one typed so far) as a player would, and the title goes on."""
        named_at = self.last_frame_at
        while self.frames < n:
            self.alive()
            now = time.monotonic()
            # Again while the title stands: the window may not have had the
            # focus, or the name may not yet have been asked.
            if now - named_at > NAME_SECONDS and self.give_name(NAME_SECONDS):
                named_at = now
            if now - self.last_frame_at > (limit or STALL_SECONDS):
                raise SoakFailure(f"run {self.run}: no frame for {limit or STALL_SECONDS} s at frame "
                                  f"{self.frames} (minimised {self.minimised}, paused {self.paused})")
            time.sleep(0.02)

    def give_name(self, still_seconds):
        """Return, in the window, when the title has stood still this long:
        the name asked at a best score, given. True when it was."""
        if self.state != 0 or self.minimised or time.monotonic() - self.last_frame_at < still_seconds:
            return False
        self.focus()
        self.tap("Return")
        self.tally.add("names given at a best score")
        return True

    def play_on(self, frames):
        self.wait_frames(self.frames + frames)

    def frames_stopped(self, seconds=0.4):
        """True when no frame came in two spans of `seconds` (after a short
        settling): a busy machine may hold frames back for one."""
        time.sleep(0.15)
        before = self.frames
        for _ in range(2):
            time.sleep(seconds)
            self.alive()
            if self.frames != before:
                return False
        return True

    # ---------------------------------------------------------------- hook

    def command(self, text):
        self.commands.write(text + "\n")
        self.commands.flush()

    def ask(self, text, tag):
        """Sends a command and a ping; returns the replies up to the pong."""
        self.command(text)
        self.command(f"ping {tag}")
        pong = f"pong {tag}\n".encode()
        deadline = time.monotonic() + STALL_SECONDS
        while time.monotonic() < deadline:
            self.alive()
            with open(self.replies_path, "rb") as f:
                f.seek(self.replies_read)
                got = f.read()
            if pong in got:
                end = got.index(pong)
                self.replies_read += end + len(pong)
                lines = got[:end].decode().splitlines()
                errors = [line for line in lines if line.startswith("error")]
                if errors:
                    raise SoakFailure(f"run {self.run}: hook: {errors[0]}")
                return lines
            time.sleep(0.02)
        raise SoakFailure(f"run {self.run}: the test hook did not answer {text!r}")

    # ----------------------------------------------------------- the window

    def open_window(self):
        self.wait_frames(1)
        self.window = self.session.wait_window("^Zephra$", pid=self.proc.pid, alive=self.alive)
        self.wait_state("Normal")  # managed by twm
        self.focus()

    def wait_state(self, state):
        """Waits until the window manager gives the window this WM_STATE."""
        for _ in range(X_TIMEOUT * 10):
            if state in self.x("xprop", "-id", self.window, "WM_STATE", check=False):
                return
            self.alive()
            time.sleep(0.1)
        raise SoakFailure(f"run {self.run}: the window manager never gave the window the state {state}")

    def x(self, *args, check=True):
        self.x_log.append((self.frames, " ".join(args[1:])))
        del self.x_log[:-20]
        try:
            return self.session.tool(*args, check=check)
        except SoakFailure as e:
            time.sleep(0.5)
            self.alive()  # a window gone with its game says so first
            raise SoakFailure(f"run {self.run}, frame {self.frames}: {e}\n   after {self.x_log[-8:-1]}") from None

    def focus(self):
        self.x("xdotool", "windowfocus", "--sync", self.window)
        self.x("xdotool", "mousemove", "--window", self.window, "20", "20")

    def size(self):
        """The window's size, found again first if a toggle has just made
        the window anew (it can go between any two questions to the server)."""
        for _ in range(X_TIMEOUT * 10):
            out = self.x("xdotool", "getwindowgeometry", self.window, check=False)
            for line in out.splitlines():
                if "Geometry:" in line:
                    w, h = line.split(":")[1].strip().split("x")
                    return int(w), int(h)
            if self.exists():
                raise SoakFailure(f"no geometry for the window: {out!r}")
            self.refind()
        raise SoakFailure(f"run {self.run}: the window keeps going before its size can be read")

    def set_keys(self, keys):
        up = sorted(self.held_keys - keys)
        down = sorted(keys - self.held_keys)
        if up:
            self.x("xdotool", "keyup", *up)
        if down:
            self.x("xdotool", "keydown", *down)
        self.held_keys = set(keys)

    def release_keys(self):
        self.set_keys(set())

    def tap(self, key, window=False, check=True):
        args = ["xdotool", "key"] + (["--window", self.window] if window else []) + [key]
        self.x(*args, check=check)

    def exists(self):
        return subprocess.run(["xprop", "-id", self.window, "WM_STATE"], env=self.session.env, capture_output=True,
                              timeout=X_TIMEOUT).returncode == 0

    def refind(self):
        """Finds the window again: without a window manager that makes
        windows fullscreen, the game makes its window anew for each toggle."""
        self.window = self.session.wait_window("^Zephra$", pid=self.proc.pid, alive=self.alive)
        # A window that fills the screen by itself may bypass the manager:
        # it is shown, but gets no WM_STATE.
        for _ in range(X_TIMEOUT * 10):
            if "IsViewable" in self.x("xwininfo", "-id", self.window, check=False):
                return
            self.alive()
            time.sleep(0.1)
        raise SoakFailure(f"run {self.run}: the window made anew is never shown")


class Soak:
    def __init__(self, args, seed, tally, session, work, stop):
        self.args, self.tally, self.session, self.work, self.stop = args, tally, session, work, stop
        self.rng = Rng(seed)
        self.has_pause = None    # unknown until tried
        self.has_toggle = None
        self.pause_tries = self.toggle_tries = 0
        self.pause_keys = ["p", "Pause"]
        self.toggle_keys = ["F11", "alt+Return"]

    def chance(self, percent):
        return self.rng.below(100) < percent

    # -------------------------------------------------------- the features

    def try_pause(self, game):
        """Pauses a game in play; False when this build has no pause."""
        if self.has_pause is False or game.state != 1 or game.minimised:
            return False
        game.focus()
        key = self.pause_keys[self.rng.below(2)]
        game.tap(key)
        if game.frames_stopped():
            game.paused = True
            self.has_pause = True
            self.tally.add("pauses")
            return True
        if self.has_pause is None:
            self.pause_tries += 1
            if self.pause_tries >= 3:
                self.has_pause = False
                self.tally.skip("pause: P and Pause do not stop the frames in this build; "
                                "every part that needs a pause is done unpaused")
        return False

    def resume(self, game):
        if not game.paused:
            return
        game.focus()
        game.tap(self.pause_keys[self.rng.below(2)])
        game.paused = False
        game.play_on(5)

    def toggle(self, game):
        """Toggles fullscreen; True when the window changed."""
        if self.has_toggle is False:
            return False
        before = game.size()
        # The window may go with the key still down: its release may fail.
        game.tap(self.toggle_keys[self.rng.below(2)], check=False)
        for _ in range(40):
            time.sleep(0.05)
            if not game.exists():
                game.refind()
            if game.size() != before:
                game.fullscreen = not game.fullscreen
                self.has_toggle = True
                self.tally.add("toggles")
                return True
        if self.has_toggle is None:
            self.toggle_tries += 1
            if self.toggle_tries >= 3:
                self.has_toggle = False
                self.tally.skip("fullscreen: F11 and Alt+Enter do not change the window in this build; "
                                "no toggles, and none while minimised")
        return False

    def turn(self, game):
        """F10 three times: the picture turned 90 degrees, 270, upright; a
        window takes the turned shape and back, one that fills the screen
        stays as it is. The game goes on throughout."""
        if game.minimised:
            return
        game.focus()
        before = game.size()
        turned = before if game.fullscreen else (before[1], before[0])
        for size in (turned, turned, before):
            playing = game.state == 1
            game.tap("F10")
            for _ in range(40):
                if game.size() == size:
                    break
                time.sleep(0.05)
            else:
                raise SoakFailure(f"run {game.run}: F10 left the window {game.size()}, not {size}")
            self.tally.add("turns")
            # The window moved to stay on the screen may have left the
            # pointer, and twm's focus with it: a game under way paused.
            game.focus()
            if playing and game.state == 1 and game.frames_stopped():
                self.go_on_after_focus_pause(game)
            game.play_on(5)

    # ------------------------------------------------------------- actions

    def keys(self, game):
        held = {k for k in HOLD_KEYS[:4] if self.chance(25)}
        if self.chance(60):
            held.add("z" if self.chance(70) else "space")
        if self.chance(4):
            held.add("x" if self.chance(50) else "Return")
        game.set_keys(held)
        self.tally.add("key changes")

    def options(self, game, once=False):
        """O on the title: the options screen up, the title standing still
        under it; a few rows moved through (no value changed), and O again:
        the screen gone and the title going on. Only on a title that is
        going (one that stands still asks a name, which O would write in).
        At the start of a run the title must be there: once is a check."""
        def no_title():
            if once:
                self.tally.skip("the options screen at the start of a run: no title to open it on")

        if game.minimised or game.paused or (game.state != 0 and not once):
            return no_title()
        game.focus()
        game.play_on(5)  # a title that goes on: no name asked
        if game.state != 0:
            return no_title()
        game.release_keys()
        game.tap("o")
        if not game.frames_stopped():
            self.tally.skip("the options screen: O on the title left the title going")
            return
        for _ in range(1 + self.rng.below(5)):
            game.tap("Down")
        game.tap("o")
        game.play_on(5)
        self.tally.add("options screens opened")

    def pause_a_while(self, game):
        if self.try_pause(game):
            time.sleep(0.05 * self.rng.below(10))
            self.resume(game)

    def focus_away(self, game):
        playing = game.state == 1 and not game.paused
        self.session.tool("xdotool", "windowfocus", "--sync", self.session.other)
        self.tally.add("focus changes")
        if playing and game.frames_stopped():
            game.focus()
            self.tally.add("focus changes")
            self.go_on_after_focus_pause(game)
            return
        if playing and game.state == 1:
            raise SoakFailure(f"run {game.run}: the game played on without the focus, at frame {game.frames}")
        game.play_on(20 + self.rng.below(100))
        game.focus()
        self.tally.add("focus changes")

    def go_on_after_focus_pause(self, game):
        """A game that paused as its window lost the focus stays paused once
        it has the focus again, until the pause key."""
        self.tally.add("paused by losing the focus")
        if not game.frames_stopped():
            raise SoakFailure(f"run {game.run}: a game paused by losing the focus went on by itself "
                              f"when the focus came back, at frame {game.frames}")
        game.tap(self.pause_keys[self.rng.below(2)])
        game.play_on(5)

    def minimise(self, game, toggle_too=False):
        if game.fullscreen and not self.toggle(game):
            # Filling the screen without the manager's help, the window is
            # not the manager's to make an icon of.
            return
        playing = game.state == 1 and not game.paused
        game.x("xdotool", "windowminimize", "--sync", game.window)
        game.minimised = True
        self.tally.add("minimises")
        game.wait_state("Iconic")
        time.sleep(0.05 * self.rng.below(8))
        toggled = toggle_too and self.has_toggle is not False
        if toggled:
            # Sent to the window itself: an icon has no keyboard focus.
            game.tap(self.toggle_keys[self.rng.below(2)], window=True, check=False)
            time.sleep(1.0)  # time to make the window anew, if the game does
        game.alive()
        if not game.exists():
            game.refind()  # made anew for the toggle, and shown
        else:
            game.x("xdotool", "windowmap", "--sync", game.window)
            game.wait_state("Normal")
        game.minimised = False
        game.focus()
        # An icon has lost the focus: a game under way paused then (and
        # played no frame since, drawing nothing while an icon).
        if playing:
            if game.state != 1 or not game.frames_stopped():
                raise SoakFailure(f"run {game.run}: a game minimised while under way did not pause, "
                                  f"at frame {game.frames}")
            self.go_on_after_focus_pause(game)
        game.play_on(10)
        if toggled:
            full = game.size() == (1280, 1024)
            if full != game.fullscreen:
                self.has_toggle = True
                game.fullscreen = full
                self.tally.add("toggles")
                self.tally.add("fullscreen toggled while minimised")
                self.toggle(game)  # and back
            elif self.has_toggle:
                self.tally.add("fullscreen toggled while minimised")
                self.tally.add("a toggle while minimised left the window as it was")
            else:
                self.toggle_tries += 1
        elif toggle_too:
            self.tally.skip("a toggle to fullscreen while minimised (no toggle in this build)")

    def pad(self, game, pull_while_held=False):
        if not game.pad:
            lines = game.ask("plug", f"plug-{game.frames}")
            if not any(line.startswith("plugged") and line.endswith("controller 1") for line in lines):
                raise SoakFailure(f"run {game.run}: the virtual pad is no game controller: {lines}")
            game.pad = True
            self.tally.add("plug events")
            game.play_on(5 + self.rng.below(30))
        button = self.rng.below(4) if not pull_while_held else self.rng.below(2)
        game.command(f"press {button}")
        game.held_button = button
        self.tally.add("button presses")
        game.play_on(5 + self.rng.below(60))
        if pull_while_held:
            game.ask("unplug", f"pull-{game.frames}")
            game.pad = False
            game.held_button = None
            self.tally.add("plug events")
            self.tally.add("controller pulled out with its button held")
            game.play_on(10)
            return
        game.command(f"release {button}")
        game.held_button = None
        if self.chance(50):
            game.ask("unplug", f"unplug-{game.frames}")
            game.pad = False
            self.tally.add("plug events")

    def memory_point(self, game, sound_checked):
        """Reads the memory in the plain state: windowed, in front, no pad, no keys held."""
        if game.fullscreen and self.has_toggle:
            self.toggle(game)
        if game.pad:
            game.ask("unplug", f"mem-unplug-{game.frames}")
            game.pad = False
            self.tally.add("plug events")
        game.release_keys()
        game.focus()
        game.play_on(30)
        line = game.ask("memory", f"memory-{game.frames}")[-1].split()
        resident, allocated = int(line[2]), int(line[4])
        with self.tally.lock:
            self.tally.memory.append((game.run, game.frames, resident, allocated))
        print(f"   run {game.run}, frame {game.frames}: {resident / 1024:.1f} MiB resident, "
              f"{allocated / 1024:.1f} MiB allocated", flush=True)
        if sound_checked:
            self.check_sound(game)

    def check_sound(self, game):
        """Whether the mixer wrote anything but silence lately; then empties the file."""
        try:
            with open(game.audio, "rb+") as f:
                f.seek(0, os.SEEK_END)
                size = f.tell()
                f.seek(max(0, size - (1 << 20)))
                data = f.read()
                f.truncate(0)  # the driver writes on at its offset: the file stays sparse
        except FileNotFoundError:
            return
        self.tally.heard(bool(data.strip(b"\0")))

    def make_sound_unwritable(self, game):
        game.size_limited = True
        size = os.path.getsize(game.audio)
        resource.prlimit(game.proc.pid, resource.RLIMIT_FSIZE, (size + 4096, resource.RLIM_INFINITY))
        # The game notices at its next sound: fire until it says so.
        game.focus()
        game.set_keys({"z"})
        for _ in range(200):
            game.play_on(20)
            with open(game.stderr_path, encoding="utf-8", errors="replace") as f:
                if SOUND_LOST_LINE in f.read():
                    self.tally.add("sound output made unwritable (game went silent)")
                    return
        raise SoakFailure(f"run {game.run}: the sound's output failed but the game never said so")

    # ------------------------------------------------------------ one run

    def run(self, run, frames, ending):
        game = Game(self.args.build, self.session, self.work, run, self.args.speed, self.tally)
        try:
            self.play(game, frames, ending)
        finally:
            if game.proc.poll() is None:
                game.proc.kill()
                game.proc.wait()
            try:
                game.release_keys()
            except SoakFailure:
                pass
            game.reader.join(timeout=10)
            self.tally.add_trace(game.count)
            game.commands.close()
            game.err.close()
        self.tally.add("runs")
        self.judge_stderr(game)

    def play(self, game, frames, ending):
        game.open_window()
        self.options(game, once=True)
        points = [frames * k // 8 for k in range(1, 9)]
        points[-1] = frames - 200
        once = {
            "minimise and toggle": frames // 10 + self.rng.below(frames // 4),
            "pull while held": frames // 10 + self.rng.below(frames // 4),
            "sound unwritable": frames * 2 // 3 + self.rng.below(frames // 5),
        }
        actions = [(30, self.keys), (6, self.pause_a_while), (5, lambda g: self.toggle(g) if not g.minimised else 0),
                   (3, self.turn),
                   (6, self.focus_away), (5, self.minimise), (8, self.pad), (3, self.options)]
        total = sum(w for w, _ in actions)
        sound_on = True
        while game.frames < frames - 200 or once:
            if self.stop.is_set():
                raise Stopped()
            due = [name for name, at in once.items() if game.frames >= at or game.frames >= frames - 200]
            if points and game.frames >= points[0]:
                self.memory_point(game, sound_on)
                points.pop(0)
            elif due:
                name = due[0]
                del once[name]
                if name == "minimise and toggle":
                    self.minimise(game, toggle_too=True)
                elif name == "pull while held":
                    self.pad(game, pull_while_held=True)
                else:
                    self.make_sound_unwritable(game)
                    sound_on = False
            elif game.give_name(0.5):  # before anything else a player does there
                game.play_on(5)
            else:
                pick = self.rng.below(total)
                for weight, action in actions:
                    if pick < weight:
                        action(game)
                        break
                    pick -= weight
                game.play_on(5 + self.rng.below(150))
        while points:
            self.memory_point(game, sound_on)
            points.pop(0)
        self.end(game, ending, frames)

    def end(self, game, ending, frames):
        game.wait_frames(frames)  # every frame of the run's share played
        game.release_keys()
        game.focus()
        paused = ending != "escape" and self.pause_for_the_end(game)
        if ending == "close" and not paused:
            self.tally.skip("the window closed by the window manager while paused: closed unpaused instead")
        if ending == "escape while paused" and not paused:
            self.tally.skip("Escape while paused: Escape unpaused instead")
        if ending == "close":
            game.tap("alt+F4")  # twm's f.delete: WM_DELETE_WINDOW
            if paused:
                self.tally.add("closed by the window manager while paused")
        else:
            # The game may quit on the press: the release may find no window.
            game.x("xdotool", "key", "--window", game.window, "Escape", check=False)
            if paused:
                self.tally.add("Escape while paused")
        try:
            game.proc.wait(timeout=STALL_SECONDS)
        except subprocess.TimeoutExpired:
            raise SoakFailure(f"run {game.run}: the game did not end after its window was closed ({ending})")
        if game.proc.returncode != 0:
            raise SoakFailure(f"run {game.run}: exit status {game.proc.returncode}" + game.stderr_tail())
        # xdotool sends the release to the window the press closed, which has
        # gone: the X server would still hold the key down for the next run,
        # and a window opens with the keys held at that moment pressed.
        self.session.tool("xdotool", "keyup", "Escape", "F4", "alt", check=False)

    def pause_for_the_end(self, game):
        if self.has_pause is False:
            return False
        # A pause needs a game in play: start one with Z if the title shows.
        for _ in range(20):
            if game.state == 1 and self.try_pause(game):
                return True
            if self.has_pause is False:
                return False
            game.set_keys({"z"})
            game.play_on(20)
            game.release_keys()
        return False

    def views(self):
        """A replay watched, then the title left standing, their memory
        read along the way (tools/window_soak_views.py)."""
        seconds = self.args.watch_seconds or (20 if self.args.short else 300)
        every = max(5, seconds // 12)

        def make_game(run, extra):
            game = Game(self.args.build, self.session, self.work, run, self.args.speed, self.tally,
                        args=("--trace", "-", *extra))
            game.stop = lambda: self.end_view(game)
            return game
        print(f"   watching a replay for {seconds} s, then the title for {seconds // 2} s", flush=True)
        views.watch(make_game, self.tally, self.work, self.rng.below(1 << 30), seconds, every)
        views.title(make_game, self.tally, seconds // 2, every)

    def end_view(self, game):
        """Escape ends a replay watched from the command line, and the game."""
        try:
            game.x("xdotool", "key", "--window", game.window, "Escape", check=False)
            try:
                game.proc.wait(timeout=STALL_SECONDS)
            except subprocess.TimeoutExpired:
                game.proc.kill()
                game.proc.wait()
                raise SoakFailure(f"{game.run}: Escape did not end it")
            if game.proc.returncode != 0:
                raise SoakFailure(f"{game.run}: exit status {game.proc.returncode}" + game.stderr_tail())
        finally:
            game.reader.join(timeout=10)
            game.commands.close()
            game.err.close()
            self.session.tool("xdotool", "keyup", "Escape", check=False)
        self.judge_stderr(game)

    def judge_stderr(self, game):
        with open(game.stderr_path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        if sanitizer_report(text):
            raise SoakFailure(f"run {game.run}: sanitizer report:\n{text[-20000:]}")
        lines = [line for line in text.splitlines() if line.strip() and not line.startswith(SDL_DISK_LINES)]
        lost = [line for line in lines if line.startswith(SOUND_LOST_LINE)]
        keeping = [line for line in lines if KEEPING_LOST_LINE.match(line)]
        other = [line for line in lines if not line.startswith(SOUND_LOST_LINE) and line not in keeping]
        if len(lost) > 1:
            raise SoakFailure(f"run {game.run}: the lost sound was reported {len(lost)} times")
        if keeping and not game.size_limited or len(keeping) > 1:
            raise SoakFailure(f"run {game.run}: the kept game's file failed {len(keeping)} times "
                              f"(its size {'was' if game.size_limited else 'was not'} limited)")
        if other:
            raise SoakFailure(f"run {game.run}: unexpected lines on stderr:\n" + "\n".join(other[:20]))


def plan(frames, short):
    """Frames per run of the program and how each run ends."""
    endings = ("close", "escape while paused", "escape")
    per_run = 4000 if short else 125000
    runs = max(3, -(-frames // per_run))
    share = frames // runs
    return [(share + (frames - share * runs if i == runs - 1 else 0), endings[i % 3]) for i in range(runs)]


def judge_memory(tally, build):
    failed = []
    by_run = {}
    for run, frame, resident, allocated in tally.memory:
        by_run.setdefault(run, []).append((frame, resident, allocated))
    judged = [(2, "allocated memory", True), (1, "resident memory", not sanitized(build))]
    for run, rows in sorted(by_run.items()):
        if len(rows) < 3:
            continue
        for index, what, judge in judged:
            base = rows[0][index]
            growth = max(r[index] for r in rows[1:]) - base
            print(f"   run {run}: {what} at frame {rows[0][0]}: {base} KiB; largest growth since: {growth} KiB"
                  + ("" if judge else " (not judged under AddressSanitizer)"))
            if judge and growth > MEMORY_SLACK_KIB:
                failed.append(f"run {run}: {what} grew by {growth} KiB after frame {rows[0][0]} "
                              f"(allowed {MEMORY_SLACK_KIB})")
    return failed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build-sanitize"))
    parser.add_argument("--short", action="store_true", help="the CI run: under two minutes")
    parser.add_argument("--frames", type=int, help="game frames to play in all (default 1,000,000; short 12,000)")
    parser.add_argument("--seed", type=int, default=20261214)
    parser.add_argument("--speed", type=int, default=8, help="how many times faster the game's clock runs")
    parser.add_argument("--watch-seconds", type=int, help="how long a replay is watched (default 300; short 20)")
    parser.add_argument("--no-views", action="store_true", help="leave out the replay watched and the title")
    parser.add_argument("--views-only", action="store_true",
                        help="only the replay watched and the title (another build's memory, side by side)")
    parser.add_argument("--jobs", type=int, default=1,
                        help="instances side by side, each with its own X server and seed (seed, seed + 1, ...); "
                             "the frames are shared out among them")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    frames = args.frames or (12000 if args.short else 1000000)
    if not os.access(os.path.join(args.build, "zephra"), os.X_OK):
        sys.exit(f"window soak: {args.build}/zephra missing: configure with -DZEPHRA_TEST_HOOKS=ON and build it")
    missing = [t for t in ("Xvfb", "twm", "xdotool", "xprop", "xev") if not shutil.which(t)]
    if missing:
        sys.exit(f"window soak: {', '.join(missing)} not installed (tools/deps.sh test)")

    tally = Tally()
    started = time.monotonic()
    errors, stop = [], threading.Event()

    def instance(job, frames):
        with tempfile.TemporaryDirectory(prefix="zephra-window-soak-") as work:
            session = None
            try:
                session = XSession(work)
                soak = Soak(args, args.seed + job, tally, session, work, stop)
                for k, (run_frames, ending) in enumerate([] if args.views_only else plan(frames, args.short)):
                    run = f"{job}.{k}" if args.jobs > 1 else str(k)
                    print(f"   run {run}: {run_frames} frames, ending: {ending}", flush=True)
                    soak.run(run, run_frames, ending)
                if job == 0 and not args.no_views:
                    soak.views()
            except Stopped:
                pass
            except Exception as e:  # a failure to run is a failed soak
                errors.append(str(e) if isinstance(e, SoakFailure) else f"{type(e).__name__}: {e}")
                stop.set()
            finally:
                if session:
                    session.stop()

    share = frames // args.jobs
    threads = [threading.Thread(target=instance, args=(j, share + (frames - share * args.jobs if j == 0 else 0)))
               for j in range(args.jobs)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    failure = "; ".join(errors) if errors else None
    failures = ([failure] if failure else []) + judge_memory(tally, args.build)
    failures += ["not checked: " + line for line in tally.skipped]
    if not failure and tally.audible[1] and tally.audible[0] == 0:
        failures.append("the sound's output file never held anything but silence")
    minutes = (time.monotonic() - started) / 60
    print(f"== window soak: {'FAILED' if failures else 'ok'} (seed {args.seed}, speed {args.speed}, "
          f"{args.jobs} side by side, {minutes:.1f} minutes)")
    print("   " + tally.trace.summary())
    for key in Tally.KEYS:
        print(f"   {key}: {tally.counts[key]}")
    print(f"   sound heard at {tally.audible[0]} of {tally.audible[1]} memory points before the output failed")
    print("   sanitizer reports: " + ("none" if not any("sanitizer" in f for f in failures) else "see below"))
    for line in failures:
        print("   FAIL: " + line)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
