#!/usr/bin/python3
"""The browser build against the Linux build.

    web.py --native BUILD/zephra --web BUILD-WEB [--replays N] [--figures]

Under Node, the WebAssembly program plays long replays (deaths, restarts,
uneven ticks and stalls) headless and must write the Linux program's traces,
sprite trees included, byte for byte, and the same last picture (text edges
may be shaded a level apart). In headless Chromium, served on 127.0.0.1 only,
the page must show the title screen with the Linux program's pixels (what the
window writes over the title aside), sharp at a whole scale; the settings kept
in the page's local storage must be read, a bad line named on the console;
and a key they give must start a game whose frames go on. --figures also reports the time to the first title frame and the CPU
the browser's processes use while the title runs for ten seconds.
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
import time

import websocket  # Debian: python3-websocket

from e2e import Png, make_replay

NAVY = (0, 0, 128)
TITLE, PLAY = 0, 1  # GameState in the trace


def png_pixels(path):
    """(width, height, rows of RGB tuples) of a screenshot."""
    png = Png(path)
    return png.width, png.height, [[tuple(row[x * png.bpp:x * png.bpp + 3]) for x in range(png.width)]
                                   for row in png.rows]


def pixel_differences(a, b):
    """[(x, y, pixel a, pixel b)] where two pictures of one size differ."""
    assert (a[0], a[1]) == (b[0], b[1]), f'sizes {a[:2]} and {b[:2]}'
    return [(x, y, pa, pb) for y, (ra, rb) in enumerate(zip(a[2], b[2]))
            for x, (pa, pb) in enumerate(zip(ra, rb)) if pa != pb]


def describe(diffs, limit=8):
    if not diffs:
        return 'identical'
    worst = max(max(abs(p - q) for p, q in zip(pa, pb)) for _, _, pa, pb in diffs)
    xs = [d[0] for d in diffs]
    ys = [d[1] for d in diffs]
    return (f'{len(diffs)} pixels differ, by up to {worst} levels, within x {min(xs)}..{max(xs)}, '
            f'y {min(ys)}..{max(ys)}; first: ' + ', '.join(f'({x},{y}) {pa} vs {pb}' for x, y, pa, pb in diffs[:limit]))


def text_shading_only(diffs):
    """Freetype's shading of text edges comes out a level apart in a few
    pixels between the Linux libraries and the WebAssembly ones; anything
    more is a real difference."""
    return len(diffs) <= 100 and all(max(abs(p - q) for p, q in zip(pa, pb)) <= 1 for _, _, pa, pb in diffs)


class Failures:
    def __init__(self):
        self.items = []

    def check(self, ok, what):
        print(('ok    ' if ok else 'FAIL  ') + what, flush=True)
        if not ok:
            self.items.append(what)


# --------------------------------------------------------------------------
# Node


def node_command(web):
    return ['node', '--no-experimental-fetch', os.path.join(web, 'web', 'zephra_node.js')]


def run_both(native, web, work, name, args):
    """Runs the Linux and the Node program with args (TRACE and SHOT stand for
    their own output files); returns both outputs' paths."""
    outputs = []
    for side, command, cwd in (('linux', [native], None), ('node', node_command(web), web)):
        trace = os.path.join(work, f'{name}.{side}.trace')
        shot = os.path.join(work, f'{name}.{side}.png')
        full = command + [trace if a == 'TRACE' else shot if a == 'SHOT' else a for a in args]
        env = dict(os.environ, NODE_PATH='/usr/share/nodejs')
        done = subprocess.run(full, cwd=cwd, env=env, capture_output=True, text=True, timeout=1800)
        if done.returncode != 0:
            raise RuntimeError(f'{side} {name}: status {done.returncode}: {done.stderr.strip()[-500:]}')
        outputs.append((trace, shot))
    return outputs


