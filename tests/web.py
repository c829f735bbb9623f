#!/usr/bin/python3
"""The browser build against the Linux build.

    web.py --native BUILD/zephra --web BUILD-WEB --dist DIST [--replays N] [--figures]
    web.py --native BUILD/zephra --web BUILD-WEB --only figures --dist BEFORE --dist AFTER

Under Node, the WebAssembly program plays long replays (deaths, restarts,
uneven ticks and stalls) headless and must write the Linux program's traces,
sprite trees included, byte for byte, and the same last picture (text edges
may be shaded a level apart). In headless Chromium, served on 127.0.0.1 only,
the page must show the title screen with the Linux program's pixels (what the
window writes over the title aside), sharp at a whole scale; the settings kept
in the page's local storage must be read, a bad line named on the console;
and a key they give must start a game whose frames go on; P pauses
without catching up after, Escape never ends the game, and a hidden page
stops its frames. On phone-sized pages (touch emulated) nothing is off
screen, the controls sit below the picture or beside it, and large windows
fill with a sharp prescaled picture. Touch play: a tap on the title starts a
game, a drag moves the ship by the finger's movement, a held finger fires,
the repair button repairs, and the replay recorded from it gives the same
trace on Linux. The page's own faults (tests/web_page.py): the turned
picture's layout and steering, a new version's takeover on the next visit
and its files checked against its hashes, a dropped file over 64 MB
refused; and offline, a page visited once plays with the network cut. --figures also
reports the bundle's size, the time to the first title frame from a warm
cache and the CPU the browser's processes use while the title runs for ten
seconds.
"""
import argparse
import base64
import functools
import gzip
import hashlib
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

import websocket  # Debian: python3-websocket

from e2e import Png, make_replay
import web_page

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

    def status(self, what='checks'):
        """The exit status, with a line on how many failed when any did."""
        if self.items:
            print(f'{len(self.items)} {what} failed', file=sys.stderr)
        return 1 if self.items else 0

    def finish(self, work):
        """The exit status; the work folder goes when all passed, and is
        named to be looked into when any failed."""
        if self.status() == 0:
            shutil.rmtree(work, ignore_errors=True)
            return 0
        print(f'(what is left: {work})')
        return 1


class Beside(threading.Thread):
    """Runs a function on a thread of its own; join() raises what it raised."""

    def __init__(self, function, *args):
        super().__init__(daemon=True)
        self.function, self.args, self.error = function, args, None
        self.start()

    def run(self):
        try:
            self.function(*self.args)
        except BaseException as e:  # handed to join()
            self.error = e

    def join(self, timeout=None):
        super().join(timeout)
        if self.error:
            raise self.error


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


# --------------------------------------------------------------------------
# Chromium


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *a):
        pass


class Site:
    """A folder served on 127.0.0.1, which can be cut off the network: then
    every request is dropped unanswered."""

    def __init__(self, folder):
        site = self

        class Handler(QuietHandler):
            def handle_one_request(self):
                if site.offline:
                    self.raw_requestline = self.rfile.readline(65537)
                    self.close_connection = True
                    return
                super().handle_one_request()

        self.offline = False
        self.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(Handler, directory=folder))
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = f'http://127.0.0.1:{self.server.server_address[1]}/'

    def close(self):
        self.server.shutdown()


