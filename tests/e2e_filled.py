#!/usr/bin/env python3
"""End-to-end runs of the window filling the screen: full screen on screens
the picture does not fit a whole number of times, under a window manager
that keeps the EWMH's fullscreen promise (as most desktops do). The picture
takes the largest size that fits, stays sharp (each hard edge blurs by one
screen pixel at most), and what the window lays over it lands on it.

Started as `python3 tests/e2e_filled.py /path/to/zephra [unittest arguments]`;
it shares the helpers of e2e.py.
"""

import os
import shutil
import sys
import tempfile
import time
import unittest

import e2e
from e2e import BLACK, NAVY, GameRun, XScreen, start_wm

READY = (0, 160, 0)  # the repair's sign while the repair is there
# The title's navy box, in the picture: left, top, right, bottom.
BOX = (40, 40, 600, 440)
# A point on each side of the box, and the picture's axis the side crosses,
# where nothing else is drawn near it.
SIDES = [((40, 250), 0), ((600, 250), 0), ((300, 40), 1), ((580, 440), 1)]


def shown(fit, rotation, u, v):
    """Where the point (u, v) of the upright picture lands on the screen,
    the picture shown (turned by rotation) on the rectangle fit."""
    x, y, w, h = fit
    if rotation == 90:
        u, v, pw, ph = 490 - v, u, 490, 650
    else:
        pw, ph = 650, 490
    return x + u * w / pw, y + v * h / ph


