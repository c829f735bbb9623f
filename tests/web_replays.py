#!/usr/bin/python3
"""Replays in the page, against the Linux build (and the Windows one under
Wine, when given).

    web_replays.py --native BUILD/zephra --dist DIST-WEB [--windows ZIP] [--keep DIR]

In headless Chromium, served on 127.0.0.1 only: a game started and played
by scripted key presses is saved by the page's button as a file, which the
Linux program (and the Windows one) plays to the page's own trace, sprite
trees included. A replay file then given to the page (its chooser, and one
dropped on it) is watched there at its pace, to the Linux program's trace,
and the viewer's keys work in the page: faster, a pause, 10 s back.
"""
import argparse
import base64
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import zipfile

from e2e_replays import even_play
from web import Browser, Failures, QuietHandler, trace_frames
from windows import wine_env

TITLE, PLAY = 0, 1


def key_event(name):
    """The DevTools fields of a key, by its DOM name."""
    codes = {'z': ('KeyZ', 90, 'z'), 'ArrowLeft': ('ArrowLeft', 37, ''), 'ArrowRight': ('ArrowRight', 39, ''),
             'ArrowUp': ('ArrowUp', 38, ''), 'ArrowDown': ('ArrowDown', 40, ''), 'x': ('KeyX', 88, 'x'),
             'p': ('KeyP', 80, 'p'), 'r': ('KeyR', 82, 'r'), 'Escape': ('Escape', 27, '')}
    code, vk, text = codes[name]
    e = dict(key=name, code=code, windowsVirtualKeyCode=vk, nativeVirtualKeyCode=vk)
    if text:
        e['text'] = text
    return e


def press(browser, name, hold=0.05):
    e = key_event(name)
    browser.call('Input.dispatchKeyEvent', type='keyDown', **e)
    browser.pump(hold)
    browser.call('Input.dispatchKeyEvent', type='keyUp', **{k: v for k, v in e.items() if k != 'text'})


def page_trace(browser, since=0):
    """The frames the page has traced since console line `since`: [(ms, frame)]."""
    return [(ms, dict(f, sounds=[])) for ms, f in trace_frames(browser.console_lines()[since:])]


def silent(lines):
    """Without the sounds: the page plays muted (a browser opens its sound
    only after a click), the programs headless name them. The Node runs of
    tests/web.py compare them."""
    return [dict(t, sounds=[]) for t in lines]


def from_first(frames):
    """What was traced from frame 1 on: a run that has just started, after
    the frames of the one before it."""
    starts = [i for i, f in enumerate(frames) if (f[1] if isinstance(f, tuple) else f)['frame'] == 1]
    return frames[starts[0]:] if starts else []


def run_native(command, replay, trace, cwd=None, env=None):
    done = subprocess.run(command + ['--headless', '--replay', replay, '--trace', trace, '--trace-sprites'],
                          capture_output=True, text=True, timeout=600, cwd=cwd, env=env)
    if done.returncode != 0:
        raise RuntimeError(f'{command[0]}: status {done.returncode}: {done.stderr.strip()[-500:]}')
    with open(os.path.join(cwd or '', trace), encoding='utf-8') as f:
        return silent(json.loads(line) for line in f)