def node_checks(args, work, fails):
    for n in range(args.replays):
        replay = os.path.join(work, f'game{n}.replay')
        make_replay(replay, 104729 * (n + 1), 6000)
        (lt, ls), (nt, ns) = run_both(args.native, args.web, work, f'game{n}',
                                      ['--headless', '--replay', replay, '--trace', 'TRACE', '--trace-sprites',
                                       '--screenshot', 'SHOT'])
        a, b = open(lt, 'rb').read(), open(nt, 'rb').read()
        frames = a.count(b'\n')
        states = [line.split(b'"state":', 1)[1].split(b',', 1)[0] for line in a.splitlines()]
        deaths = sum(1 for x, y in zip(states, states[1:]) if y == b'3' and x != b'3')
        same = a == b
        detail = ''
        if not same:
            for i, (la, lb) in enumerate(zip(a.split(b'\n'), b.split(b'\n'))):
                if la != lb:
                    detail = f': line {i + 1} differs first'
                    break
            else:
                detail = f': {frames} lines against {len(b.splitlines())}'
        fails.check(same and frames > 1000 and deaths > 0,
                    f'node: replay {n}: {frames} traced frames with sprites, {deaths} ships lost ({len(a)} bytes), '
                    f'same as Linux{detail}')
        diffs = pixel_differences(png_pixels(ls), png_pixels(ns))
        fails.check(text_shading_only(diffs), f'node: replay {n}: last picture {describe(diffs)}')
    # The title as Linux and Node draw it, text included.
    (_, ls), (_, ns) = run_both(args.native, args.web, work, 'title',
                                ['--headless', '--seed', '5', '--frames', '30', '--screenshot', 'SHOT'])
    diffs = pixel_differences(png_pixels(ls), png_pixels(ns))
    fails.check(text_shading_only(diffs), f'node: title picture {describe(diffs)}')
    return ls


# --------------------------------------------------------------------------
# Chromium


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *a):
        pass


