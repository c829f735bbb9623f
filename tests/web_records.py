#!/usr/bin/python3
"""The page keeps what the window keeps, in headless Chromium.

    web_records.py --dist DIST-WEB [--keep DIR]

Served on 127.0.0.1 only: a game played in the page until it scores, the
page reloaded while it goes on. The next visit finishes the game cut short
(one line on the console), enters it among the best scores and watches it,
from the title, to the frames the page played; the browser closed and
started again on the same profile, and a new version of the page published,
the table and the replay are still there and watch to the same frames. A
second tab of the page reads them, and leaves their keeping to the first.
"""
import argparse
import json
import os
import re
import shutil
import sys
import tempfile
import time
import urllib.request

import websocket  # Debian: python3-websocket

from web import Browser, Failures, Site, publish_new_version, trace_frames
from web_replays import key_event, press

TITLE, PLAY = 0, 1
URL = '?--trace=-&--mute'


def frames_since(browser, since):
    """The page's traced frames from console line `since` on, without their
    sounds (the page plays muted)."""
    return [dict(f, sounds=[]) for _, f in trace_frames(browser.console_lines()[since:])]


def said(browser, text):
    return [t for _, t in browser.console_lines() if text in t]


def open_page(browser, site):
    browser.call('Runtime.enable')
    browser.call('Page.enable')
    browser.call('Emulation.setFocusEmulationEnabled', enabled=True)
    browser.open(site.url + URL, 30, timeout=120)


def watch_best(browser, first):
    """R on the title watches the first of the best, at 8x; the frames it
    traced from the game's first frame (its number in the run it was played
    in) until it ended, back on a fresh game's title."""
    since = len(browser.console_lines())
    press(browser, 'r')
    browser.pump(0.5)
    for _ in range(3):
        press(browser, 'ArrowUp')
    deadline = time.time() + 120
    while time.time() < deadline and browser.evaluate('zephraReplays.watching()'):
        browser.pump(0.5)
    frames = frames_since(browser, since)
    # It starts after the title's last frames, and ends where a fresh run
    # starts again from frame 1.
    start = next((i for i, f in enumerate(frames) if f['frame'] == first and f['state'] == PLAY), len(frames))
    end = next((i for i, f in enumerate(frames) if i > start and f['frame'] == 1), len(frames))
    return frames[start:end]


