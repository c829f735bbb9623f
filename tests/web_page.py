"""The page's own faults, checked in headless Chromium by tests/web.py: the
picture turned for a monitor on its side, laid out and steered in its turn;
a new version that takes over on the next visit only, its files each checked
against the version's hash; a dropped file larger than any replay refused
with one line on the page."""
import hashlib
import os
import shutil
import time

import web  # the browser, the site and the traces of tests/web.py (read when the checks run)

TURNED = (490, 650)  # the canvas turned 90 degrees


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
        fails.check(tuple(canvas) == TURNED and abs(aspect - TURNED[0] / TURNED[1]) < 0.01 and inside,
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
