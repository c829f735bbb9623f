"""The window soak's watching and title parts (tools/window_soak.py): a
long replay watched in the window with the viewer's keys (1x and 8x, paused
and going, jumps back and on, back to the start) for minutes on end, and the
title left standing, each with its resident and allocated memory read at
fixed times, judged as the live game's are: flat after the first point."""
import os
import random
import time

FRAME_KEYS = ("up", "down", "left", "right", "button1", "button2")


def write_replay(path, seed, frames):
    """Random play of about `frames` game frames: games that end and start
    again, held keys that change often, a tick of 16 ms each."""
    r = random.Random(seed)
    lines = ["zephra-replay 1", f"seed {seed}", "16*3", "16 button1"]
    n = 4
    while n < frames:
        held = [k for k in FRAME_KEYS if r.random() < (0.6 if k == "button1" else 0.25)]
        run = r.randrange(1, 90)
        lines.append(f"16*{run} " + " ".join(held))
        n += run
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(line.rstrip() for line in lines) + "\n")
    return n


def memory_point(game, tally, run):
    line = game.ask("memory", f"memory-{run}-{game.frames}")[-1].split()
    resident, allocated = int(line[2]), int(line[4])
    with tally.lock:
        tally.memory.append((run, game.frames, resident, allocated))
    print(f"   {run}, frame {game.frames}: {resident / 1024:.1f} MiB resident, {allocated / 1024:.1f} MiB allocated",
          flush=True)


def watch(make_game, tally, work, seed, seconds, every):
    """A replay watched for `seconds`: the viewer's keys pressed at random,
    the memory read every `every` seconds at whatever speed it stands."""
    rng = random.Random(seed)
    replay = os.path.join(work, "watched.replay")
    length = write_replay(replay, seed, 40000)
    game = make_game("watch", ["--replay", replay])
    run = "watch"
    try:
        game.open_window()
        keys = ["Up", "Up", "Up", "Down", "Left", "Left", "Right", "p", "p", "period", "Home", "plus", "minus"]
        # The first point once the texts drawn over the window fill their
        # cache and every picture has been decoded: what comes after is judged.
        started = time.monotonic()
        next_point = started + max(8, seconds // 6)
        pressed = 0
        while time.monotonic() - started < seconds:
            game.alive()
            if time.monotonic() >= next_point:
                memory_point(game, tally, run)
                next_point += every
            # Never to the end: it would end the program that came for it.
            key = "Home" if game.frames > length - 4000 else rng.choice(keys)
            game.tap(key, window=True)
            pressed += 1
            time.sleep(0.2 + rng.random() * 0.8)
        memory_point(game, tally, run)
        tally.add("viewer keys", pressed)
    finally:
        game.stop()


def title(make_game, tally, seconds, every):
    """The title of a live session left standing, its table and hints shown."""
    game = make_game("title", [])
    run = "title"
    try:
        game.open_window()
        started = time.monotonic()
        next_point = started + max(4, seconds // 6)
        while time.monotonic() - started < seconds:
            game.alive()
            if time.monotonic() >= next_point:
                memory_point(game, tally, run)
                next_point += every
            time.sleep(0.5)
        memory_point(game, tally, run)
    finally:
        game.stop()