def in_second_tab(browser, url, expression):
    """expression, evaluated in a second tab of the page opened beside the first."""
    target = browser.call('Target.createTarget', url=url)['targetId']
    port = open(os.path.join(browser.profile, 'DevToolsActivePort')).read().split('\n')[0]
    tab = next(t for t in json.load(urllib.request.urlopen(f'http://127.0.0.1:{port}/json')) if t['id'] == target)
    ws = websocket.create_connection(tab['webSocketDebuggerUrl'], timeout=60)
    try:
        for attempt in range(600):
            ws.send(json.dumps({'id': attempt, 'method': 'Runtime.evaluate',
                                'params': {'expression': expression, 'returnByValue': True}}))
            while True:
                answer = json.loads(ws.recv())
                if answer.get('id') == attempt:
                    break
            value = answer.get('result', {}).get('result', {}).get('value')
            if value is not None:
                return value
            time.sleep(0.1)
    finally:
        ws.close()
        browser.call('Target.closeTarget', targetId=target)
    return None


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('--dist', required=True, help='the page folder tools/web.sh made')
    p.add_argument('--keep', help='a folder to keep the outputs in')
    args = p.parse_args()
    work = os.path.abspath(args.keep) if args.keep else tempfile.mkdtemp(prefix='zephra-web-records-')
    os.makedirs(work, exist_ok=True)
    folder = os.path.join(work, 'site')
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(os.path.abspath(args.dist), folder)
    profile = os.path.join(work, 'profile')
    shutil.rmtree(profile, ignore_errors=True)
    fails = Failures()
    site = Site(folder)
    browser = Browser(work, profile)
    try:
        open_page(browser, site)
        fails.check(browser.evaluate('zephraRecords.keeping') is True and browser.evaluate('zephraRecords.scores()') == '',
                    'chromium: the page keeps the records, none yet')

        # A game with fire held until it scores, and a second more; then the
        # page is loaded again while it goes on.
        z = key_event('z')
        browser.call('Input.dispatchKeyEvent', type='keyDown', **z)
        deadline = time.time() + 60
        live = []
        while time.time() < deadline:
            browser.pump(0.5)
            live = frames_since(browser, 0)
            if live and live[-1]['score'] > 0:
                break
        browser.pump(2.5)
        live = frames_since(browser, 0)
        browser.call('Input.dispatchKeyEvent', type='keyUp', **{k: v for k, v in z.items() if k != 'text'})
        score = live[-1]['score'] if live else 0
        fails.check(score > 0 and PLAY in {f['state'] for f in live},
                    f'chromium: a game played in the page to a score of {score} ({len(live)} frames)')
        browser.events = []
        browser.call('Page.reload')
        browser.wait_frames(30, 120)
        cut = said(browser, 'a game cut short')
        line = re.match(r'zephra: /data/zephra/replays/(\S+)\.part\.replay: a game cut short \(its program was '
                        r'stopped\) is kept as (\S+): score (\d+) in \d+:\d\d, 1st best$', cut[0]) if len(cut) == 1 else None
        table = browser.evaluate('zephraRecords.scores()')
        fails.check(line is not None and int(line.group(3)) > 0 and line.group(2) in table and len(table.splitlines()) == 1,
                    f'chromium: reloaded, the page finishes the game cut short, in one line ({cut}), among the best: {table!r}')

        # Watched from the title: the frames the page played, up to the
        # last second it had kept.
        def same_as_live(watched):
            played = {f['frame']: f for f in live}
            return len(watched) > 300 and watched[0]['frame'] == first and all(played.get(f['frame']) == f for f in watched) and \
                len(live) - watched[-1]['frame'] <= 64 + 150  # a second, and the frames after the reload's last sync
        first = next((f['frame'] for f in live if f['state'] == PLAY), None)
        watched = watch_best(browser, first)
        for name, frames in (('live', live), ('watched', watched)):
            with open(os.path.join(work, name + '.trace'), 'w', encoding='utf-8') as f:
                f.writelines(json.dumps(t) + '\n' for t in frames)
        fails.check(same_as_live(watched), f'chromium: R watches it to the frames played ({len(watched)} frames, '
                                           f'to frame {watched[-1]["frame"] if watched else None} of {len(live)})')

        # The browser closed and started again on the same profile.
        browser.close()
        browser = Browser(work, profile)
        open_page(browser, site)
        again = browser.evaluate('zephraRecords.scores()')
        print('screenshot: ' + browser.screenshot(os.path.join(work, 'chromium-table.png')))
        fails.check(again == table and not said(browser, 'a game cut short'),
                    f'chromium: after a restart of the browser the table is there: {again!r}')
        rewatched = watch_best(browser, first)
        fails.check(rewatched == watched, f'chromium: and the replay watches to the same frames ({len(rewatched)})')

        # A second tab reads the records but leaves their keeping to the first.
        # (Once it runs, and its status line has said so.)
        second = in_second_tab(browser, site.url + URL,
                               'window.Module && Module.calledRun && document.getElementById("status").textContent ? '
                               '[zephraRecords.keeping, zephraRecords.scores(), '
                               'document.getElementById("status").textContent] : null')
        fails.check(second is not None and second[0] is False and second[1] == table and 'Another tab' in second[2],
                    f'chromium: a second tab reads the table and keeps nothing: {second}')

        # A new version of the page is published: its service worker takes
        # it, and the records stay.
        meta = "document.querySelector('meta[name=zephra-version]').content"
        version = browser.evaluate(meta)
        newer = publish_new_version(folder, version)
        for _ in range(2):
            browser.open(site.url + URL, 30, timeout=120)
            deadline = time.time() + 30
            while time.time() < deadline and browser.evaluate('caches.keys()') != ['zephra-' + newer]:
                browser.pump(0.5)
        browser.open(site.url + URL, 30, timeout=120)
        fails.check(browser.evaluate(meta) == newer and browser.evaluate('zephraRecords.scores()') == table,
                    f'chromium: a new version ({browser.evaluate(meta)}) keeps the table')
        print(f'persistent storage granted: {browser.evaluate("zephraRecords.persisted")}')
    finally:
        browser.close()
        site.close()
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    return fails.status()


if __name__ == '__main__':
    sys.exit(main())