class Browser:
    FLAGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
             '--disable-background-networking', '--disable-component-update', '--disable-sync',
             '--remote-debugging-address=127.0.0.1', '--remote-debugging-port=0',
             '--window-size=1400,1200', '--autoplay-policy=user-gesture-required']

    def __init__(self, work):
        self.profile = tempfile.mkdtemp(prefix='zephra-chromium-', dir=work)
        self.proc = subprocess.Popen(['chromium', *self.FLAGS, f'--user-data-dir={self.profile}', 'about:blank'],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        port_file = os.path.join(self.profile, 'DevToolsActivePort')
        for _ in range(600):
            if os.path.exists(port_file) and open(port_file).read().count('\n') >= 1:
                break
            time.sleep(0.1)
        else:
            raise RuntimeError('chromium did not open its DevTools port')
        port = open(port_file).read().split('\n')[0]
        targets = json.load(__import__('urllib.request').request.urlopen(f'http://127.0.0.1:{port}/json'))
        page = next(t for t in targets if t['type'] == 'page')
        self.ws = websocket.create_connection(page['webSocketDebuggerUrl'], timeout=60)
        self.next_id = 0
        self.events = []

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({'id': self.next_id, 'method': method, 'params': params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get('id') == self.next_id:
                if 'error' in msg:
                    raise RuntimeError(f'{method}: {msg["error"]}')
                return msg.get('result', {})
            self.events.append(msg)

    def pump(self, seconds):
        """Gathers events for a while."""
        end = time.time() + seconds
        while time.time() < end:
            self.ws.settimeout(max(0.01, end - time.time()))
            try:
                self.events.append(json.loads(self.ws.recv()))
            except websocket.WebSocketTimeoutException:
                break
        self.ws.settimeout(60)

    def evaluate(self, expression):
        r = self.call('Runtime.evaluate', expression=expression, returnByValue=True, awaitPromise=True)
        if 'exceptionDetails' in r:
            raise RuntimeError(f'{expression}: {r["exceptionDetails"]}')
        return r['result'].get('value')

    def console_lines(self):
        lines = []
        for e in self.events:
            if e.get('method') == 'Runtime.consoleAPICalled':
                for a in e['params']['args']:
                    if a.get('type') == 'string':
                        lines.append((e['params']['timestamp'], a['value']))
        return lines

    def cpu_seconds(self):
        """User and system time of the browser and all its children so far."""
        tick = os.sysconf('SC_CLK_TCK')
        total = 0
        pids = {self.proc.pid}
        changed = True
        stats = {}
        for entry in os.listdir('/proc'):
            if entry.isdigit():
                try:
                    stats[int(entry)] = open(f'/proc/{entry}/stat').read().rsplit(')', 1)[1].split()
                except OSError:
                    pass
        while changed:
            changed = False
            for pid, f in stats.items():
                if pid not in pids and int(f[1]) in pids:
                    pids.add(pid)
                    changed = True
        for pid in pids:
            if pid in stats:
                total += int(stats[pid][11]) + int(stats[pid][12])
        return total / tick

    def close(self):
        try:
            self.ws.close()
        except Exception:
            pass
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        shutil.rmtree(self.profile, ignore_errors=True)


def trace_frames(lines):
    frames = []
    for stamp, text in lines:
        if text.startswith('{"frame":'):
            frames.append((stamp, json.loads(text)))
    return frames


def canvas_pixels(browser):
    """The canvas's 650 x 490 pixels as the game drew them."""
    data = browser.evaluate('''(() => {
        const c = document.getElementById('canvas');
        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let s = ''; for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
        return [c.width, c.height, btoa(s)]; })()''')
    w, h, b64 = data
    raw = base64.b64decode(b64)
    rows = [[tuple(raw[(y * w + x) * 3:(y * w + x) * 3 + 3]) for x in range(w)] for y in range(h)]
    return w, h, rows


def browser_checks(args, work, fails, linux_title):
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0),
                                             functools.partial(QuietHandler, directory=args.dist))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f'http://127.0.0.1:{server.server_address[1]}/?--seed=5&--trace=-'
    browser = Browser(work)
    try:
        browser.call('Runtime.enable')
        browser.call('Page.enable')
        browser.call('Emulation.setFocusEmulationEnabled', enabled=True)
        # The player's settings, kept by the page: C fires too, and a line
        # the game cannot take.
        settings = 'fire = Z, C\\njump = Space\\n'
        browser.call('Page.addScriptToEvaluateOnNewDocument',
                     source=f"localStorage.setItem('zephra/settings.conf', '{settings}');")
        started = time.time() * 1000
        browser.call('Page.navigate', url=url)
        title = []
        for _ in range(600):
            browser.pump(0.1)
            title = trace_frames(browser.console_lines())
            if len(title) >= 30:
                break
        fails.check(len(title) >= 30 and all(f['state'] == TITLE for _, f in title),
                    f'chromium: the page runs the title ({len(title)} frames traced)')
        if not title:
            return
        first_ms = title[0][0] - started
        shot = os.path.join(work, 'chromium-page.png')
        with open(shot, 'wb') as f:
            f.write(base64.b64decode(browser.call('Page.captureScreenshot', format='png')['data']))
        canvas = canvas_pixels(browser)
        side_panel = lambda d: 480 <= d[0] < 640  # the frame rate shown there is the browser's own
        # The window writes the keys and the practice choice over the title.
        overlaid = lambda d: 318 <= d[1] < 358 or 392 <= d[1] < 430 or d[1] >= 440
        diffs = [d for d in pixel_differences(png_pixels(linux_title), canvas) if not side_panel(d)]
        game = [d for d in diffs if not overlaid(d)]
        fails.check(canvas[2][50][320] == NAVY and text_shading_only(game),
                    f'chromium: title pixels against Linux (frame rate panel and overlays aside): {describe(game)}')
        band = {canvas[2][y][x] for y in range(440, 490) for x in range(650)}
        fails.check(len(band) > 10 and len(diffs) > len(game),
                    f'chromium: the keys and the practice choice over the title ({len(band)} colours in the band)')
        told = [text for _, text in browser.console_lines() if 'settings.conf' in text]
        fails.check(told == ["zephra: localStorage:zephra/settings.conf:2: unknown action 'jump' (the actions are "
                             "up, down, left, right, fire, repair, pause, fullscreen, rotate, autofire, "
                             "focuspause, rotation); the line is left out"],
                    f'chromium: the settings in the page\'s storage are read, a bad line named: {told}')
        layout = browser.evaluate('''(() => { const r = document.getElementById('canvas').getBoundingClientRect();
            return [r.left, r.top, r.width, r.height, window.innerWidth, window.innerHeight,
                    getComputedStyle(document.getElementById('canvas')).imageRendering]; })()''')
        left, top, width, height, vw, vh, rendering = layout
        scale = width / 650
        fails.check(scale == int(scale) and height == 490 * scale and rendering == 'pixelated'
                    and left == int(left) and top == int(top) and abs(left - (vw - width) / 2) <= 1 and (650 * (scale + 1) > vw or 490 * (scale + 1) > vh),
                    f'chromium: picture at {width:g}x{height:g} (x{scale:g}) in a {vw}x{vh} page, {rendering}')

        # The screenshot shows each game pixel as a whole square of the scale's size.
        page = png_pixels(shot)
        blurred = [(x, y) for y in range(0, 490, 7) for x in range(0, 650, 7)
                   for j in range(int(scale)) for i in range(int(scale))
                   if page[2][int(top + y * scale) + j][int(left + x * scale) + i] != canvas[2][y][x]]
        fails.check(not blurred, f'chromium: the page shows the canvas sharp ({len(blurred)} sampled pixels off)')

        cpu = None
        if args.figures:
            before = browser.cpu_seconds()
            browser.pump(10)
            cpu = browser.cpu_seconds() - before

        # C, which the stored settings gave to fire, held for a moment: the
        # game starts and its frames go on.
        count_before = len(trace_frames(browser.console_lines()))
        key = dict(key='c', code='KeyC', windowsVirtualKeyCode=67, nativeVirtualKeyCode=67, text='c')
        browser.call('Input.dispatchKeyEvent', type='keyDown', **key)
        browser.pump(0.3)
        browser.call('Input.dispatchKeyEvent', type='keyUp', **{k: v for k, v in key.items() if k != 'text'})
        browser.pump(2.0)
        after = [f for _, f in trace_frames(browser.console_lines())[count_before:]]
        playing = [f for f in after if f['state'] == PLAY]
        moved = len({(f['stage']['counter'], f['stage']['time'], f['hai'], f['haicount']) for f in playing})
        fails.check(len(playing) >= 30 and moved >= 30,
                    f'chromium: a key of the stored settings starts a game: {len(playing)} frames of play, '
                    f'{moved} different')
        play_shot = os.path.join(work, 'chromium-play.png')
        with open(play_shot, 'wb') as f:
            f.write(base64.b64decode(browser.call('Page.captureScreenshot', format='png')['data']))
        print(f'screenshots: {shot} {play_shot}')
        if args.figures:
            print(f'figure: first title frame {first_ms:.0f} ms after the navigation began')
            print(f'figure: browser processes used {cpu:.2f} s of CPU in 10 s of title')
    finally:
        browser.close()
        server.shutdown()


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('--native', required=True, help='the Linux program')
    p.add_argument('--web', required=True, help='the browser build tree (holds web/zephra_node.js and the font)')
    p.add_argument('--dist', required=True, help='the page folder tools/web.sh made')
    p.add_argument('--replays', type=int, default=3)
    p.add_argument('--figures', action='store_true')
    p.add_argument('--only', choices=['node', 'chromium'])
    p.add_argument('--keep', help='a folder to keep the outputs in')
    args = p.parse_args()
    args.native, args.web, args.dist = map(os.path.abspath, (args.native, args.web, args.dist))
    work = args.keep or tempfile.mkdtemp(prefix='zephra-web-')
    os.makedirs(work, exist_ok=True)
    fails = Failures()
    try:
        linux_title = None
        if args.only != 'chromium':
            linux_title = node_checks(args, work, fails)
        if args.only != 'node':
            if linux_title is None:
                (_, linux_title), _ = run_both(args.native, args.web, work, 'title',
                                               ['--headless', '--seed', '5', '--frames', '30', '--screenshot', 'SHOT'])
            browser_checks(args, work, fails, linux_title)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    if fails.items:
        print(f'{len(fails.items)} web checks failed', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
