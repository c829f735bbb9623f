#!/usr/bin/env python3
"""Draws Zephra's desktop icon: the player's ship climbing out of a navy tile.

Writes packaging/icons/NNxNN/zephra.png for the sizes the desktop asks for
and the 192 and 512 pixel ones an installed web page asks for, and
windows/zephra.ico, the Windows program's icon, from the same drawings.

The ship is the one from the game's sprite sheet, redrawn from the same
shapes and colour ramps on a larger pixel grid, so that it keeps the game's
hard-edged, few-tone look. The two largest sizes are the 64-pixel drawing
scaled up by whole pixels; smaller ones are drawn on their own grid, since a
scaled-down drawing turns to mush.

Only the Python standard library is used; running it again gives
byte-identical files.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_assets import (FLAME, PLAYER_BLUE, PLAYER_GREEN, Canvas, clamp,  # noqa: E402
                         fill_ellipse, flame, poly_pixels, save_png, shot_blue, tone)

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, '..', 'packaging', 'icons'))
ICO = os.path.normpath(os.path.join(HERE, '..', 'windows', 'zephra.ico'))
# The sizes Windows picks from; the largest is carried as PNG, the others as
# bitmaps, which every Windows reads.
ICO_SIZES = (16, 32, 48, 64, 256)

# The navy of the side panel, darker towards the top of the tile.
NAVY = [(6, 8, 34), (10, 14, 58), (14, 22, 86), (20, 32, 116), (30, 46, 146)]
RIM = (58, 84, 196)
INK = (16, 20, 40)          # the outline every sprite carries

# icon size -> (grid drawn on, whole-pixel scale)
SIZES = {16: (16, 1), 32: (32, 1), 48: (48, 1), 64: (64, 1), 128: (64, 2), 192: (64, 3), 256: (64, 4),
         512: (64, 8)}


def tile(g):
    """A rounded square of navy with a lit rim along its top."""
    cv = Canvas(g, g)
    m = max(1, g // 32)
    r = g * 0.2
    lo, hi = m, g - m
    for y in range(lo, hi):
        for x in range(lo, hi):
            cx = clamp(x + 0.5, lo + r, hi - r)
            cy = clamp(y + 0.5, lo + r, hi - r)
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 > r * r:
                continue
            cv.put(x, y, tone(NAVY, 0.15 + 0.8 * (y - lo) / (hi - lo)))
    # a rim of light just inside the top edge, dark ink all round
    for x in range(g):
        for y in range(g):
            if cv.get(x, y) is not None and cv.get(x, y - 1) is None:
                cv.put(x, y, RIM)
                if g >= 48 and cv.get(x, y + 1) is not None:
                    cv.put(x, y + 1, NAVY[4])
    cv.outline(INK)
    return cv


def ship(g):
    """The player ship on a g x g grid, nose up, axis on the grid's middle.

    Coordinates are those of the game's 22 x 29 sprite (axis at x = 11), so
    the icon keeps its proportions; s is sprite pixels to icon pixels."""
    s = g * (0.84 if g < 32 else 0.78) / 29.0
    ox = g / 2.0 - 11.0 * s
    oy = g * (0.06 if g < 32 else 0.1)
    B, G = PLAYER_BLUE, PLAYER_GREEN
    cv = Canvas(g, g)

    def pts(p):
        return [(ox + x * s, oy + y * s) for x, y in p]

    def sprite_xy(x, y):
        return (x + 0.5 - ox) / s, (y + 0.5 - oy) / s

    edge = max(1.0, s * 0.9)
    for x, y, e in poly_pixels(pts([(9.0, 8.0), (1.0, 17.0), (1.0, 21.0), (9.0, 20.5)]),
                               bevel=edge, ignore_x=ox + 9.0 * s):
        u, v = sprite_xy(x, y)
        if e is not None and e > 0.3:
            c = G[3]
        elif e is not None and e < -0.3:
            c = G[1]
        elif 16.8 <= v < 18.8 and u < 7 and g >= 32:
            c = G[1]            # the dark band across the wing
        else:
            c = G[2]
        cv.put(x, y, c)
    # wing-tip lights
    if g >= 32:
        for x, y, _ in poly_pixels(pts([(1.0, 16.8), (2.2, 16.8), (2.2, 21.0), (1.0, 21.0)])):
            v = sprite_xy(x, y)[1]
            cv.put(x, y, G[4] if v < 18 else B[3] if v < 19 else B[2])
    for x, y, e in poly_pixels(pts([(9.0, 16.5), (5.0, 23.0), (9.0, 21.5)]),
                               bevel=edge, ignore_x=ox + 9.0 * s):
        cv.put(x, y, G[3] if (e is not None and e > 0.3) else G[1])
    # engine pods either side of the spine
    for x, y, _ in poly_pixels(pts([(7.0, 16.0), (10.0, 16.0), (10.0, 23.0), (7.0, 23.0)])):
        u, v = sprite_xy(x, y)
        t = (u - 8.5) / 1.5
        cv.put(x, y, tone(B, 0.62 - 0.45 * abs(t) + (0.1 if t < 0 else 0) - (v - 16) * 0.03))
    # fuselage, round and lit down the middle
    body = [(11.0, 0.4), (10.0, 3.0), (9.2, 7.0), (8.6, 12.0), (8.8, 20.5), (10.0, 22.0), (11.0, 22.0)]
    for x, y, _ in poly_pixels(pts(body)):
        u, v = sprite_xy(x, y)
        t = (u - 11.0) / 2.6
        cv.put(x, y, tone(B, 0.95 - 0.6 * abs(t) - max(0, v - 18) * 0.03))
    if g >= 32:
        for x, y, _ in poly_pixels(pts([(8.0, 10.0), (9.0, 10.0), (9.0, 13.0), (8.0, 13.0)])):
            cv.put(x, y, (26, 30, 50))          # intakes
    for x, y, _ in poly_pixels(pts([(8.0, 22.0), (11.0, 22.0), (11.0, 24.0), (9.0, 24.0)])):
        cv.put(x, y, (96, 100, 116) if sprite_xy(x, y)[1] < 23 else (52, 54, 66))  # nozzle

    def canopy(x, y, dx, dy):
        if dy < -0.45 and dx < 0.2:
            return (200, 240, 255)
        if dy < 0.1:
            return (90, 170, 220)
        return (30, 70, 120)
    fill_ellipse(cv, g / 2.0, oy + 8.6 * s, max(1.0, 1.7 * s), 3.2 * s, canopy)
    cv.mirror_lr()
    cv.outline(INK)
    flame(cv, g / 2.0, oy + 23.0 * s, 5.5 * s, max(1.0, 2.0 * s), FLAME, overwrite=INK)
    return cv


def icon(g):
    cv = tile(g)
    if g >= 32:
        # a volley on its way up, ahead of the nose
        shot = shot_blue(0, 8, 8) if g >= 48 else shot_blue(0, 6, 7)
        y = max(2, g // 16)
        for x in (g // 2 - g // 5 - shot.w // 2, g // 2 + g // 5 - shot.w // 2):
            cv.blit(shot, x, y)
    cv.blit(ship(g), 0, 0)
    return cv


def write_png_rgba(path, size, cv, k):
    """The canvas scaled up k times; undrawn pixels are transparent."""
    raw = bytearray()
    for y in range(size):
        raw.append(0)
        for x in range(size):
            c = cv.get(x // k, y // k)
            raw += bytes((0, 0, 0, 0)) if c is None else bytes((c[0], c[1], c[2], 255))
    save_png(path, size, size, 6, raw)


def ico_bitmap(size, cv, k):
    """A 32-bit bitmap with its alpha, bottom row first, then the 1-bit
    mask Windows still expects after it (set where the icon is clear)."""
    head = struct.pack('<IiiHHIIiiII', 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels, mask = bytearray(), bytearray()
    for y in reversed(range(size)):
        bits = 0
        row = bytearray()
        for x in range(size):
            c = cv.get(x // k, y // k)
            pixels += bytes((0, 0, 0, 0)) if c is None else bytes((c[2], c[1], c[0], 255))
            bits = bits << 1 | (c is None)
            if x % 8 == 7:
                row.append(bits)
                bits = 0
        row += bytes(-len(row) % 4)
        mask += row
    return head + bytes(pixels) + bytes(mask)


def write_ico(path, drawn):
    images = []
    for size in ICO_SIZES:
        g, k = SIZES[size]
        if size >= 256:
            with open(os.path.join(OUT, '%dx%d' % (size, size), 'zephra.png'), 'rb') as f:
                images.append((size, f.read()))
        else:
            images.append((size, ico_bitmap(size, drawn[g], k)))
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, 'wb') as f:
        f.write(out + b''.join(data for _, data in images))


def main():
    drawn = {}
    for size, (g, k) in SIZES.items():
        if g not in drawn:
            drawn[g] = icon(g)
        write_png_rgba(os.path.join(OUT, '%dx%d' % (size, size), 'zephra.png'), size, drawn[g], k)
    write_ico(ICO, drawn)


if __name__ == '__main__':
    main()