class FilledScreen(e2e.InWindow, GameRun):

    def setUp(self):
        super().setUp()
        e2e.need_tools(self, "Xvfb", "xdotool", "xwininfo", "xwd", "xprop", "xmessage", "openbox")
        # Outside the test's folder, which open_game clears.
        self.config = self.dir + "-config"
        os.makedirs(os.path.join(self.config, "zephra"))
        self.addCleanup(shutil.rmtree, self.config, True)

    def full_screen(self, screen, settings="", *args):
        """The game full screen on a screen of that size, on its title."""
        with open(os.path.join(self.config, "zephra", "settings.conf"), "w", encoding="utf-8") as f:
            f.write(settings)
        env = dict(self.start_x(screen), XDG_CONFIG_HOME=self.config)
        start_wm(self, env, "openbox")
        game, _ = self.open_game(env, "--mute", "--seed", "5", "--fullscreen", *args)
        window, _ = self.wait_for_size(env, tuple(int(n) for n in screen.split("x")))
        self.wait_for_frames(game, 10)
        return env, game, window

    def assert_sharp_side(self, screen, fit, rotation, point, axis):
        """Across the side of the box at point: black outside, navy inside,
        at most one pixel between them, where the fit puts the side."""
        ex, ey = shown(fit, rotation, *point)
        cx, cy = shown(fit, rotation, (BOX[0] + BOX[2]) / 2, (BOX[1] + BOX[3]) / 2)
        across = axis if rotation == 0 else 1 - axis  # the screen's axis the side crosses
        edge, centre = (ex, cx) if across == 0 else (ey, cy)
        inward = 1 if centre > edge else -1
        along = int(ey) if across == 0 else int(ex)
        mixed = []
        for t in range(int(edge) - 6, int(edge) + 7):
            colour = screen.pixel(t, along) if across == 0 else screen.pixel(along, t)
            depth = (t + 0.5 - edge) * inward
            where = f"pixel {t} across the side at {point} ({colour}, the side at {edge:.2f})"
            if depth > 1:
                self.assertEqual(colour, NAVY, where)
            elif depth < -1:
                self.assertEqual(colour, BLACK, where)
            elif colour not in (BLACK, NAVY):
                self.assertTrue(colour[:2] == (0, 0) and 0 < colour[2] < 128, where)
                mixed.append(t)
        self.assertLessEqual(len(mixed), 1, f"the side at {point} blurs over pixels {mixed}")

    def assert_all_inside(self, screen, fit):
        """Nothing but black outside the picture's rectangle."""
        x, y, w, h = fit
        black = bytes(screen.width)
        for row in range(screen.height):
            got = screen.channels(row)
            if y <= row < y + h:
                for c in got:
                    if c[:x] != black[:x] or c[x + w:] != black[x + w:]:
                        self.fail(f"row {row}: drawn beside the picture at {fit}")
            elif got != (black, black, black):
                self.fail(f"row {row}: drawn above or below the picture at {fit}")

    def test_full_screen_fills_the_screen_sharp_with_its_overlays_on_the_picture(self):
        # (screen, settings, turned by F10, where the picture lies). A 5:4
        # screen is narrower than the picture: it fills the width; 16:9 and
        # the picture turned fill the height.
        cases = [("1280x1024", "", 0, (0, 29, 1280, 965)),
                 ("1366x768", "", 0, (173, 0, 1019, 768)),
                 ("1280x1024", "", 90, (254, 0, 772, 1024)),
                 ("1280x1024", "scaling = whole\n", 0, (315, 267, 650, 490))]
        for screen_size, settings, rotation, fit in cases:
            with self.subTest(screen=screen_size, settings=settings, rotation=rotation):
                env, game, window = self.full_screen(screen_size, settings)
                if rotation:
                    self.x_tool(env, "xdotool", "windowfocus", "--sync", window)
                    before = self.wait_for_frames(game, 0)
                    self.x_tool(env, "xdotool", "key", "F10")
                    self.wait_for_frames(game, before + 10)
                time.sleep(0.3)
                screen = XScreen(env)
                for point, axis in SIDES:
                    self.assert_sharp_side(screen, fit, rotation, point, axis)
                # The practice band under the box, laid over the picture by
                # the window, is there, and all is inside the picture.
                (x0, y0), (x1, y1) = shown(fit, rotation, 40, 446), shown(fit, rotation, 640, 489)
                band = [screen.pixel(x, y) for y in range(int(min(y0, y1)), int(max(y0, y1)))
                        for x in range(int(min(x0, x1)), int(max(x0, x1)), 2)]
                self.assertGreater(sum(1 for p in band if p != BLACK), 100)
                self.assert_all_inside(screen, fit)
                self.quit_game(env, game, window)

    def test_in_play_the_pause_word_and_the_repair_sign_land_on_the_picture(self):
        fit = (173, 0, 1019, 768)
        env, game, window = self.full_screen("1366x768")
        self.x_tool(env, "xdotool", "windowfocus", "--sync", window)
        self.x_tool(env, "xdotool", "keydown", "z")
        try:
            self.wait_for_frames(game, self.wait_for_frames(game, 0) + 60)
        finally:
            self.x_tool(env, "xdotool", "keyup", "z")
        self.x_tool(env, "xdotool", "key", "p")
        self.wait_until_still(game, 0.3)
        screen = XScreen(env)
        self.quit_game(env, game, window)

        def box(left, top, right, bottom, inset):
            (x0, y0), (x1, y1) = shown(fit, 0, left, top), shown(fit, 0, right, bottom)
            return [screen.pixel(x, y) for y in range(int(y0) + inset, int(y1) - inset)
                    for x in range(int(x0) + inset, int(x1) - inset)]
        # PAUSE, white on its black box over the middle of the playfield
        # (214, 228 to 266, 252 in the picture): nothing of the game there.
        word = box(214, 228, 266, 252, 2)
        self.assertTrue(all(r == g == b for r, g, b in word), "colours of the game inside the pause word's box")
        self.assertIn(BLACK, word)
        self.assertTrue(any(min(p) > 200 for p in word))
        # The repair's sign on the side panel (482, 276 to 631, 300), its
        # green there and nowhere else on the panel.
        self.assertIn(READY, box(482, 276, 631, 300, 0))
        outside = [p for p in box(480, 0, 650, 276, 0) + box(480, 301, 650, 490, 0) if p == READY]
        self.assertEqual(outside, [])
        # The playfield reaches the screen's top and the picture's left side.
        left = [screen.pixel(fit[0], y) for y in range(0, int(shown(fit, 0, 0, 480)[1]))]
        self.assertGreater(sum(1 for p in left if p != BLACK), 0.9 * len(left))
        self.assertEqual({screen.pixel(fit[0] - 1, y) for y in range(screen.height)}, {BLACK})
    def test_a_scale_too_large_for_the_screen_opens_the_largest_window_that_fits_with_its_frame(self):
        with open(os.path.join(self.config, "zephra", "settings.conf"), "w", encoding="utf-8") as f:
            f.write("")
        env = dict(self.start_x("1366x768"), XDG_CONFIG_HOME=self.config)
        start_wm(self, env, "openbox")
        game, window = self.open_game(env, "--mute", "--seed", "5", "--scale", "2")
        self.wait_for_frames(game, 10)
        time.sleep(0.3)
        x, y, w, h = e2e.WindowKeys.geometry(self, env, window)
        extents = self.x_tool(env, "xprop", "-id", window, "_NET_FRAME_EXTENTS").split("=")[-1]
        left, right, top, bottom = (int(v) for v in extents.split(","))
        # The window and its frame take the screen's height, the picture's
        # shape, the middle of the screen.
        self.assertEqual((y - top, y + h + bottom), (0, 768))
        self.assertLessEqual(abs(w - h * 650 / 490), 1, (w, h))
        self.assertLessEqual(abs((x - left) - (1366 - (x + w + right))), 1, (x, w))
        screen = XScreen(env)
        for point, axis in SIDES:
            self.assert_sharp_side(screen, (x, y, w, h), 0, point, axis)
        err = self.quit_game(env, game, window)
        self.assertEqual(err, f"zephra: --scale 2 does not fit the screen; showing the picture at scale "
                              f"{w / 650:.3g}\n")


if __name__ == "__main__":
    e2e.main("e2e_filled.py")