class Browser:
    FLAGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
             '--disable-background-networking', '--disable-component-update', '--disable-sync',
             '--remote-debugging-address=127.0.0.1', '--remote-debugging-port=0',
             '--window-size=1400,1200', '--autoplay-policy=user-gesture-required']

    def __init__(self, work, profile=None):
        """A browser of a profile of its own, removed when it closes; or of
        the profile folder given, which stays (a browser started again on it)."""
        self.keep_profile = profile is not None
        self.profile = profile or tempfile.mkdtemp(prefix='zephra-chromium-', dir=work)
        if self.keep_profile:
            os.makedirs(profile, exist_ok=True)
            # The port of the browser before is not this one's.
            if os.path.exists(os.path.join(profile, 'DevToolsActivePort')):
                os.remove(os.path.join(profile, 'DevToolsActivePort'))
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

    def open(self, url, frames=1, timeout=60):
        """Navigates afresh (console events from before are dropped) and waits
        for the game's first traced frames; returns them."""
        self.call('Page.navigate', url='about:blank')  # the page before stops printing
        self.pump(0.3)
        self.events = []
        self.call('Page.navigate', url=url)
        return self.wait_frames(frames, timeout)

    def wait_frames(self, count, timeout=60, after=0):
        """Pumps until count traced frames have come after the first after."""
        end = time.time() + timeout
        while True:
            frames = [f for _, f in trace_frames(self.console_lines())[after:]]
            if len(frames) >= count or time.time() > end:
                return frames
            self.pump(0.1)

    def key(self, key, code, vk, modifiers=0):
        down = dict(key=key, code=code, windowsVirtualKeyCode=vk, nativeVirtualKeyCode=vk, modifiers=modifiers)
        self.call('Input.dispatchKeyEvent', type='keyDown', **down, **({'text': key} if len(key) == 1 else {}))
        self.pump(0.1)
        self.call('Input.dispatchKeyEvent', type='keyUp', **down)

    def touch(self, kind, points=()):
        self.call('Input.dispatchTouchEvent', type=kind,
                  touchPoints=[dict(x=x, y=y, id=i) for i, (x, y) in points])

    def tap(self, x, y, finger=1):
        self.touch('touchStart', [(finger, (x, y))])
        self.pump(0.05)
        self.touch('touchEnd')

    def rect(self, selector):
        """left, top, width, height of an element, or None when it is not shown."""
        return self.evaluate(f'''(() => {{ const e = document.querySelector({json.dumps(selector)});
            if (!e || getComputedStyle(e).display === 'none' || e.offsetParent === null) return null;
            const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; }})()''')

    def screenshot(self, path):
        with open(path, 'wb') as f:
            f.write(base64.b64decode(self.call('Page.captureScreenshot', format='png')['data']))
        return path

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
        if not self.keep_profile:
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
    site = Site(args.dist)
    url = site.url + '?--seed=5&--trace=-'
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
        # The window writes the keys, the practice choice and the settings'
        # problem (overlays/Regions.h) over the title.
        overlaid = lambda d: 318 <= d[1] < 358 or d[1] >= 392 or 44 <= d[1] < 98
        diffs = [d for d in pixel_differences(png_pixels(linux_title), canvas) if not side_panel(d)]
        game = [d for d in diffs if not overlaid(d)]
        fails.check(canvas[2][300][60] == NAVY and text_shading_only(game),
                    f'chromium: title pixels against Linux (frame rate panel and overlays aside): {describe(game)}')
        band = {canvas[2][y][x] for y in range(440, 490) for x in range(650)}
        fails.check(len(band) > 10 and len(diffs) > len(game),
                    f'chromium: the keys and the practice choice over the title ({len(band)} colours in the band)')
        told = [text for _, text in browser.console_lines() if 'settings.conf' in text]
        fails.check(len(told) == 1 and told[0].startswith("zephra: localStorage:zephra/settings.conf:2: unknown action "
                                                          "'jump' (the actions are up, down, left, right, fire, "),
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
        pause_checks(browser, fails)
        shots = layout_checks(browser, site, work, fails, linux_title)
        touch_checks(args, browser, site, work, fails)
        shots += web_page.rotation_checks(browser, site, work, fails)
        shots += web_page.phone_checks(browser, site, work, fails)
        shots += web_page.drop_checks(browser, site, work, fails)
        web_page.offline_checks(browser, args.dist, work, fails)
        print(f'screenshots: {shot} {play_shot} {" ".join(shots)}')
        if args.figures:
            print(f'figure: {bundle_figures(args.dist)}')
            print(f'figure: first title frame {first_ms:.0f} ms after the first navigation began; from a warm '
                  f'cache {", ".join(f"{t:.0f}" for t in warm_title_times(browser, url))} ms')
            print(f'figure: browser processes used {cpu:.2f} s of CPU in 10 s of title')
    finally:
        browser.close()
        site.close()


def new_frames(browser, since):
    """The traced frames that came after the first since."""
    return [f for _, f in trace_frames(browser.console_lines())[since:]]


def frame_count(browser):
    return len(trace_frames(browser.console_lines()))


def pause_checks(browser, fails):
    """While a game runs: P pauses and the game goes on without catching up;
    Escape leaves it running; a hidden page stops its frames and shows
    them again paused, to go on from the pause button."""
    P = ('p', 'KeyP', 80)
    browser.key(*P)
    browser.pump(0.3)  # the key is handled by the next animation frame
    since = frame_count(browser)
    browser.pump(1.0)
    during = new_frames(browser, since)
    label = browser.evaluate("document.getElementById('pause').textContent")
    browser.key(*P)
    resumed = browser.wait_frames(5, 10, after=since + len(during))
    fails.check(not during and label == 'Go on' and len(resumed) >= 5 and resumed[0]['move'] <= 2,
                f'chromium: P pauses ({len(during)} frames in a second, button "{label}") and goes on '
                f'without catching up (first frame after moves {resumed[0]["move"] if resumed else None} steps)')

    browser.key('Escape', 'Escape', 27)
    since = frame_count(browser)
    browser.pump(1.0)
    after = new_frames(browser, since)
    status = browser.evaluate("document.getElementById('status').textContent")
    fails.check(len(after) >= 20 and 'ended' not in status,
                f'chromium: Escape leaves the game running ({len(after)} frames in a second after it, '
                f'status "{status}")')

    # The page hidden, as when its tab is left: the game pauses itself.
    hide_page(browser, True)
    browser.pump(0.5)
    state = browser.evaluate('document.visibilityState')
    since = frame_count(browser)
    browser.pump(1.0)
    hide_page(browser, False)
    browser.pump(1.0)
    hidden = new_frames(browser, since)
    paused = browser.evaluate("document.getElementById('pause').textContent")
    since = frame_count(browser)
    browser.evaluate("document.getElementById('pause').click()")
    back = browser.wait_frames(5, 10, after=since)
    fails.check(state == 'hidden' and not hidden and paused == 'Go on' and len(back) >= 5 and back[0]['move'] <= 2,
                f'chromium: a hidden page ({state}) stops its frames ({len(hidden)} while hidden and after), comes back '
                f'paused ("{paused}") and its button goes on without catching up '
                f'(first frame moves {back[0]["move"] if back else None} steps)')


def hide_page(browser, hidden):
    """Another tab comes to the front, and goes: the page is hidden, as a
    phone's browser hides it when the player switches away."""
    if hidden:
        # Focus emulation keeps a page shown whatever covers it.
        browser.call('Emulation.setFocusEmulationEnabled', enabled=False)
        browser.cover = browser.call('Target.createTarget', url='about:blank')['targetId']
    else:
        browser.call('Target.closeTarget', targetId=browser.cover)
        browser.call('Emulation.setFocusEmulationEnabled', enabled=True)


def layout_checks(browser, site, work, fails, linux_title):
    """Phone and desktop sizes: nothing off screen, the controls below the
    picture in portrait and beside it in landscape, touch controls after the
    first touch; large windows filled with a sharp prescaled picture."""
    shots = []
    cases = [  # width, height, device pixels per CSS pixel, a phone, where the controls go
        (390, 844, 3, True, 'below'), (844, 390, 3, True, 'beside'), (500, 500, 1, False, None),
        (1280, 720, 1, False, None), (1920, 1080, 1, False, None)]
    for w, h, dpr, phone, where in cases:
        browser.call('Emulation.setDeviceMetricsOverride', width=w, height=h, deviceScaleFactor=dpr, mobile=phone)
        browser.call('Emulation.setTouchEmulationEnabled', enabled=phone, maxTouchPoints=5 if phone else 1)
        frames = browser.open(site.url + '?--seed=5&--trace=-', 5)
        if phone:
            # The first touch, off the picture (where it steers too): the
            # touch controls come.
            browser.tap(2, 2)
            browser.pump(0.3)
        picture = browser.rect('#screen')
        parts = {sel: browser.rect(sel) for sel in ('#pause', '#options', '#fullscreen', '#whole', '#repair', '#keys')}
        shown = {k: r for k, r in parts.items() if r}
        inside = lambda r: r[0] >= -0.01 and r[1] >= -0.01 and r[0] + r[2] <= w + 0.01 and r[1] + r[3] <= h + 0.01
        off = [k for k, r in [('picture', picture), *shown.items()] if not inside(r)]
        touch_parts = phone == ('#repair' in shown) and phone == ('#keys' not in shown)
        ok = bool(frames) and not off and touch_parts
        if where == 'below':
            ok = ok and all(r[1] >= picture[1] + picture[3] - 0.01 for r in shown.values()) and picture[2] >= w - 1
        elif where == 'beside':
            ok = ok and all(r[0] >= picture[0] + picture[2] - 0.01 for r in shown.values())
        scale = picture[2] / 650
        fails.check(ok, f'chromium: {w}x{h}: picture {picture[2]:.1f}x{picture[3]:.1f} at ({picture[0]:.1f}, '
                        f'{picture[1]:.1f}), x{scale:.3f}; controls {sorted(shown)}'
                        f'{" below" if where == "below" else " beside" if where == "beside" else ""}; '
                        f'off screen: {off or "nothing"}')
        if phone:
            shots.append(browser.screenshot(os.path.join(work, f'chromium-{w}x{h}.png')))
            # A key: the player has a keyboard after all, and the touch buttons go.
            browser.key('ArrowLeft', 'ArrowLeft', 37)
            browser.pump(0.2)
            gone = browser.rect('#repair') is None and browser.rect('#keys') is not None
            fails.check(gone, f'chromium: {w}x{h}: a key puts the touch buttons away')
        if (w, h) in ((1280, 720), (1920, 1080)):
            # Whole pixels would leave the picture small: it fills the room,
            # drawn by the game on the device's pixels, sharp.
            web_page.sharp_fill_check(browser, linux_title, w, h, fails)
            browser.evaluate("document.getElementById('whole').click()")
            browser.pump(0.2)
            whole = browser.rect('#screen')
            rendering = browser.evaluate("getComputedStyle(document.getElementById('canvas')).imageRendering")
            own = browser.evaluate("[document.getElementById('canvas').width, document.getElementById('canvas').height]")
            fails.check(whole[2] / 650 == int(whole[2] / 650) >= 1 and rendering == 'pixelated' and own == [650, 490],
                        f'chromium: {w}x{h}: "Whole pixels" shows the picture\'s own {own[0]}x{own[1]} pixels at '
                        f'x{whole[2] / 650:g}, {rendering}')
            browser.evaluate("document.getElementById('whole').click()")  # as it was, for later pages
    browser.call('Emulation.clearDeviceMetricsOverride')
    browser.call('Emulation.setTouchEmulationEnabled', enabled=False)
    return shots


def touch_checks(args, browser, site, work, fails):
    """Touch play on a phone in landscape: a tap starts the game, a drag
    moves the ship by the finger's own movement, a held finger fires, the
    repair button repairs; the replay recorded from it is played on Linux."""
    frames_to_play = 1800
    browser.call('Emulation.setDeviceMetricsOverride', width=844, height=390, deviceScaleFactor=2, mobile=True)
    browser.call('Emulation.setTouchEmulationEnabled', enabled=True, maxTouchPoints=5)
    url = site.url + f'?--seed=5&--trace=-&--record=/touch.replay&--frames={frames_to_play}'
    title = browser.open(url, 10)
    r = browser.rect('#screen')
    since = frame_count(browser)
    browser.tap(r[0] + r[2] / 2, r[1] + r[3] / 2)
    started = browser.wait_frames(5, 10, after=since)
    fails.check(bool(title) and any(f['state'] == PLAY for f in started),
                f'chromium: a tap on the title starts a game (states after it: {[f["state"] for f in started[:8]]})')

    # The controls came with the touch: the picture's place is read now.
    browser.pump(0.3)
    r = browser.rect('#screen')
    s = r[2] / 650
    start = (round(r[0] + r[2] * 0.8), round(r[1] + r[3] * 0.9))
    game_move = (-140, -300)  # up and left, where the first enemies fire
    end = (round(start[0] + game_move[0] * s), round(start[1] + game_move[1] * s))
    since = frame_count(browser)
    got, held, followed = drag(browser, start, end, s)
    fails.check(followed, f'chromium: a drag of {end[0] - start[0]}, {end[1] - start[1]} CSS pixels at x{s:.3f} '
                          f'moves the ship {got[0]:g}, {got[1]:g} game pixels (the finger: '
                          f'{(end[0] - start[0]) / s:.2f}, {(end[1] - start[1]) / s:.2f})')
    volleys = [i for i, f in enumerate(held) if '弾' in f['sounds']]
    shots = max((f['counts'] or {}).get('TMyBulletSprite', 0) for f in held)
    fails.check(len(volleys) >= len(held) // 32 and bool(volleys) and volleys[0] <= 3 and shots > 0,
                f'chromium: a finger held {len(held)} frames fires {len(volleys)} volleys (first at frame '
                f'{volleys[0] if volleys else None}), {shots} shots in the air at most')

    # Where the ship now stands the first enemies hit it: then it is repaired.
    deadline = time.time() + 40
    hurt = None
    while time.time() < deadline and not hurt:
        browser.pump(0.1)
        hurt = next((f for f in new_frames(browser, since) if f['player'] and f['player']['life'] < 10), None)
    button = browser.rect('#repair')
    since = frame_count(browser)
    if hurt and button:
        browser.tap(button[0] + button[2] / 2, button[1] + button[3] / 2, finger=2)
    after = browser.wait_frames(10, 10, after=since)
    repaired = next((f for f in after if f['player'] and f['player']['repair'] == 0), None)
    fails.check(bool(hurt and repaired) and repaired['player']['life'] == 10,
                f'chromium: the repair button repairs the ship (hurt to life '
                f'{hurt["player"]["life"] if hurt else None} by frame {hurt["frame"] if hurt else None}; after the '
                f'button: {repaired["player"] if repaired else None})')

    # The game ends at its last frame; its replay is played on Linux. A page
    # that draws slowly (software drawing on a busy machine) gets there
    # later: it is waited for while its frames come.
    seen, stalled = frame_count(browser), time.time() + 20
    while time.time() < stalled and 'ended' not in browser.evaluate("document.getElementById('status').textContent"):
        browser.pump(0.5)
        if frame_count(browser) > seen:
            seen, stalled = frame_count(browser), time.time() + 20
    replay = browser.evaluate("FS.readFile('/touch.replay', {encoding: 'utf8'})")
    page_trace = [t for _, t in browser.console_lines() if t.startswith('{"frame":')]
    replay_file = os.path.join(work, 'touch.replay')
    with open(replay_file, 'w') as f:
        f.write(replay)
    linux_trace = os.path.join(work, 'touch.linux.trace')
    subprocess.run([args.native, '--headless', '--replay', replay_file, '--trace', linux_trace], check=True,
                   timeout=600)
    linux = open(linux_trace, encoding='utf-8').read().splitlines()
    first = next((i for i, (a, b) in enumerate(zip(page_trace, linux)) if a != b), None)
    steering = sum(1 for line in replay.splitlines() if any(d in line.split() for d in ('left', 'right', 'up', 'down')))
    fails.check(len(page_trace) == frames_to_play and page_trace == linux,
                f'chromium: the touch play\'s replay ({len(replay.splitlines())} lines, {steering} with steering, '
                f'{replay.count("button2")} with repair) gives on Linux the page\'s {len(page_trace)} traced '
                f'frames' + ('' if first is None else f'; frame {first + 1} differs'))
    browser.call('Emulation.clearDeviceMetricsOverride')
    browser.call('Emulation.setTouchEmulationEnabled', enabled=False)


def drag(browser, start, end, scale, finger=1):
    """A finger put down at start (CSS pixels), dragged to end and held until
    the ship has stood still for a while: how far the ship went in game
    pixels, the frames meanwhile, and whether that is the finger's way at
    scale CSS pixels a game pixel."""
    last = trace_frames(browser.console_lines())[-1][1]
    since = frame_count(browser)
    browser.touch('touchStart', [(finger, start)])
    for i in range(1, 16):
        browser.pump(0.02)
        browser.touch('touchMove', [(finger, (start[0] + (end[0] - start[0]) * i / 15,
                                              start[1] + (end[1] - start[1]) * i / 15))])
    deadline = time.time() + 15
    while time.time() < deadline:
        browser.pump(0.2)
        held = new_frames(browser, since)
        if len(held) > 60 and len({(f['px'], f['py']) for f in held[-20:]}) == 1:
            break
    browser.touch('touchEnd')
    held = new_frames(browser, since)
    want = ((end[0] - start[0]) / scale, (end[1] - start[1]) / scale)
    got = (held[-1]['px'] - last['px'], held[-1]['py'] - last['py']) if held else (0, 0)

    # The ship moves a whole step a frame (two pixels, more in a frame that
    # makes up for dropped ones) and stops within half its last step of the
    # finger's mark, one pixel at the least.
    def slack(axis):
        steps = [abs(b[axis] - a[axis]) for a, b in zip(held, held[1:]) if b[axis] != a[axis]]
        return max(1.0, steps[-1] / 2 if steps else 0) + 0.01
    return got, held, bool(held) and all(abs(g - w) <= slack(a) for g, w, a in zip(got, want, ('px', 'py')))


def publish_new_version(folder, version):
    """The page in folder, of version, as a newer version of it, its index's
    hash in the worker's list made anew as tools/web.sh makes it; returns
    the newer version."""
    newer = version[::-1]
    index = os.path.join(folder, 'index.html')
    before = open(index, 'rb').read()
    with open(index, 'wb') as f:
        f.write(before.replace(version.encode(), newer.encode()))
    old, new = (hashlib.sha256(t).hexdigest() for t in (before, open(index, 'rb').read()))
    worker = os.path.join(folder, 'sw.js')
    text = open(worker, encoding='utf-8').read().replace(version, newer).replace(old, new)
    with open(worker, 'w', encoding='utf-8') as f:
        f.write(text)
    return newer


def warm_title_times(browser, url, times=3):
    """Milliseconds from a navigation to the first title frame, with the
    page's files already in the browser's caches."""
    found = []
    for _ in range(times):
        browser.call('Page.navigate', url='about:blank')
        browser.pump(0.5)
        browser.events = []
        opened = time.time() * 1000
        browser.call('Page.navigate', url=url)
        frames = browser.wait_frames(1)
        found.append(trace_frames(browser.console_lines())[0][0] - opened if frames else float('nan'))
    return found


def figures_only(args, work):
    """The bundle and the time to the title of each page folder, measured
    in one run, one browser, in turn: before and after a change."""
    browser = Browser(work)
    sites = [Site(d) for d in args.dist_all]
    try:
        browser.call('Runtime.enable')
        browser.call('Page.enable')
        browser.call('Emulation.setFocusEmulationEnabled', enabled=True)
        cold = {}
        for d, site in zip(args.dist_all, sites):
            browser.call('Page.navigate', url='about:blank')
            browser.pump(0.5)
            browser.events = []
            opened = time.time() * 1000
            browser.call('Page.navigate', url=site.url + '?--seed=5&--trace=-')
            frames = browser.wait_frames(1)
            cold[d] = trace_frames(browser.console_lines())[0][0] - opened if frames else float('nan')
        warm = {d: [] for d in args.dist_all}
        for _ in range(5):
            for d, site in zip(args.dist_all, sites):
                warm[d] += warm_title_times(browser, site.url + '?--seed=5&--trace=-', 1)
        for d, site in zip(args.dist_all, sites):
            browser.open(site.url + '?--seed=5&--trace=-', 30)
            before = browser.cpu_seconds()
            browser.pump(10)
            cpu = browser.cpu_seconds() - before
            print(f'figure: {d}: {bundle_figures(d)}')
            print(f'figure: {d}: first title frame {cold[d]:.0f} ms after the first navigation; from a warm cache '
                  f'{", ".join(f"{t:.0f}" for t in warm[d])} ms (median {sorted(warm[d])[len(warm[d]) // 2]:.0f}); '
                  f'{cpu:.2f} s of CPU in 10 s of title')
    finally:
        browser.close()
        for site in sites:
            site.close()


def bundle_figures(dist):
    """What the page loads to play, in bytes and gzipped."""
    total = zipped = 0
    parts = []
    for name in ('index.html', 'index.js', 'index.wasm', 'index.data', 'manifest.webmanifest', 'sw.js', 'replays.js'):
        if not os.path.exists(os.path.join(dist, name)):
            continue  # an older page, without it
        data = open(os.path.join(dist, name), 'rb').read()
        z = len(gzip.compress(data, 9))
        total += len(data)
        zipped += z
        parts.append(f'{name} {len(data)} ({z})')
    return f'bundle {total} bytes, {zipped} gzipped: ' + ', '.join(parts)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('--native', required=True, help='the Linux program')
    p.add_argument('--web', required=True, help='the browser build tree (holds web/zephra_node.js and the font)')
    p.add_argument('--dist', required=True, action='append', dest='dist_all',
                   help='the page folder tools/web.sh made (with --only figures, one or more to measure side by side)')
    p.add_argument('--replays', type=int, default=3)
    p.add_argument('--figures', action='store_true')
    p.add_argument('--only', choices=['node', 'chromium', 'figures'])
    p.add_argument('--keep', help='a folder to keep the outputs in')
    args = p.parse_args()
    args.dist_all = [os.path.abspath(d) for d in args.dist_all]
    args.dist = args.dist_all[0]
    args.native, args.web = map(os.path.abspath, (args.native, args.web))
    work = args.keep or tempfile.mkdtemp(prefix='zephra-web-')
    os.makedirs(work, exist_ok=True)
    fails = Failures()
    try:
        if args.only == 'figures':
            figures_only(args, work)
            return 0
        # The Node runs keep a core busy each while the browser mostly waits
        # for its frames: side by side where there are cores to spare.
        beside = args.only is None and (os.cpu_count() or 1) >= 4
        node = None
        if args.only != 'chromium':
            if beside:
                node = Beside(node_checks, args, work, fails)
            else:
                node_checks(args, work, fails)
        if args.only != 'node':
            (_, linux_title), _ = run_both(args.native, args.web, work, 'chromium-title',
                                           ['--headless', '--seed', '5', '--frames', '30', '--screenshot', 'SHOT'])
            browser_checks(args, work, fails, linux_title)
        if node:
            node.join()
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    return fails.status('web checks')


if __name__ == '__main__':
    sys.exit(main())
