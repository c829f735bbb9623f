"""The page's own faults, checked in headless Chromium by tests/web.py: the
picture turned for a monitor on its side, laid out and steered in its turn;
a large page filled sharp by the game on the device's pixels; a phone's
page whose texts over the picture read (12 CSS pixels or more) and where a
finger steers from below the picture as on it; a new version that takes
over on the next visit only, its files each checked against the version's
hash; a dropped file larger than any replay refused with one line on the
page."""
import base64
import hashlib
import json
import math
import os
import shutil
import time

import e2e
import web  # the browser, the site and the traces of tests/web.py (read when the checks run)

TURNED = (490, 650)  # the picture turned 90 degrees
READABLE = 12  # CSS pixels: the smallest text the game may write over its picture

# Where the game's layer writes over the title (overlays/Regions.h), and the
# side panel's column, whose frame rate is the browser's own.
TITLE_OVERLAID = [(0, 0, 650, 40), (44, 44, 596, 98), (44, 318, 596, 440), (424, 146, 598, 354),
                  (40, 440, 600, 490), (480, 0, 640, 490)]


def picture_rect(cw, ch, pw=650, ph=490):
    """Where the game places a smooth picture on its canvas (FitPicture in
    devices/video/PictureFit.cpp): left, top, width, height."""
    if cw * ph <= ch * pw:
        pic_w, pic_h = cw, min(ch, (2 * ph * cw + pw) // (2 * pw))
    else:
        pic_w, pic_h = min(cw, (2 * pw * ch + ph) // (2 * ph)), ch
    return (cw - pic_w) // 2, (ch - pic_h) // 2, pic_w, pic_h


def canvas_rows(browser, x, w, rows):
    """RGB tuples of the canvas's pixels from x, w wide, in each row asked."""
    data = browser.evaluate(f"""(() => {{ const c = document.getElementById('canvas').getContext('2d');
        return {list(rows)}.map(y => {{ const d = c.getImageData({x}, y, {w}, 1).data; let s = '';
            for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
            return btoa(s); }}); }})()""")
    out = []
    for b64 in data:
        raw = base64.b64decode(b64)
        out.append([tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)])
    return out


def sharp_fill_check(browser, linux_title, w, h, fails):
    """A page the picture fills at no whole scale: the canvas is its box in
    device pixels, which the browser shows one to one, and the game's
    scaling is sharp: a device pixel that lies within one game pixel has
    that pixel's colour, and only one where two game pixels meet mixes
    them (the title against the Linux program's, its overlays aside)."""
    cw, ch, css_w, css_h, dpr = browser.evaluate("""(() => { const c = document.getElementById('canvas');
        const r = c.getBoundingClientRect(); return [c.width, c.height, r.width, r.height, devicePixelRatio]; })()""")
    one_to_one = abs(cw - css_w * dpr) < 0.01 and abs(ch - css_h * dpr) < 0.01
    game = web.png_pixels(linux_title)[2]
    left, top, pw, ph = picture_rect(cw, ch)
    scale = pw / 650
    rows = list(range(top, top + ph, 5))
    overlaid = lambda gx, gy: any(a <= gx < c and b <= gy < d for a, b, c, d in TITLE_OVERLAID)
    touched = lambda at, size, whole: range(math.floor(at * whole / size), math.ceil((at + 1) * whole / size))
    blurred, mixed, seen = [], 0, 0
    for y, row in zip(rows, canvas_rows(browser, left, pw, rows)):
        gys = touched(y - top, ph, 490)
        for x, got in enumerate(row):
            gxs = touched(x, pw, 650)
            if any(overlaid(gx, gy) for gx in gxs for gy in gys):
                continue
            near = [game[gy][gx] for gy in gys for gx in gxs]
            seen += 1
            if len(near) == 1:
                ok = all(abs(a - b) <= 1 for a, b in zip(got, near[0]))
            else:
                ok = all(min(n[i] for n in near) - 1 <= got[i] <= max(n[i] for n in near) + 1 for i in range(3))
                mixed += got not in near
            if not ok:
                blurred.append((x, y, got, near))
    fails.check(one_to_one and 1.05 * int(scale) < scale and seen > 10000 and not blurred,
                f'chromium: {w}x{h}: the picture fills the page at x{scale:.3f} on a canvas of {cw}x{ch} device '
                f'pixels shown {css_w:g}x{css_h:g} (one to one: {one_to_one}); of {seen} sampled pixels, {mixed} mix '
                f'two game pixels where they meet, {len(blurred)} blur further{": " + str(blurred[:3]) if blurred else ""}')


def rotation_checks(browser, site, work, fails):
    """--rotate 90 at a phone's and a laptop's size: the picture takes the
    turned canvas's shape, inside the page, and a finger's drag moves the
    ship as the turned picture shows it (a drag to the right moves it up,
    one up moves it left)."""
    shots = []
    for w, h, dpr, phone in ((390, 844, 3, True), (1280, 720, 1, False)):
        browser.call('Emulation.setDeviceMetricsOverride', width=w, height=h, deviceScaleFactor=dpr, mobile=phone)
        browser.call('Emulation.setTouchEmulationEnabled', enabled=True, maxTouchPoints=5)
        browser.open(site.url + '?--seed=5&--trace=-&--rotate=90', 5)
        r = browser.rect('#screen')
        since = web.frame_count(browser)
        browser.tap(r[0] + r[2] / 2, r[1] + r[3] / 2)
        started = browser.wait_frames(5, 10, after=since)
        browser.pump(0.5)  # the touch controls come, and the picture makes room for them
        r = browser.rect('#screen')
        canvas = browser.evaluate("[document.getElementById('canvas').width, document.getElementById('canvas').height]")
        aspect = r[2] / r[3]
        inside = r[0] >= -0.01 and r[1] >= -0.01 and r[0] + r[2] <= w + 0.01 and r[1] + r[3] <= h + 0.01
        # The canvas takes the turned shape: the picture's own pixels, or
        # the device's that it fills.
        shape = canvas[0] / canvas[1]
        fails.check(abs(shape - TURNED[0] / TURNED[1]) < 0.01 and abs(aspect - TURNED[0] / TURNED[1]) < 0.01 and inside,
                    f'chromium: {w}x{h} turned 90: the canvas {canvas[0]}x{canvas[1]} shown {r[2]:.1f}x{r[3]:.1f} '
                    f'at ({r[0]:.1f}, {r[1]:.1f}), inside the page: {inside}')
        s = r[2] / TURNED[0]
        last = web.trace_frames(browser.console_lines())[-1][1]
        start = (round(r[0] + r[2] * 0.5), round(r[1] + r[3] * 0.5))
        drag = (round(60 * s), round(-40 * s))  # right and up on the screen
        since = web.frame_count(browser)
        browser.touch('touchStart', [(1, start)])
        for i in range(1, 11):
            browser.pump(0.02)
            browser.touch('touchMove', [(1, (start[0] + drag[0] * i / 10, start[1] + drag[1] * i / 10))])
        deadline = time.time() + 10
        held = []
        while time.time() < deadline:
            browser.pump(0.2)
            held = web.new_frames(browser, since)
            if len(held) > 40 and len({(f['px'], f['py']) for f in held[-15:]}) == 1:
                break
        shots.append(browser.screenshot(os.path.join(work, f'chromium-turned-{w}x{h}.png')))
        browser.touch('touchEnd')
        # Turned clockwise, the screen's right is the game's up and its down
        # the game's right: the ship goes (drag y, -drag x) over the scale.
        want = (drag[1] / s, -drag[0] / s)
        got = (held[-1]['px'] - last['px'], held[-1]['py'] - last['py']) if held else (0, 0)
        fails.check(any(f['state'] == web.PLAY for f in started) and all(abs(g - x) <= 3 for g, x in zip(got, want)),
                    f'chromium: {w}x{h} turned 90: a drag of {drag[0]}, {drag[1]} CSS pixels at x{s:.3f} moves the ship '
                    f'{got[0]:g}, {got[1]:g} game pixels (as the turned picture shows it: {want[0]:.1f}, {want[1]:.1f})')
    browser.call('Emulation.clearDeviceMetricsOverride')
    browser.call('Emulation.setTouchEmulationEnabled', enabled=False)
    return shots


def drop_checks(browser, site, work, fails):
    """A file dropped on the page that is larger than any replay is refused
    before it is read, with one line on the page; the game goes on."""
    browser.open(site.url + '?--seed=5&--trace=-', 5)
    since = web.frame_count(browser)
    said = browser.evaluate("""(() => {
        const big = new File([new Uint8Array(65 * 1024 * 1024)], 'huge.replay');
        const dt = new DataTransfer();
        dt.items.add(big);
        window.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, cancelable: true }));
        return document.getElementById('status').textContent; })()""")
    browser.pump(1.0)
    after = web.new_frames(browser, since)
    watching = browser.evaluate('window.zephraReplays.watching()')
    shot = browser.screenshot(os.path.join(work, 'chromium-drop.png'))
    fails.check(said == 'huge.replay is 65 MB, more than any replay (64 MB at most): it is not read.'
                and len(after) >= 20 and not watching,
                f'chromium: a 65 MB file dropped on the page: "{said}", {len(after)} frames on after it, '
                f'watching: {watching}')
    return [shot]


def offline_checks(browser, dist, work, fails):
    """The service worker: a page visited once plays with no network. A new
    version published while the old is kept installs beside it, checked file
    by file against its hashes (a version with a file not its own is never
    kept), and takes over on the next visit, the one after its install: the
    page open meanwhile keeps the files it started with."""
    folder = os.path.join(work, 'site')
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(dist, folder)
    site = web.Site(folder)
    meta = "document.querySelector('meta[name=zephra-version]').content"
    offline = dict(latency=0, downloadThroughput=-1, uploadThroughput=-1)
    try:
        version = browser.open(site.url + '?--seed=5&--trace=-', 5) and browser.evaluate(meta)
        kept = browser.evaluate("""navigator.serviceWorker.ready.then(() => new Promise(done => {
            if (navigator.serviceWorker.controller) done(true);
            navigator.serviceWorker.addEventListener('controllerchange', () => done(true));
            setTimeout(() => done(false), 20000); }))""")
        browser.call('Network.enable')
        browser.call('Network.emulateNetworkConditions', offline=True, **offline)
        site.offline = True
        title = browser.open(site.url + '?--seed=5&--trace=-', 30, timeout=60)
        since = web.frame_count(browser)
        browser.key('z', 'KeyZ', 90)
        play = [f for f in browser.wait_frames(30, 10, after=since) if f['state'] == web.PLAY]
        fails.check(kept and len(title) >= 30 and len(play) >= 10,
                    f'chromium: offline, the page kept by its service worker (version {version}) plays: '
                    f'{len(title)} title frames, {len(play)} frames of play after a key')
        browser.call('Network.emulateNetworkConditions', offline=False, **offline)
        site.offline = False

        def publish(name, replays_js_extra=''):
            """A new version of the page's index and worker, the index's hash
            in the worker's list made anew as tools/web.sh makes it; and
            replays.js given bytes that are not the ones its hash names, when
            asked."""
            index = os.path.join(folder, 'index.html')
            before = open(index, encoding='utf-8').read()
            old = hashlib.sha256(before.encode()).hexdigest()
            with open(index, 'w', encoding='utf-8') as f:
                f.write(before.replace(published[-1], name))
            new = hashlib.sha256(open(index, 'rb').read()).hexdigest()
            worker = os.path.join(folder, 'sw.js')
            text = open(worker, encoding='utf-8').read().replace(published[-1], name).replace(old, new)
            with open(worker, 'w', encoding='utf-8') as f:
                f.write(text)
            path = os.path.join(folder, 'replays.js')
            with open(path, 'w', encoding='utf-8') as f:
                f.write(replays_js + replays_js_extra)
            published.append(name)

        def caches_settled(want, seconds=20):
            found, deadline = None, time.time() + seconds
            while time.time() < deadline and found != want:
                browser.pump(0.5)
                found = sorted(browser.evaluate('caches.keys()'))
            return found

        replays_js = open(os.path.join(folder, 'replays.js'), encoding='utf-8').read()
        published = [version]
        # A version with a file that is not its own: never kept.
        mixed = version[::-1]
        publish(mixed, '\n// a file of another build\n')
        browser.open(site.url + '?--seed=5&--trace=-', 1)
        refused = caches_settled(['zephra-' + version], 10)
        browser.open(site.url + '?--seed=5&--trace=-', 5)
        still = browser.evaluate(meta)
        fails.check(refused == ['zephra-' + version] and still == version,
                    f'chromium: a version whose file does not match its hash is not kept ({refused}); the page '
                    f'stays {still}')

        # A whole new version: the next visit plays the kept one while the
        # new installs and waits; the kept one stays whole beside it; the
        # visit after plays the new one, and the old is gone.
        newer = version[:8] + version[:8]
        publish(newer)
        browser.open(site.url + '?--seed=5&--trace=-', 1)
        during = browser.evaluate(meta)
        both = caches_settled(sorted(['zephra-' + version, 'zephra-' + newer]))
        waiting = browser.evaluate("navigator.serviceWorker.getRegistration().then(r => !!(r && r.waiting))")
        browser.open(site.url + '?--seed=5&--trace=-', 5)
        after = browser.evaluate(meta)
        left = caches_settled(['zephra-' + newer], 10)
        fails.check(during == version and both == sorted(['zephra-' + version, 'zephra-' + newer]) and waiting
                    and after == newer and left == ['zephra-' + newer],
                    f'chromium: a new version waits beside the kept one while a page of it is open (that visit: '
                    f'{during}, kept then: {both}, waiting: {waiting}) and takes over on the next visit ({after}, '
                    f'kept: {left})')
    finally:
        browser.call('Network.emulateNetworkConditions', offline=False, **offline)
        site.close()


def use_touch_on_title(browser):
    """The pause button touched until the touch controls are out and the game
    goes on: the first touch, on a control, makes the page a touch page
    without steering, so the game stays on its title."""
    for _ in range(4):
        p = browser.rect('#pause')
        browser.tap(p[0] + p[2] / 2, p[1] + p[3] / 2)
        browser.pump(0.5)
        if browser.evaluate("document.body.classList.contains('touch') && "
                            "document.getElementById('pause').textContent === 'Pause'"):
            return True
    return False


def smallest_text_css(browser):
    """The smallest text over the last picture in CSS pixels: its points of
    the picture's pixels (96 to the inch) at the picture's size on the page."""
    points, width = browser.evaluate("[Module._zephra_smallest_text(), document.getElementById('screen')"
                                     ".getBoundingClientRect().width]")
    return points * 4 / 3 * width / 650


# Ten best games, kept as a player's page keeps them.
SCORES = 'zephra-scores 2\\n' + ''.join(
    f'{1000 * n} {600 * n} 2026-12-{10 + n}T19:30:00Z game{n}.replay\\n' for n in range(10, 0, -1))


def phone_checks(browser, site, work, fails):
    """A phone in portrait, 390x844, by touch: every text the game writes
    over its picture (the touch hints and the best scores on the title, the
    practice choice, the repair sign in play, the viewer's line and keys)
    is 12 CSS pixels or more; a drag that starts below the picture moves the
    ship as one on the picture does. Screenshots of the title and of play."""
    shots = []
    browser.call('Emulation.setDeviceMetricsOverride', width=390, height=844, deviceScaleFactor=3, mobile=True)
    browser.call('Emulation.setTouchEmulationEnabled', enabled=True, maxTouchPoints=5)
    url = site.url + '?--seed=5&--trace=-'
    browser.open(url, 5)
    browser.evaluate(f"""new Promise(done => {{ FS.writeFile('/data/zephra/scores.txt', '{SCORES}');
                         FS.syncfs(false, () => done(true)); }})""")
    try:
        browser.open(url, 5)
        touch = use_touch_on_title(browser)
        browser.pump(0.3)
        title = smallest_text_css(browser)
        table = browser.evaluate('zephraRecords.scores()').count('\n')
        shots.append(browser.screenshot(os.path.join(work, 'chromium-phone-title.png')))
        fails.check(touch and table == 10 and title >= READABLE,
                    f'chromium: 390x844 by touch: the title\'s texts over the picture, the best scores ({table} '
                    f'games) among them, are {title:.2f} CSS pixels at the least')

        # On the picture, then from below it, where the thumb leaves the ship in sight.
        r = browser.rect('#screen')
        s = r[2] / 650
        since = web.frame_count(browser)
        browser.tap(r[0] + r[2] * 0.4, r[1] + r[3] * 0.5)
        started = browser.wait_frames(5, 10, after=since)
        browser.pump(0.5)
        panel = browser.rect('#panel')
        below = round(panel[1] + panel[3] + (844 - panel[1] - panel[3]) / 2)
        for where, start, move in (('on the picture', (round(r[0] + r[2] * 0.35), round(r[1] + r[3] * 0.8)), (-40, -50)),
                                   ('below the picture', (195, below), (40, 50))):
            got, _, followed = web.drag(browser, start, (start[0] + move[0], start[1] + move[1]), s)
            fails.check(any(f['state'] == web.PLAY for f in started) and followed and below > r[1] + r[3],
                        f'chromium: 390x844: a drag of {move[0]}, {move[1]} CSS pixels {where} (from {start}) at '
                        f'x{s:.3f} moves the ship {got[0]:g}, {got[1]:g} game pixels (the finger: {move[0] / s:.2f}, '
                        f'{move[1] / s:.2f})')
        play = smallest_text_css(browser)
        shots.append(browser.screenshot(os.path.join(work, 'chromium-phone-play.png')))

        # A replay watched: the viewer's line and keys over the picture.
        replay = os.path.join(work, 'phone.replay')
        e2e.make_replay(replay, 7, 600)
        with open(replay) as f:
            watching = browser.evaluate(f'zephraReplays.watch({json.dumps(f.read())}, "phone.replay")')
        browser.pump(1.0)
        viewer = smallest_text_css(browser)
        shots.append(browser.screenshot(os.path.join(work, 'chromium-phone-replay.png')))
        browser.evaluate('zephraReplays.back()')
        fails.check(play >= READABLE and watching and viewer >= READABLE,
                    f'chromium: 390x844 by touch: the texts over the picture are {play:.2f} CSS pixels at the least '
                    f'in play, {viewer:.2f} while a replay is watched (watching: {watching})')
    finally:
        browser.evaluate("""new Promise(done => { try { FS.unlink('/data/zephra/scores.txt'); } catch (e) {}
                            FS.syncfs(false, () => done(true)); })""")
        browser.call('Emulation.clearDeviceMetricsOverride')
        browser.call('Emulation.setTouchEmulationEnabled', enabled=False)
    return shots
