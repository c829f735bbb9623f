#!/usr/bin/python3
"""The options screen in the page, in headless Chromium on a phone-sized
page with touch: the page's Options button opens it laid out for fingers,
a tap on a value's < turns the volume down, saved at once to the page's
local storage with the player's own lines kept; the button puts it away.
A finger held in play fires with the page's touch auto-fire; the O key
opens the screen too; and the screen is shown in the picture's turn.

  web_options.py --dist dist/web [--shots DIR]

The screenshots (options-page-390x844.png, options-page-turned.png) are
kept in DIR when given, to be looked at. Bounded: a minute or so."""
import argparse
import os
import shutil
import sys
import tempfile
import time

from web import Browser, Failures, Site, new_frames, frame_count  # noqa: E402

KEY = 'zephra/settings.conf'
PLAY = 1
# Where the volume's < stands in the picture when the screen is laid out
# for fingers (overlays/OptionsScreen.cpp): the first row's, past the value's
# left edge.
VOLUME_LESS = (306, 123)


def picture_point(browser, x, y):
    """The page's point over the picture's (x, y), upright."""
    r = browser.rect('#screen')
    return r[0] + x * r[2] / 650, r[1] + y * r[3] / 490


def press_button(browser, selector):
    r = browser.rect(selector)
    browser.tap(r[0] + r[2] / 2, r[1] + r[3] / 2)
    browser.pump(0.4)


def options_open(browser):
    return browser.evaluate('Module._zephra_options_open()') == 1


def stored(browser):
    return browser.evaluate(f'localStorage.getItem({KEY!r})')


def open_phone_page(browser, site, settings):
    browser.call('Emulation.clearDeviceMetricsOverride')
    browser.call('Page.navigate', url=site.url + 'manifest.webmanifest')
    browser.pump(0.3)
    browser.evaluate(f'localStorage.setItem({KEY!r}, {settings!r})')
    browser.call('Emulation.setDeviceMetricsOverride', width=390, height=844, deviceScaleFactor=3, mobile=True)
    browser.call('Emulation.setTouchEmulationEnabled', enabled=True, maxTouchPoints=5)
    frames = browser.open(site.url + '?--seed=5&--trace=-', 5)
    # The first touch, off the picture: the touch controls come.
    browser.tap(2, 2)
    browser.pump(0.3)
    return frames


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--dist', required=True)
    ap.add_argument('--shots')
    a = ap.parse_args()
    work = tempfile.mkdtemp(prefix='zephra-web-options-')
    fails = Failures()
    site = Site(os.path.abspath(a.dist))
    browser = None
    shots = []
    try:
        browser = Browser(work)
        browser.call('Runtime.enable')
        browser.call('Page.enable')
        browser.call('Emulation.setFocusEmulationEnabled', enabled=True)

        mine = '# mine\nvolume = 80\nlater = 3\n'
        fails.check(bool(open_phone_page(browser, site, mine)), 'chromium: the page plays at 390x844')
        press_button(browser, '#options')
        fails.check(options_open(browser), 'chromium: the page\'s Options button opens the options screen')
        shots.append(browser.screenshot(os.path.join(work, 'options-page-390x844.png')))
        for _ in range(3):
            browser.tap(*picture_point(browser, *VOLUME_LESS))
            browser.pump(0.3)
        want = '# mine\nvolume = 50\nlater = 3\n'
        deadline = time.time() + 10
        while stored(browser) != want and time.time() < deadline:
            browser.pump(0.2)
        fails.check(stored(browser) == want, f'chromium: three taps on the volume\'s < keep {stored(browser)!r} '
                                             f'in the page\'s local storage, the player\'s lines kept')
        press_button(browser, '#options')
        fails.check(not options_open(browser), 'chromium: the Options button puts the screen away')

        # A tap on the title starts the game; a finger held fires at the
        # page's touch auto-fire, where a held button alone fires every 31.
        since = frame_count(browser)
        x, y = picture_point(browser, 240, 400)
        browser.tap(x, y)
        browser.wait_frames(5, 10, after=since)
        since = frame_count(browser)
        browser.touch('touchStart', [(1, (x, y))])
        deadline = time.time() + 20
        while time.time() < deadline and len(new_frames(browser, since)) < 240:
            browser.pump(0.2)
        browser.touch('touchEnd')
        held = [f for f in new_frames(browser, since) if f['state'] == PLAY]
        volleys = sum(f['sounds'].count('弾') for f in held)
        fails.check(len(held) >= 200 and volleys >= len(held) // 6 - 1,
                    f'chromium: a finger held {len(held)} frames of play fires {volleys} volleys')

        # The O key opens it in the page as in the window, and closes it.
        browser.key('o', 'KeyO', 79)
        browser.pump(0.4)
        opened = options_open(browser)
        browser.key('o', 'KeyO', 79)
        browser.pump(0.4)
        fails.check(opened and not options_open(browser), 'chromium: O opens the options screen over the pause '
                                                          'and puts it away')

        # Turned for a phone on its side: the screen in the picture's turn.
        open_phone_page(browser, site, 'rotation = 90\n')
        press_button(browser, '#options')
        fails.check(options_open(browser), 'chromium: turned, the Options button opens the screen')
        shots.append(browser.screenshot(os.path.join(work, 'options-page-turned.png')))
        if a.shots:
            os.makedirs(a.shots, exist_ok=True)
            for shot in shots:
                shutil.copy(shot, a.shots)
    finally:
        if browser:
            browser.close()
        site.close()
    return fails.finish(work)


if __name__ == '__main__':
    sys.exit(main())
