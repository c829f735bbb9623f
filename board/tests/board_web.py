#!/usr/bin/env python3
"""The board's page in headless Chromium, served by the board itself with
the browser build of the game: the tables with their entries, and an entry
watched in the game at 1x and then 8x (the viewer's Up key), as a visitor
would. On the loopback only; it stops by itself.

  board_web.py --board BUILD/board/zephra-board --load BUILD/board/zephra-board-load \\
               --dist dist/web [--shots DIR]

The screenshots (board-page.png, board-watch-1x.png, board-watch-8x.png)
are kept in DIR when given, to be looked at."""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests"))
sys.path.insert(0, here)
from faults import Board, free_port  # noqa: E402
from web import Browser, png_pixels  # noqa: E402
from web_replays import press  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--board", required=True)
    ap.add_argument("--load", required=True)
    ap.add_argument("--dist", required=True)
    ap.add_argument("--shots")
    a = ap.parse_args()
    work = tempfile.mkdtemp(prefix="zephra-board-web-")
    fails = []
    board = Board(a.board, os.path.join(work, "board.sqlite"), free_port(18300), work)
    board.cmd[board.cmd.index("--web") + 1] = os.path.abspath(a.dist)
    games = os.path.join(work, "games")
    subprocess.run([a.load, "make", games, "6", "11"], check=True, stdout=subprocess.DEVNULL)
    board.start()
    browser = None
    try:
        subprocess.run([a.load, "send", games, board.url, "--clients", "2"], check=True, stdout=subprocess.DEVNULL)
        with urllib.request.urlopen(board.url + "/api/table") as r:
            table = json.load(r)
        best = table["entries"][0]
        if "watch" not in best:
            fails.append("the table offers no game to watch though the board serves the game")
        browser = Browser(work)
        browser.call("Page.enable")
        browser.call("Runtime.enable")
        browser.call("Page.navigate", url=board.url + "/")
        deadline = time.time() + 30
        rows = 0
        while time.time() < deadline and rows < len(table["entries"]):
            browser.pump(0.2)
            rows = browser.evaluate("document.querySelectorAll('#table tbody tr').length")
        if rows != len(table["entries"]):
            fails.append(f"the page shows {rows} entries of {len(table['entries'])}")
        names = browser.evaluate("[...document.querySelectorAll('#table td.name')].map(e => e.textContent)")
        if names != [e["name"] for e in table["entries"]]:
            fails.append(f"the page's names {names} are not the table's")
        link = browser.evaluate("document.querySelector('#table td.links a').getAttribute('href')")
        if link != best.get("watch"):
            fails.append(f"the first entry's link is {link}, not {best.get('watch')}")
        shots = {}
        shots["page"] = browser.screenshot(os.path.join(work, "board-page.png"))

        # Watching the best entry: the game's page from the board, its replay from the board.
        browser.call("Page.navigate", url=board.url + link)
        time.sleep(0.5)
        deadline = time.time() + 90
        while time.time() < deadline:
            browser.pump(0.5)
            if browser.evaluate("!!(window.Module && Module.calledRun)"):
                break
        else:
            fails.append("the game did not start in the page served by the board")
        browser.evaluate("document.getElementById('canvas').focus()")
        browser.pump(4)
        shots["1x"] = browser.screenshot(os.path.join(work, "board-watch-1x.png"))
        for _ in range(3):  # 1x -> 2x -> 4x -> 8x
            press(browser, "ArrowUp")
            browser.pump(0.3)
        browser.pump(2)
        shots["8x"] = browser.screenshot(os.path.join(work, "board-watch-8x.png"))
        errors = [e for e in browser.console_lines() if re.search(r"Refused|Content Security Policy|zephra: ", e[1])]
        for e in browser.events:
            if e.get("method") == "Runtime.exceptionThrown":
                errors.append((0, json.dumps(e["params"])[:300]))
        if errors:
            fails.append("the page reported: " + "; ".join(m for _, m in errors[:5]))
        # Two moments of the game: the picture moved on.
        if png_pixels(shots["1x"]) == png_pixels(shots["8x"]):
            fails.append("the picture at 8x is the picture at 1x")
        if a.shots:
            os.makedirs(a.shots, exist_ok=True)
            for p in shots.values():
                shutil.copy(p, a.shots)
    finally:
        if browser:
            browser.close()
        board.stop()
    if fails:
        print("board_web: FAILED\n  " + "\n  ".join(fails))
        print(f"(what is left: {work})")
        sys.exit(1)
    shutil.rmtree(work, ignore_errors=True)
    print("board_web: the board's page shows its table, and an entry plays in the game it serves at 1x and 8x")


if __name__ == "__main__":
    main()