def windows_program(zip_path, work):
    """The Windows package unpacked, as a command run under Wine."""
    folder = os.path.join(work, 'windows')
    with zipfile.ZipFile(zip_path) as z:
        z.extractall(folder)
    exe = [os.path.join(root, name) for root, _, names in os.walk(folder) for name in names if name == 'zephra.exe']
    return ['wine', exe[0]]


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('--native', required=True, help='the Linux program')
    p.add_argument('--dist', required=True, help='the page folder tools/web.sh made')
    p.add_argument('--windows', help='the Windows package (tools/package.sh windows), played under Wine')
    p.add_argument('--keep', help='a folder to keep the outputs in')
    args = p.parse_args()
    native, dist = os.path.abspath(args.native), os.path.abspath(args.dist)
    work = os.path.abspath(args.keep) if args.keep else tempfile.mkdtemp(prefix='zephra-web-replays-')
    os.makedirs(work, exist_ok=True)
    downloads = os.path.join(work, 'downloads')
    shutil.rmtree(downloads, ignore_errors=True)
    os.makedirs(downloads)
    fails = Failures()
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(QuietHandler, directory=dist))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    browser = Browser(work)
    try:
        browser.call('Runtime.enable')
        browser.call('Page.enable')
        browser.call('DOM.enable')
        browser.call('Emulation.setFocusEmulationEnabled', enabled=True)
        browser.call('Browser.setDownloadBehavior', behavior='allow', downloadPath=downloads)
        port = server.server_address[1]
        browser.call('Page.navigate', url=f'http://127.0.0.1:{port}/?--trace=-&--trace-sprites&--mute')
        for _ in range(600):
            browser.pump(0.1)
            if len(page_trace(browser)) >= 30:
                break
        ready = browser.evaluate('typeof window.zephraReplays === "object" && !!zephraReplays.last')
        fails.check(len(page_trace(browser)) >= 30 and ready, 'chromium: the page runs the title with replays.js')

        # A game: fire held to start, then a few seconds of moves and fire.
        nothing = browser.evaluate('zephraReplays.last() === null')
        fails.check(nothing, 'chromium: before any game there is no replay to save')
        press(browser, 'z', 0.3)
        for name, hold in (('ArrowLeft', 0.6), ('z', 0.4), ('ArrowRight', 0.8), ('x', 0.1), ('ArrowUp', 0.5),
                           ('z', 0.6), ('ArrowDown', 0.3)):
            press(browser, name, hold)
        browser.pump(0.5)
        # The page's button saves it.
        browser.evaluate('Array.from(document.querySelectorAll("button.replay-button"))'
                         '.find(b => b.textContent.startsWith("Save")).click()')
        saved = None
        for _ in range(100):
            names = [n for n in os.listdir(downloads) if n.endswith('.replay')]
            if names:
                saved = os.path.join(downloads, names[0])
                break
            browser.pump(0.1)
        fails.check(saved is not None, f'chromium: the page saved the game under way as {saved and os.path.basename(saved)}')
        if not saved:
            return 1
        page = [f for _, f in page_trace(browser)]
        with open(os.path.join(work, 'saved.page.trace'), 'w', encoding='utf-8') as f:
            f.writelines(json.dumps(t) + '\n' for t in page)
        first = {}
        for f in page:
            first.setdefault(f['frame'], f)  # the live run's frames, once each
        linux = run_native([native], saved, os.path.join(work, 'saved.linux.trace'))
        same = bool(linux) and all(first.get(t['frame']) == t for t in linux)
        if not same:
            differ = next(t for t in linux if first.get(t['frame']) != t)
            print('first frame that differs:', json.dumps(differ)[:400], json.dumps(first.get(differ['frame']))[:400])
        states = {t['state'] for t in linux}
        fails.check(same and len(linux) > 100 and PLAY in states,
                    f'linux: the saved replay plays {len(linux)} frames (from frame {linux[0]["frame"] if linux else "-"}), '
                    'the page\'s own, sprites and all')
        if args.windows:
            wine = windows_program(args.windows, work)
            shutil.copy(saved, os.path.join(work, 'saved.replay'))
            on_windows = run_native(wine, 'saved.replay', 'saved.windows.trace', cwd=work, env=wine_env())
            fails.check(on_windows == linux, f'windows: the saved replay plays the same {len(on_windows)} frames under Wine')

        # A replay file given to the page, by its chooser: watched at its pace
        # to the Linux trace.
        given = os.path.join(work, 'given.replay')
        with open(given, 'w', encoding='utf-8') as f:
            # Long enough (over two minutes) that even at 8x on a busy machine
            # the steps below never reach its end.
            f.write('zephra-replay 2\nseed 77\n' + '\n'.join(even_play(5, 8000)) + '\n')
        straight = run_native([native], given, os.path.join(work, 'given.linux.trace'))
        since = len(browser.console_lines())
        document = browser.call('DOM.getDocument', depth=-1, pierce=True)['root']['nodeId']
        node = browser.call('DOM.querySelector', nodeId=document, selector='input[type=file]')['nodeId']
        browser.call('DOM.setFileInputFiles', nodeId=node, files=[given])
        browser.pump(3.0)
        watched = from_first(page_trace(browser, since))
        frames = [f for _, f in watched]
        in_order = [f['frame'] for f in frames] == list(range(1, len(frames) + 1))
        fails.check(len(frames) > 60 and in_order and frames == straight[:len(frames)],
                    f'chromium: a file chosen is watched from its first frame to the Linux trace ({len(frames)} frames)')
        # At its pace: the frames of 3 s are no more than 3 s of its ticks of
        # 16 ms allow.
        if watched:
            span = (watched[-1][0] - watched[0][0]) / 1000
            fails.check(len(frames) <= 3 + (span + 0.1) / 0.016 and span > 1.5,
                        f'chromium: watched at the recorded pace: {len(frames)} frames in {span:.2f} s')
        # Faster: more frames in a second than the recorded pace gives.
        press(browser, 'ArrowUp')
        press(browser, 'ArrowUp')
        since = len(browser.console_lines())
        browser.pump(1.0)
        fast = [f for _, f in page_trace(browser, since)]
        fails.check(len(fast) > 1.0 / 0.016 + 10 and all(f == straight[f['frame'] - 1] for f in fast),
                    f'chromium: Up twice watches at 4x: {len(fast)} frames in a second, the Linux ones')
        # At 8x past frame 625, P holds it; Left lands 10 s back, on the
        # Linux frame.
        press(browser, 'ArrowUp')
        # Only the lines since the last look are read: the whole console's
        # traces, sprites and all, take long to read on a busy machine.
        seen, held = len(browser.console_lines()), 0
        for _ in range(100):
            browser.pump(0.1)
            lines = len(browser.console_lines())
            held = ([f['frame'] for _, f in page_trace(browser, seen)] or [held])[-1]
            seen = lines
            if held > 700:
                break
        press(browser, 'p')
        browser.pump(0.3)
        held = ([f['frame'] for _, f in page_trace(browser, seen)] or [held])[-1]
        since = len(browser.console_lines())
        browser.pump(1.0)
        fails.check(not page_trace(browser, since), f'chromium: P holds the replay at frame {held}')
        press(browser, 'ArrowLeft')
        browser.pump(0.5)
        landed = [f for _, f in page_trace(browser, since)]
        fails.check(held > 700 and len(landed) == 1 and landed[0]['frame'] == held - 625
                    and landed[0] == straight[landed[0]['frame'] - 1],
                    f'chromium: Left lands on frame {landed[0]["frame"] if landed else None} (from {held}), the Linux one')
        shot = os.path.join(work, 'chromium-watching.png')
        with open(shot, 'wb') as f:
            f.write(base64.b64decode(browser.call('Page.captureScreenshot', format='png')['data']))
        print(f'screenshot: {shot}')

        # A file dropped on the page is watched from its start, in place of
        # the one watched; the page's way back (Escape is the page's, for
        # full screen) goes to a fresh game's title.
        with open(given, encoding='utf-8') as f:
            text = f.read()
        since = len(browser.console_lines())
        browser.evaluate('(() => { const d = new DataTransfer(); d.items.add(new File([%s], "dropped.replay"));'
                         ' window.dispatchEvent(new DragEvent("drop", {dataTransfer: d, cancelable: true})); })()'
                         % json.dumps(text))
        browser.pump(1.5)
        dropped = from_first([f for _, f in page_trace(browser, since)])
        fails.check(len(dropped) > 30 and dropped == straight[:len(dropped)],
                    f'chromium: a dropped file is watched from its start ({len(dropped)} frames)')
        since = len(browser.console_lines())
        press(browser, 'Escape')
        browser.pump(0.5)
        still = [f for _, f in page_trace(browser, since)]
        shown = browser.evaluate('getComputedStyle(Array.from(document.querySelectorAll("button.replay-button"))'
                                 '.find(b => b.textContent.startsWith("Back"))).display')
        fails.check(len(still) > 10 and still == straight[still[0]['frame'] - 1:still[-1]['frame']]
                    and shown != 'none', 'chromium: Escape is the page\'s: the replay goes on, the way back is shown')
        since = len(browser.console_lines())
        browser.evaluate('Array.from(document.querySelectorAll("button.replay-button"))'
                         '.find(b => b.textContent.startsWith("Back")).click()')
        browser.pump(1.0)
        fresh = from_first([f for _, f in page_trace(browser, since)])
        fails.check(len(fresh) > 30 and fresh[0]['frame'] == 1 and {f['state'] for f in fresh[1:]} == {TITLE}
                    and not browser.evaluate('zephraReplays.watching()'),
                    f'chromium: its button goes back to a fresh game\'s title ({len(fresh)} frames)')
        bad = browser.evaluate('zephraReplays.watch("zephra-replay 9\\n16\\n", "bad.replay")')
        fails.check(bad is False, 'chromium: a file of another format is refused, and the game goes on')
    finally:
        browser.close()
        server.shutdown()
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    if fails.items:
        print(f'{len(fails.items)} checks failed', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
