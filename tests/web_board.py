#!/usr/bin/python3
"""The page sends its games to the board that served it, in headless
Chromium, with a real zephra-board on the loopback (SQLite) serving the
page: the player's board and name in the page's settings, a game played in
the page until it scores and the page reloaded while it goes on; the next
visit finishes the game cut short, sends it to the board, once, and shows
its place on the title.

  web_board.py --board BUILD/board/zephra-board --dist dist/web [--shots DIR]

The screenshot (page-board-place.png) is kept in DIR when given, to be
looked at. Bounded: one game, about a minute; it stops by itself."""
import argparse
import json
import os
import shutil
import sys
import tempfile
import time
import urllib.request

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', 'board', 'tests'))
from faults import Board, free_port  # noqa: E402
from web import Browser, Failures, canvas_pixels, trace_frames  # noqa: E402
from web_replays import key_event  # noqa: E402

# The title's panel of the place on the board (overlays/Regions.h TitleBoard).
PANEL = (424, 396, 598, 432)
YELLOW = (255, 255, 0)


def table(board):
    with urllib.request.urlopen(board.url + '/api/table?period=all', timeout=10) as r:
        return json.load(r)


def panel_shows_a_place(browser):
    _, _, rows = canvas_pixels(browser)
    left, top, right, bottom = PANEL
    return any(rows[y][x] == YELLOW for y in range(top, bottom) for x in range(left, right))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--board', required=True)
    ap.add_argument('--dist', required=True)
    ap.add_argument('--shots')
    a = ap.parse_args()
    work = tempfile.mkdtemp(prefix='zephra-web-board-')
    fails = Failures()
    board = Board(a.board, os.path.join(work, 'board.sqlite'), free_port(18390), work)
    board.cmd[board.cmd.index('--web') + 1] = os.path.abspath(a.dist)
    board.start()
    browser = None
    try:
        browser = Browser(work)
        browser.call('Runtime.enable')
        browser.call('Page.enable')
        browser.call('Emulation.setFocusEmulationEnabled', enabled=True)
        # The player's choice, in the page's settings, on the board's origin.
        browser.call('Page.navigate', url=board.url + '/api/health')
        browser.pump(1)
        browser.evaluate(f"localStorage.setItem('zephra/settings.conf', 'board = {board.url}/\\nname = Pat\\n')")
        page = board.url + '/play/?--trace=-&--mute'
        browser.open(page, 30, timeout=120)

        # A game with fire held until it scores, then the page loaded again.
        z = key_event('z')
        browser.call('Input.dispatchKeyEvent', type='keyDown', **z)
        deadline = time.time() + 60
        score = 0
        while time.time() < deadline and score <= 0:
            browser.pump(0.5)
            frames = [f for _, f in trace_frames(browser.console_lines())]
            score = frames[-1]['score'] if frames else 0
        browser.pump(2.5)
        browser.call('Input.dispatchKeyEvent', type='keyUp', **{k: v for k, v in z.items() if k != 'text'})
        fails.check(score > 0, f'chromium: a game played in the page served by the board, to a score of {score}')
        fails.check(table(board)['total'] == 0, 'chromium: nothing is on the board while the game goes on')
        browser.events = []
        browser.call('Page.reload')
        browser.wait_frames(30, 120)

        # The next visit finishes the game cut short and sends it.
        deadline = time.time() + 60
        while time.time() < deadline and table(board)['total'] < 1:
            browser.pump(0.5)
        entries = table(board)['entries']
        fails.check([e['name'] for e in entries] == ['Pat'] and entries[0]['score'] >= score,
                    f'chromium: reloaded, the page sends the game cut short to the board that served it: {entries}')
        deadline = time.time() + 20
        shown = False
        while time.time() < deadline and not shown:
            browser.pump(0.5)
            shown = panel_shows_a_place(browser)
        fails.check(shown, 'chromium: the title shows its place on the board')
        shot = browser.screenshot(os.path.join(work, 'page-board-place.png'))
        said = [t for _, t in browser.console_lines() if 'board' in t and t.startswith('zephra: ')]
        fails.check(not said, f'chromium: and says nothing of the board: {said}')

        # Once there, never sent again: what waited is gone from the page's storage.
        browser.open(page, 60, timeout=120)
        browser.pump(3)
        fails.check(table(board)['total'] == 1, f'chromium: a visit after sends nothing again ({table(board)["total"]})')
        if a.shots:
            os.makedirs(a.shots, exist_ok=True)
            shutil.copy(shot, a.shots)
    finally:
        if browser:
            browser.close()
        board.stop()
        board.log.close()
    if fails.status() == 0:
        shutil.rmtree(work, ignore_errors=True)
        return 0
    print(f'(what is left: {work})')
    return 1


if __name__ == '__main__':
    sys.exit(main())
