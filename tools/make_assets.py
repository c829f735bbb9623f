#!/usr/bin/env python3
"""Builds Zephra's pictures and sounds from code.

Writes
  assets/data/images1/NN.png  sprite sheets (one row of patterns each)
  assets/data/images2/NN.png  the scrolling city, cut into strips
  assets/data/waves/NN.wav    sound effects (8-bit unsigned PCM, mono)

Only the Python standard library is used and every random choice comes from a
fixed seed, so running it again gives byte-identical files.
"""
import math
import os
import random
import struct
import wave
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, '..', 'assets', 'data'))

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)


# --------------------------------------------------------------------------
# small helpers
# --------------------------------------------------------------------------

def clamp(v, lo, hi):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    return (int(round(a[0] + (b[0] - a[0]) * t)),
            int(round(a[1] + (b[1] - a[1]) * t)),
            int(round(a[2] + (b[2] - a[2]) * t)))


def scale_col(c, f):
    return (clamp(int(round(c[0] * f)), 0, 255),
            clamp(int(round(c[1] * f)), 0, 255),
            clamp(int(round(c[2] * f)), 0, 255))


def tone(ramp, v):
    """Pick one of a ramp's discrete tones for a brightness v in 0..1."""
    i = int(clamp(v, 0.0, 0.9999) * len(ramp))
    return ramp[i]


def hash01(ix, iy, seed):
    h = (ix * 374761393 + iy * 668265263 + seed * 982451653) & 0xffffffff
    h = ((h ^ (h >> 13)) * 1274126177) & 0xffffffff
    h ^= h >> 16
    return (h & 0xffff) / 65535.0


def vnoise(x, y, seed):
    ix, iy = math.floor(x), math.floor(y)
    fx, fy = x - ix, y - iy
    fx = fx * fx * (3 - 2 * fx)
    fy = fy * fy * (3 - 2 * fy)
    a = hash01(ix, iy, seed)
    b = hash01(ix + 1, iy, seed)
    c = hash01(ix, iy + 1, seed)
    d = hash01(ix + 1, iy + 1, seed)
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy


def fbm(x, y, seed, octaves=3):
    tot, amp, norm = 0.0, 1.0, 0.0
    for o in range(octaves):
        tot += vnoise(x, y, seed + o * 101) * amp
        norm += amp
        x *= 2.0
        y *= 2.0
        amp *= 0.5
    return tot / norm


# --------------------------------------------------------------------------
# PNG output
# --------------------------------------------------------------------------

def write_png(path, w, h, pixels):
    """pixels: flat list of (r, g, b), row-major, length w*h."""
    assert len(pixels) == w * h
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for (r, g, b) in pixels[y * w:(y + 1) * w]:
            raw += bytes((r, g, b))

    save_png(path, w, h, 2, raw)


def save_png(path, w, h, colour_type, raw):
    """raw: filtered scanlines (a filter byte, then 8-bit samples)."""
    def chunk(tag, data):
        return (struct.pack('>I', len(data)) + tag + data +
                struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff))

    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, colour_type, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(bytes(raw), 9))
    png += chunk(b'IEND', b'')
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(png)


# --------------------------------------------------------------------------
# canvas with transparency (None) used for every sprite pattern
# --------------------------------------------------------------------------

class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [None] * (w * h)

    def get(self, x, y):
        if 0 <= x < self.w and 0 <= y < self.h:
            return self.px[y * self.w + x]
        return None

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = c

    def copy(self):
        c = Canvas(self.w, self.h)
        c.px = list(self.px)
        return c

    def mirror_lr(self):
        """Copy the left half onto the right half (symmetric craft)."""
        w = self.w
        for y in range(self.h):
            for x in range(w // 2):
                self.px[y * w + (w - 1 - x)] = self.px[y * w + x]

    def outline(self, col, diagonal=False):
        w, h = self.w, self.h
        add = []
        for y in range(h):
            for x in range(w):
                if self.px[y * w + x] is not None:
                    continue
                nb = [(1, 0), (-1, 0), (0, 1), (0, -1)]
                if diagonal:
                    nb += [(1, 1), (1, -1), (-1, 1), (-1, -1)]
                for dx, dy in nb:
                    if self.get(x + dx, y + dy) is not None:
                        add.append((x, y))
                        break
        for x, y in add:
            self.px[y * w + x] = col

    def blit(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                c = other.px[y * other.w + x]
                if c is not None:
                    self.put(x + ox, y + oy, c)


def inside_poly(pts, x, y):
    n = len(pts)
    ins = False
    j = n - 1
    for i in range(n):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y):
            xc = xi + (y - yi) * (xj - xi) / (yj - yi)
            if x < xc:
                ins = not ins
        j = i
    return ins


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    L = dx * dx + dy * dy
    t = 0.0 if L == 0 else clamp(((px - ax) * dx + (py - ay) * dy) / L, 0.0, 1.0)
    qx, qy = ax + t * dx - px, ay + t * dy - py
    return math.sqrt(qx * qx + qy * qy)


def poly_pixels(pts, bevel=0.0, light=(0.0, -1.0), ignore_x=None):
    """Yield (x, y, edge) for pixel centres inside the polygon.  edge is None
    for the interior, else the dot product of the nearest edge's outward
    normal with the light direction (positive = lit).  Edges lying on the
    vertical line x=ignore_x are skipped (mirror seams)."""
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    area = 0.0
    for i in range(len(pts)):
        x0, y0 = pts[i]
        x1, y1 = pts[(i + 1) % len(pts)]
        area += x0 * y1 - x1 * y0
    sgn = 1.0 if area > 0 else -1.0
    edges = []
    for i in range(len(pts)):
        x0, y0 = pts[i]
        x1, y1 = pts[(i + 1) % len(pts)]
        if ignore_x is not None and abs(x0 - ignore_x) < 1e-6 and abs(x1 - ignore_x) < 1e-6:
            continue
        L = math.hypot(x1 - x0, y1 - y0) or 1.0
        nx, ny = (y1 - y0) / L * sgn, -(x1 - x0) / L * sgn
        edges.append((x0, y0, x1, y1, nx * light[0] + ny * light[1]))
    for y in range(int(math.floor(min(ys))), int(math.ceil(max(ys))) + 1):
        for x in range(int(math.floor(min(xs))), int(math.ceil(max(xs))) + 1):
            cx, cy = x + 0.5, y + 0.5
            if not inside_poly(pts, cx, cy):
                continue
            if bevel > 0:
                best, bd = None, 1e9
                for (x0, y0, x1, y1, d) in edges:
                    dd = seg_dist(cx, cy, x0, y0, x1, y1)
                    if dd < bd:
                        bd, best = dd, d
                if bd < bevel:
                    yield x, y, best
                    continue
            yield x, y, None


def fill_poly(cv, pts, colfn, bevel=0.0, light=(0.0, -1.0), ignore_x=None):
    for x, y, e in poly_pixels(pts, bevel, light, ignore_x):
        c = colfn(x, y, e)
        if c is not None:
            cv.put(x, y, c)


def fill_ellipse(cv, cx, cy, rx, ry, colfn):
    for y in range(int(cy - ry) - 1, int(cy + ry) + 2):
        for x in range(int(cx - rx) - 1, int(cx + rx) + 2):
            dx = (x + 0.5 - cx) / rx
            dy = (y + 0.5 - cy) / ry
            d = dx * dx + dy * dy
            if d <= 1.0:
                c = colfn(x, y, dx, dy)
                if c is not None:
                    cv.put(x, y, c)


# --------------------------------------------------------------------------
# explosions: fireballs that bloom, cool and break up into smoke
# --------------------------------------------------------------------------

HEAT_RAMP = [
    (0.00, (56, 50, 54)),
    (0.08, (80, 70, 70)),
    (0.16, (100, 84, 80)),
    (0.24, (112, 44, 36)),
    (0.33, (160, 42, 28)),
    (0.42, (208, 64, 28)),
    (0.51, (238, 108, 32)),
    (0.60, (252, 154, 44)),
    (0.70, (255, 204, 70)),
    (0.80, (255, 238, 142)),
    (0.90, (255, 252, 216)),
]


def heat_colour(h):
    col = HEAT_RAMP[0][1]
    for thr, c in HEAT_RAMP:
        if h >= thr:
            col = c
    return col


def blast_heat(field, w, h, cx, cy, R, stage, seed, nballs=5, reach=1.0):
    """Accumulate (max) the heat of one blast at a stage 0..3 into field."""
    rng = random.Random(seed)
    balls = [(0.0, 0.0, 0.55)]
    for i in range(nballs):
        a = rng.uniform(0, 2 * math.pi)
        d = rng.uniform(0.28, 0.6) * reach
        balls.append((math.cos(a) * d, math.sin(a) * d, rng.uniform(0.26, 0.42)))
    # smoke puffs that drift out further in the last stage
    puffs = []
    for i in range(nballs + 2):
        a = rng.uniform(0, 2 * math.pi)
        d = rng.uniform(0.35, 0.78)
        puffs.append((math.cos(a) * d, math.sin(a) * d, rng.uniform(0.2, 0.34)))
    sparks = []
    for i in range(nballs * 2 + 2):
        a = rng.uniform(0, 2 * math.pi)
        sparks.append((math.cos(a), math.sin(a), rng.uniform(0.8, 1.0)))

    grow = [0.9, 1.02, 1.1, 1.0][stage]
    spread = [0.3, 0.68, 0.92, 1.0][stage]
    ns = max(1.5, R * 0.3)
    x0, x1 = int(cx - R - 2), int(cx + R + 3)
    y0, y1 = int(cy - R - 2), int(cy + R + 3)
    for y in range(max(0, y0), min(h, y1)):
        for x in range(max(0, x0), min(w, x1)):
            px, py = x + 0.5, y + 0.5
            n1 = fbm(px / ns, py / ns, seed)
            n2 = fbm(px / ns + 17.3, py / ns + 5.1, seed + 7)
            wob = 1.0 + (n1 - 0.5) * [0.5, 0.8, 1.1, 1.0][stage]
            dens = -1.0
            if stage < 3:
                for bx, by, br in balls:
                    dx = px - (cx + bx * spread * R)
                    dy = py - (cy + by * spread * R)
                    q = math.sqrt(dx * dx + dy * dy) / (br * grow * R) * wob
                    dens = max(dens, 1.0 - q)
            else:
                for bx, by, br in puffs:
                    dx = px - (cx + bx * R)
                    dy = py - (cy + by * R)
                    q = math.sqrt(dx * dx + dy * dy) / (br * R) * wob
                    dens = max(dens, 1.0 - q)
            if stage == 0:
                if dens <= 0:
                    continue
                heat = 0.78 + 0.3 * dens
            elif stage == 1:
                if dens <= 0:
                    continue
                heat = 0.46 + 0.62 * dens - 0.12 * n2
            elif stage == 2:
                if dens <= 0.1 * n2:
                    continue
                heat = 0.2 + 0.7 * dens - 0.3 * n2
            else:
                if dens <= 0.06 + 0.22 * n2:
                    continue
                heat = 0.28 * dens + 0.1 * (1 - n1) - 0.06 * n2
            i = y * w + x
            if field[i] is None or field[i] < heat:
                field[i] = heat
    if stage in (1, 2) and R >= 10:
        for sx, sy, sr in sparks:
            d = R * sr * (0.75 if stage == 1 else 0.98)
            x = int(cx + sx * d)
            y = int(cy + sy * d)
            if 0 <= x < w and 0 <= y < h:
                hv = 0.82 if stage == 1 else 0.62
                i = y * w + x
                if field[i] is None or field[i] < hv:
                    field[i] = hv


def field_to_canvas(field, w, h):
    cv = Canvas(w, h)
    for i, hv in enumerate(field):
        if hv is not None:
            cv.px[i] = heat_colour(hv)
    return cv


def explosion(w, h, stage, seed, nballs=5, R=None, reach=1.0):
    field = [None] * (w * h)
    if R is None:
        R = min(w, h) / 2.0 - 0.5
    blast_heat(field, w, h, w / 2.0, h / 2.0, R, stage, seed, nballs, reach)
    return field_to_canvas(field, w, h)


def explosion_tall(w, h, stage, seed):
    """Blasts stacked over a tall area, set off one after another."""
    field = [None] * (w * h)
    R = w / 2.0 - 0.5
    n = max(3, int(round(h / (R * 0.8))))
    rng = random.Random(seed)
    blasts = []
    for i in range(n):
        cy = R + (h - 2 * R) * (i / (n - 1.0))
        cx = w / 2.0 + (0.2 if i % 2 else -0.2) * w * rng.uniform(0.5, 1.0)
        blasts.append((cx, cy, R * rng.uniform(0.8, 1.0), (i * 2) % 3 % 2))
    for cx, cy, r, lag in blasts:
        st = stage - lag if stage < 3 else 3
        if st < 0:
            continue
        blast_heat(field, w, h, cx, cy, r, st, seed + int(cy * 13), 6, 1.1)
    return field_to_canvas(field, w, h)


# --------------------------------------------------------------------------
# sheet assembly
# --------------------------------------------------------------------------

def make_sheet(patterns, pw, ph, key):
    """Lay patterns in one row; background is the key colour, and no drawn
    pixel is allowed to equal it."""
    n = len(patterns)
    W = pw * n
    out = [key] * (W * ph)
    for k, pat in enumerate(patterns):
        assert pat.w == pw and pat.h == ph
        for y in range(ph):
            for x in range(pw):
                c = pat.px[y * pw + x]
                if c is None:
                    continue
                if c == key:
                    c = (16, 16, 24) if key == BLACK else (250, 250, 244)
                out[y * W + k * pw + x] = c
    return W, ph, out


# --------------------------------------------------------------------------
# sprite artwork
# --------------------------------------------------------------------------

def shot_blue(frame, w, h):
    """The player's small blue shot (white key)."""
    cv = Canvas(w, h)
    core = (236, 250, 255)
    hi = (150, 214, 255)
    mid = (60, 140, 240)
    edge = (24, 60, 170)
    tail = [(40, 100, 220), (30, 70, 190), (80, 160, 250)]
    if w == 8:
        rows = [
            "...hh...",
            "..hcch..",
            "..hcch..",
            "..mccm..",
            "..emme..",
            "...tt...",
            ["...tu...", "...ut...", "...tt..."][frame],
            ["....u...", "...u....", "...uu..."][frame],
        ]
    else:
        rows = [
            "..hh..",
            ".hcch.",
            ".mccm.",
            ".emme.",
            "..tt..",
            ["..tu..", "..ut..", "..tt.."][frame],
            ["...u..", "..u...", "......"][frame],
        ]
    pal = {'c': core, 'h': hi, 'm': mid, 'e': edge, 't': tail[frame], 'u': (30, 64, 170)}
    for y, r in enumerate(rows):
        for x, ch in enumerate(r[:w]):
            if ch in pal:
                cv.put(x, y, pal[ch])
    return cv


def small_burst(w, h, stage, seed):
    """A tiny hit spark: flash, star burst, broken ring, last wisps."""
    cv = Canvas(w, h)
    W_, Y_, O_, R_, D_, S_ = ((255, 252, 216), (255, 214, 80), (248, 136, 40),
                              (206, 58, 30), (122, 40, 32), (84, 72, 72))
    cx, cy = w / 2.0, h / 2.0
    k = min(w, h) / 8.0
    for y in range(h):
        for x in range(w):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            d = math.sqrt(dx * dx + dy * dy) / k
            n = hash01(x, y, seed + stage)
            diag = abs(abs(dx) - abs(dy)) < 0.8 or abs(dx) < 0.6 or abs(dy) < 0.6
            c = None
            if stage == 0:
                if d < 1.3:
                    c = W_
                elif d < 2.3:
                    c = Y_
            elif stage == 1:
                if d < 1.2:
                    c = W_
                elif d < 2.2:
                    c = Y_
                elif d < 3.1:
                    c = O_ if n < 0.75 else None
                elif d < 4.2 and diag:
                    c = Y_ if d < 3.6 else O_
            elif stage == 2:
                if d < 1.1:
                    c = Y_ if n < 0.6 else None
                elif d < 2.4:
                    c = O_ if n < 0.7 else R_
                elif d < 3.6:
                    c = R_ if n < 0.55 else (D_ if n < 0.75 else None)
            else:
                if 1.6 < d < 3.9 and n < 0.42:
                    c = D_ if n < 0.2 else S_
            if c is not None:
                cv.put(x, y, c)
    return cv


# Every enemy shot has a near-black rim around a saturated body and a
# light core: over a light roof or a cloud the rim shows, over asphalt, trees
# or water the core does, whatever the ground's hue and whatever the
# player's colour vision. The body's crimson is a hue that no ground and no
# other living sprite uses (bench/bullet_contrast.cpp measures it all).
SHOT_RIM = (44, 4, 22)
SHOT_BODY = [(196, 14, 58), (236, 34, 76), (255, 72, 104)]
SHOT_CORE = [(255, 236, 200), (255, 250, 226), (255, 255, 246)]


def enemy_bullet(frame):
    """A round bullet filling its 8 x 8 pattern: rim, body, core, lit from
    the upper left. The body glows brighter in the middle frame and the
    core's warm tint comes and goes."""
    cv = Canvas(8, 8)
    for y in range(8):
        for x in range(8):
            d = math.hypot(x + 0.5 - 4.0, y + 0.5 - 4.0)
            if d > 3.9:
                continue
            if d > 3.0:
                c = SHOT_RIM
            elif d > 2.2:
                lit = 2 if x + y < 7 else 1 if x + y < 10 else 0
                c = SHOT_BODY[min(2, lit + (frame == 1))]
            else:
                c = SHOT_CORE[2] if d < 1.0 else SHOT_CORE[[0, 1, 1][frame]]
            cv.put(x, y, c)
    return cv


PLAYER_BLUE = [(20, 30, 84), (34, 64, 156), (54, 108, 214), (112, 172, 246), (206, 232, 255)]
PLAYER_GREEN = [(16, 58, 30), (30, 108, 46), (60, 164, 62), (138, 218, 100), (206, 246, 168)]
FLAME = [(200, 40, 24), (246, 120, 36), (255, 206, 70), (255, 250, 214)]


def flame(cv, cx, ytop, length, half_w, ramp=FLAME, only_empty=True, overwrite=None):
    """A vertical exhaust flame hanging down from ytop."""
    for y in range(int(ytop), int(ytop + length + 1)):
        for x in range(int(cx - half_w - 1), int(cx + half_w + 1)):
            dx = (x + 0.5 - cx) / half_w
            t = (y + 0.5 - ytop) / length
            if t < 0 or t > 1:
                continue
            wdt = math.sqrt(1.0 - t) * (0.7 + 0.3 * min(1.0, t * 4))
            if abs(dx) > wdt:
                continue
            v = (1.0 - t) * (1.0 - abs(dx) / max(wdt, 0.01) * 0.6)
            if only_empty and cv.get(x, y) is not None and not (
                    overwrite is not None and cv.get(x, y) == overwrite):
                continue
            cv.put(x, y, tone(ramp, v + 0.1))


def flame_up(cv, cx, ybottom, length, half_w, ramp=FLAME):
    """An exhaust flame rising up from ybottom (for craft heading down)."""
    tmp = Canvas(cv.w, cv.h)
    flame(tmp, cx, 0, length, half_w, ramp, only_empty=False)
    for y in range(int(length) + 1):
        for x in range(cv.w):
            c = tmp.get(x, y)
            if c is not None:
                ty = int(ybottom) - y
                if cv.get(x, ty) is None:
                    cv.put(x, ty, c)


def player_ship(frame):
    cv = Canvas(22, 29)
    B, G = PLAYER_BLUE, PLAYER_GREEN
    # wings: leading edge lit, trailing edge dark
    wing = [(9.0, 8.0), (1.0, 17.0), (1.0, 21.0), (9.0, 20.5)]

    def wing_col(x, y, e):
        if e is not None and e > 0.3:
            return G[3]
        if e is not None and e < -0.3:
            return G[1]
        if y in (17, 18) and x < 7:
            return G[1]          # dark band across the wing
        return G[2]
    fill_poly(cv, wing, wing_col, bevel=1.0, light=(0.0, -1.0), ignore_x=9.0)
    cv.put(1, 17, G[4])
    cv.put(1, 18, B[3])
    cv.put(1, 19, B[2])
    cv.put(1, 20, B[1])
    # tail fins
    fin = [(9.0, 16.5), (5.0, 23.0), (9.0, 21.5)]
    fill_poly(cv, fin, lambda x, y, e: G[3] if (e is not None and e > 0.3) else G[1],
              bevel=1.0, ignore_x=9.0)
    # engine pods either side of the spine
    for y in range(16, 23):
        for x in range(7, 10):
            t = (x + 0.5 - 8.5) / 1.5
            cv.put(x, y, tone(B, 0.62 - 0.45 * abs(t) + (0.1 if t < 0 else 0) - (y - 16) * 0.03))
    # fuselage: round body, lit down the middle
    body = [(11.0, 0.4), (10.0, 3.0), (9.2, 7.0), (8.6, 12.0), (8.8, 20.5), (10.0, 22.0), (11.0, 22.0)]
    for x, y, e in poly_pixels(body):
        t = (x + 0.5 - 11.0) / 2.6
        v = 0.95 - 0.6 * abs(t) - max(0, y - 18) * 0.03
        cv.put(x, y, tone(B, v))
    # intakes
    for y in range(10, 13):
        cv.put(8, y, (26, 30, 50))
    # nozzle
    for x in range(8, 11):
        cv.put(x, 22, (96, 100, 116) if x > 8 else (64, 66, 80))
    cv.put(9, 23, (52, 54, 66))
    cv.put(10, 23, (52, 54, 66))
    # canopy
    def canopy(x, y, dx, dy):
        if dy < -0.45 and dx < 0.2:
            return (200, 240, 255)
        if dy < 0.1:
            return (90, 170, 220)
        return (30, 70, 120)
    fill_ellipse(cv, 11.0, 8.6, 1.7, 3.2, canopy)
    cv.mirror_lr()
    cv.outline((16, 20, 40))
    # exhaust flame flickers below the nozzle
    L = [5.0, 6.0, 4.2][frame]
    flame(cv, 11.0, 23.0, L, 2.0, overwrite=(16, 20, 40))
    return cv


def enemy_fighter(frame):
    """Green twin-hulled fighter, nose pointing down at the player."""
    cv = Canvas(32, 32)
    G = [(16, 46, 28), (30, 86, 44), (54, 136, 62), (110, 190, 90), (190, 236, 150)]
    metal = [(44, 50, 54), (80, 88, 92), (128, 138, 140), (186, 196, 196)]

    def plate(x, y, e):
        if e is not None and e > 0.3:
            return G[3]
        if e is not None and e < -0.3:
            return G[0]
        return G[1] if (x + y) % 7 == 0 else G[2]
    # swept wing behind everything (tips trail towards the top)
    wing = [(16.0, 8.0), (3.0, 9.0), (1.0, 11.0), (1.0, 15.0), (16.0, 23.0)]
    fill_poly(cv, wing, plate, bevel=1.0, light=(0.0, -1.0), ignore_x=16.0)
    for x in range(3, 13):
        y = int(9 + (x - 3) * 0.4) + 3
        cv.put(x, y, G[1])                     # panel line across the wing
    # twin hulls with pointed noses at the bottom
    hull = [(6.0, 3.0), (11.0, 3.0), (11.0, 21.0), (8.5, 29.0), (6.0, 21.0)]
    for x, y, e in poly_pixels(hull):
        t = (x + 0.5 - 8.5) / 2.5
        v = 0.8 - 0.55 * abs(t + 0.25)
        if y in (9, 17):
            v -= 0.25
        cv.put(x, y, tone(G, v))
    for y in range(3, 6):
        for x in range(6, 11):
            cv.put(x, y, tone(metal, 0.75 - 0.25 * abs(x - 8) - 0.2 * (y == 3)))
    # gun barrels poking out of the noses
    cv.put(8, 28, metal[3])
    cv.put(8, 29, metal[2])
    # centre body with the cockpit
    cb = [(16.0, 5.0), (13.5, 9.0), (13.5, 22.0), (16.0, 27.5)]
    for x, y, e in poly_pixels(cb):
        t = (x + 0.5 - 16.0) / 2.5
        cv.put(x, y, tone(G, 0.95 - 0.45 * abs(t) - 0.15 * (y < 9)))

    def canopy(x, y, dx, dy):
        if dy > 0.4:
            return (230, 248, 255) if dx < 0 else (120, 200, 240)
        if dy > -0.2:
            return (80, 160, 220)
        return (36, 70, 120)
    fill_ellipse(cv, 16.0, 19.0, 1.7, 3.4, canopy)
    cv.mirror_lr()
    cv.outline((12, 22, 14))
    # engine glow behind each hull (at the top)
    for hx in (8.5, 23.5):
        flame_up(cv, hx, 2, [2.4, 3.4, 2.8][frame], 1.6,
                 ramp=[(40, 100, 200), (90, 170, 250), (180, 230, 255), (240, 252, 255)])
    # blinking lights: wingtips, then hull noses, then the spine
    red, dim = (255, 64, 52), (110, 34, 30)
    for x in (1, 30):
        cv.put(x, 12, red if frame == 0 else dim)
        cv.put(x, 13, (255, 200, 190) if frame == 0 else (70, 40, 36))
    for x in (8, 23):
        cv.put(x, 22, (255, 240, 120) if frame == 1 else (96, 92, 40))
    for x in (15, 16):
        cv.put(x, 11, (140, 255, 160) if frame == 2 else G[1])
    return cv


def missile(frame):
    cv = Canvas(21, 29)
    body = [(50, 54, 64), (98, 104, 118), (156, 162, 176), (206, 210, 220), (240, 242, 248)]
    red = [(96, 20, 22), (168, 32, 30), (222, 64, 50), (255, 140, 112)]
    finc = [(40, 44, 70), (70, 80, 120), (110, 124, 170), (160, 176, 214)]
    # fins at the tail (top)
    fin = [(8.0, 7.0), (3.0, 12.5), (3.0, 15.0), (8.0, 12.5)]
    fill_poly(cv, fin, lambda x, y, e: finc[3] if (e is not None and e > 0.3) else (finc[0] if e is not None and e < -0.3 else finc[2]), bevel=1.0)
    fin2 = [(8.0, 17.0), (5.5, 19.5), (8.0, 19.5)]
    fill_poly(cv, fin2, lambda x, y, e: finc[1])
    # body: cylinder, red warhead and nose cone at the bottom
    shape = [(7.5, 6.0), (11.0, 6.0), (11.0, 28.4), (9.2, 26.5), (7.5, 23.0)]
    for x, y, e in poly_pixels(shape):
        t = (x + 0.5 - 10.5) / 3.0
        v = 0.95 - 0.75 * abs(t)
        if y >= 20:
            c = tone(red, v + (0.15 if y < 22 else 0.0))
        elif y in (17, 18):
            c = tone(red, v - 0.1)
        else:
            c = tone(body, v)
        cv.put(x, y, c)
    for x in range(8, 11):
        cv.put(x, 6, body[1])
    cv.put(10, 27, (255, 200, 180))
    # mirror around the centre column 10
    for y in range(29):
        for x in range(10):
            cv.put(20 - x, y, cv.get(x, y))
    cv.outline((20, 18, 28))
    flame_up(cv, 10.5, 5, [4.5, 5.6, 3.8][frame], 2.0)
    return cv


# ---- cubes -------------------------------------------------------------

def matmul(A, B):
    return [[sum(A[i][k] * B[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def rot_x(a):
    c, s = math.cos(a), math.sin(a)
    return [[1, 0, 0], [0, c, -s], [0, s, c]]


def rot_y(a):
    c, s = math.cos(a), math.sin(a)
    return [[c, 0, s], [0, 1, 0], [-s, 0, c]]


def rot_z(a):
    c, s = math.cos(a), math.sin(a)
    return [[c, -s, 0], [s, c, 0], [0, 0, 1]]


def apply(R, v):
    return [R[0][0] * v[0] + R[0][1] * v[1] + R[0][2] * v[2],
            R[1][0] * v[0] + R[1][1] * v[1] + R[1][2] * v[2],
            R[2][0] * v[0] + R[2][1] * v[1] + R[2][2] * v[2]]


CUBE_FACES = []
for _axis in range(3):
    for _sgn in (1, -1):
        n = [0, 0, 0]
        n[_axis] = _sgn
        u = [0, 0, 0]
        u[(_axis + 1) % 3] = 1
        v = [0, 0, 0]
        v[(_axis + 2) % 3] = 1
        CUBE_FACES.append((n, u, v))


def cube_rotation(spin_deg, tilt_deg=32.0, roll_deg=18.0):
    return matmul(rot_z(math.radians(roll_deg)),
                  matmul(rot_x(math.radians(-tilt_deg)), rot_y(math.radians(spin_deg))))


def cube_extent(R):
    m = 0.0
    for sx in (-1, 1):
        for sy in (-1, 1):
            for sz in (-1, 1):
                p = apply(R, [sx, sy, sz])
                m = max(m, abs(p[0]), abs(p[1]))
    return m


def render_cube(w, h, R, scale, texfn, ss=3, light=(-0.45, -0.7, 0.55)):
    Ln = math.sqrt(sum(c * c for c in light))
    L = [c / Ln for c in light]
    faces = []
    for fi, (n, u, v) in enumerate(CUBE_FACES):
        N = apply(R, n)
        if N[2] <= 0.04:
            continue
        U = apply(R, u)
        V = apply(R, v)
        det = U[0] * V[1] - V[0] * U[1]
        if abs(det) < 1e-6:
            continue
        bright = 0.42 + 0.72 * max(0.0, N[0] * L[0] + N[1] * L[1] + N[2] * L[2])
        faces.append((fi, N, U, V, det, bright))
    cv = Canvas(w, h)
    cx, cy = w / 2.0, h / 2.0
    for y in range(h):
        for x in range(w):
            acc = [0, 0, 0]
            hits = 0
            for sy in range(ss):
                for sx in range(ss):
                    px = (x + (sx + 0.5) / ss - cx) / scale
                    py = (y + (sy + 0.5) / ss - cy) / scale
                    for fi, N, U, V, det, br in faces:
                        dx, dy = px - N[0], py - N[1]
                        a = (dx * V[1] - V[0] * dy) / det
                        b = (U[0] * dy - dx * U[1]) / det
                        if -1 <= a <= 1 and -1 <= b <= 1:
                            c = texfn(fi, a, b)
                            acc[0] += c[0] * br
                            acc[1] += c[1] * br
                            acc[2] += c[2] * br
                            hits += 1
                            break
            if hits * 2 >= ss * ss:
                cv.put(x, y, (clamp(int(acc[0] / hits), 0, 255),
                              clamp(int(acc[1] / hits), 0, 255),
                              clamp(int(acc[2] / hits), 0, 255)))
    return cv


def cube_frames(size, texfn, outline_col, spins=(15, 45, 75), margin=1.5, ss=3):
    Rs = [cube_rotation(s) for s in spins]
    ext = max(cube_extent(R) for R in Rs)
    scale = (size / 2.0 - margin) / ext
    out = []
    for R in Rs:
        cv = render_cube(size, size, R, scale, texfn, ss)
        cv.outline(outline_col)
        out.append(cv)
    return out


def tex_green(fi, a, b):
    m = max(abs(a), abs(b))
    if m > 0.9:
        return (150, 230, 130)          # bright rim
    if m > 0.78:
        return (40, 120, 50)            # groove
    if m < 0.3:
        if m < 0.14:
            return (230, 255, 190)
        return (90, 200, 90)            # centre stud
    if abs(abs(a) - abs(b)) < 0.12:
        return (60, 150, 64)            # diagonal ribs
    return (70, 170, 70)


def tex_yellow(fi, a, b):
    """The crate: yellow panels in a slate-blue steel frame. No orange or red:
    those belong to the enemy shots, which must never be lost against it."""
    m = max(abs(a), abs(b))
    if m > 0.92:
        return (196, 210, 228)          # bright steel edge
    if m > 0.76:
        return (84, 100, 132)           # slate frame
    if m > 0.68:
        return (40, 48, 70)             # inner groove
    d = abs(a) + abs(b)
    if d < 0.38:
        return (250, 244, 170)          # pale centre plate
    return (236, 214, 64)               # yellow panel


def circuit_texture(size, seed):
    """A square circuit-board face: board, traces, chips and pads."""
    rng = random.Random(seed)
    board = (24, 84, 52)
    board2 = (30, 96, 60)
    tex = [[board if (x * 7 + y * 3) % 11 else board2 for x in range(size)] for y in range(size)]
    trace = (120, 190, 90)
    gold = (226, 180, 70)

    def put(x, y, c):
        if 0 <= x < size and 0 <= y < size:
            tex[y][x] = c
    # chips: big one in the middle, small ones about
    chips = [(size // 2 - 7, size // 2 - 7, 14, 14)]
    for (cx, cy, cw, ch) in [(5, 6, 9, 6), (size - 14, 7, 8, 10), (6, size - 13, 10, 7), (size - 15, size - 12, 9, 6)]:
        chips.append((cx, cy, cw, ch))
    # traces: bus lines running between the chips
    for i in range(14):
        x = rng.randrange(3, size - 3)
        y = rng.randrange(3, size - 3)
        horiz = rng.random() < 0.5
        for seg in range(3):
            L = rng.randrange(5, size // 2)
            d = rng.choice((-1, 1))
            for s in range(L):
                if not (2 <= x < size - 2 and 2 <= y < size - 2):
                    break
                put(x, y, trace)
                if horiz:
                    x += d
                else:
                    y += d
            # a 45-degree jog before turning
            for s in range(2):
                if horiz:
                    x += d
                    y += 1
                else:
                    y += d
                    x += 1
                put(x, y, trace)
            horiz = not horiz
        put(x, y, gold)
        put(x + 1, y, gold)
        put(x, y + 1, gold)
        put(x + 1, y + 1, gold)
    # parallel bus
    for k in range(4):
        for x in range(3, size - 3):
            put(x, size // 2 - 12 + k * 2 if k < 2 else size // 2 + 9 + k * 2, trace)
    for (cx, cy, cw, ch) in chips:
        for y in range(cy - 1, cy + ch + 1):
            for x in range(cx - 1, cx + cw + 1):
                edge_x = x in (cx - 1, cx + cw)
                edge_y = y in (cy - 1, cy + ch)
                if edge_x and edge_y:
                    continue
                if edge_x:
                    put(x, y, (200, 204, 210) if (y - cy) % 2 == 0 else board)
                elif edge_y:
                    put(x, y, (200, 204, 210) if (x - cx) % 2 == 0 else board)
                else:
                    c = (34, 34, 42)
                    if y == cy:
                        c = (70, 70, 84)
                    put(x, y, c)
        put(cx + 1, cy + 1, (110, 110, 120))
    # glowing core on the big chip
    c0 = size // 2
    for y in range(c0 - 3, c0 + 3):
        for x in range(c0 - 3, c0 + 3):
            d = max(abs(x + 0.5 - c0), abs(y + 0.5 - c0))
            put(x, y, (255, 80, 60) if d < 1.5 else (150, 30, 30))
    # vias and pads
    for i in range(22):
        x = rng.randrange(2, size - 2)
        y = rng.randrange(2, size - 2)
        if tex[y][x] in (board, board2):
            put(x, y, gold)
    # metal frame
    for i in range(size):
        for j in (0, size - 1):
            put(i, j, (170, 176, 186))
            put(j, i, (170, 176, 186))
        for j in (1, size - 2):
            if tex[j][i] in (board, board2):
                put(i, j, (60, 66, 76))
            if tex[i][j] in (board, board2):
                put(j, i, (60, 66, 76))
    return tex


def boss_cube_frames():
    T = 44
    tex = circuit_texture(T, 9001)

    def texfn(fi, a, b):
        x = int(clamp((a + 1) * 0.5 * T, 0, T - 1))
        y = int(clamp((b + 1) * 0.5 * T, 0, T - 1))
        return tex[y][x]
    return cube_frames(96, texfn, (16, 24, 22), spins=(15, 45, 75), margin=2.0, ss=3)


# ---- tall pod ------------------------------------------------------------

def pod(frame):
    w, h = 32, 64
    cv = Canvas(w, h)
    ramp = [(40, 70, 52), (70, 112, 80), (108, 156, 110), (148, 196, 144), (190, 226, 178), (226, 246, 214)]
    band = [(34, 52, 48), (56, 84, 72), (86, 118, 98), (122, 152, 128)]
    phase = math.radians(frame * 20.0)
    cx = 16.0
    top, bot = 3.0, 61.0
    mid = (top + bot) / 2
    half = (bot - top) / 2

    def hw(yc):
        q = (yc - mid) / half
        if abs(q) >= 1:
            return 0.0
        return 13.2 * (1 - q * q) ** 0.6

    for y in range(h):
        yc = y + 0.5
        r = hw(yc)
        if r < 0.6:
            continue
        q = (yc - mid) / half
        for x in range(w):
            t = (x + 0.5 - cx) / r
            if abs(t) > 1:
                continue
            nz = math.sqrt(max(0.0, 1 - t * t))
            ny = q * 0.7
            v = 0.5 - 0.3 * t + 0.28 * nz - 0.25 * ny - 0.08
            # panel seams every 60 degrees of longitude, turning with the pod
            ta = clamp((x - cx) / r, -1, 1)
            tb = clamp((x + 1 - cx) / r, -1, 1)
            pa, pb = math.asin(ta) + phase, math.asin(tb) + phase
            seam = False
            k0 = math.ceil(pa / (math.pi / 3))
            if k0 * (math.pi / 3) < pb:
                seam = True
            in_band = 22 <= y <= 25 or 39 <= y <= 42
            if in_band:
                c = tone(band, v)
                # lights on the band, carried round as it turns
                pc = (math.asin(clamp((x + 0.5 - cx) / r, -1, 1)) + phase + math.pi / 6) % (math.pi / 3)
                if y in (23, 24, 40, 41) and abs(pc - math.pi / 6) < 0.22 and nz > 0.3:
                    c = (255, 236, 120) if y < 30 else (120, 255, 200)
            elif seam and abs(t) < 0.97:
                c = tone(ramp, v - 0.34)
            else:
                c = tone(ramp, v)
            cv.put(x, y, c)
    # spikes at both tips
    for y in range(0, 4):
        cv.put(15, y, (190, 200, 190) if y > 0 else (230, 240, 230))
        cv.put(16, y, (120, 130, 124))
    for y in range(60, 64):
        cv.put(15, y, (190, 200, 190))
        cv.put(16, y, (120, 130, 124) if y < 63 else (230, 240, 230))
    cv.outline((18, 30, 24))
    return cv


# ---- fortress ---------------------------------------------------------------

FORT = [(30, 34, 48), (50, 58, 76), (74, 84, 106), (100, 112, 136), (134, 148, 172), (178, 190, 210), (220, 228, 240)]


def bevel_col(ramp_face, ramp_hi, ramp_lo):
    def f(x, y, e):
        if e is None:
            return ramp_face
        if e > 0.3:
            return ramp_hi
        if e < -0.3:
            return ramp_lo
        return ramp_face
    return f


def fortress(frame):
    w, h = 128, 320
    cv = Canvas(w, h)
    F = FORT
    light = (-0.5, -0.86)

    def cyl(x, y, bx, r):
        t = (x + 0.5 - bx) / r
        return tone(F[1:6], 0.8 - 0.6 * abs(t + 0.25))
    # the two long guns (the hull covers their roots)
    bx = 44.0
    for y in range(220, 306):
        for x in range(int(bx - 4), int(bx + 4)):
            if abs(x + 0.5 - bx) <= 3.6:
                c = cyl(x, y, bx, 3.6)
                if y in (250, 251, 276, 277):
                    c = F[1]                   # barrel joints
                cv.put(x, y, c)
    for y in range(300, 316):
        for x in range(int(bx - 5), int(bx + 5)):
            if abs(x + 0.5 - bx) <= 5.0:
                c = cyl(x, y, bx, 5.0)
                if y in (304, 305, 309, 310):
                    c = F[0]                   # muzzle brake slots
                cv.put(x, y, c)
    for x in range(int(bx - 2), int(bx + 2)):
        cv.put(x, 315, (20, 18, 24))
        cv.put(x, 314, (52, 40, 40))
    # hull with two sponsons on each flank
    hull = [(64.0, 14.0), (44.0, 16.0), (28.0, 26.0), (18.0, 44.0), (16.0, 84.0), (6.0, 92.0),
            (4.0, 136.0), (14.0, 146.0), (16.0, 186.0), (6.0, 194.0), (6.0, 226.0),
            (20.0, 240.0), (36.0, 250.0), (64.0, 256.0)]
    fill_poly(cv, hull, bevel_col(F[3], F[5], F[1]), bevel=3.0, light=light, ignore_x=64.0)
    deck = [(64.0, 26.0), (46.0, 28.0), (34.0, 36.0), (27.0, 50.0), (25.0, 90.0), (15.0, 98.0),
            (13.0, 132.0), (23.0, 140.0), (25.0, 192.0), (15.0, 200.0), (15.0, 222.0),
            (26.0, 232.0), (40.0, 240.0), (64.0, 245.0)]

    def deck_col(x, y, e):
        if e is not None:
            return F[1] if e > 0.3 else (F[4] if e < -0.3 else F[2])
        c = F[2]
        plate = hash01(x // 12, y // 20, 44)
        if plate < 0.2:
            c = scale_col(F[2], 0.92)
        elif plate > 0.85:
            c = scale_col(F[2], 1.07)
        if y % 20 == 0 or x % 12 == 0:
            c = F[1]                       # plate seams
        elif x % 12 == 2 and y % 20 == 2:
            c = F[4]                       # rivets
        return c
    fill_poly(cv, deck, deck_col, bevel=2.0, light=light, ignore_x=64.0)
    # walkway stripe down each flank
    for y in range(56, 230):
        if cv.get(22, y) == F[2] or cv.get(22, y) in (scale_col(F[2], 0.92), scale_col(F[2], 1.07)):
            if y % 4 != 0:
                cv.put(28, y, F[1])

    # vents near the stern, glowing slats that pulse
    for (vx0, vy0) in ((36, 36), (30, 104)):
        for y in range(vy0, vy0 + 22):
            for x in range(vx0, vx0 + 14):
                if y in (vy0, vy0 + 21) or x in (vx0, vx0 + 13):
                    cv.put(x, y, F[5] if (y == vy0 or x == vx0) else F[1])
                    continue
                slat = (y - vy0) % 3
                if slat == 0:
                    cv.put(x, y, F[0])
                else:
                    k = ((y - vy0) // 3 + frame) % 3
                    glow = [(250, 156, 52), (204, 92, 36), (128, 50, 30)][k]
                    cv.put(x, y, glow if slat == 1 else scale_col(glow, 0.62))
    # missile hatches behind the bow guns
    for i, hy in enumerate((168, 184)):
        for j, hx in enumerate((34, 46)):
            for y in range(hy, hy + 11):
                for x in range(hx, hx + 10):
                    edge = y in (hy, hy + 10) or x in (hx, hx + 9)
                    if edge:
                        c = F[1] if (y == hy or x == hx) else F[4]
                    else:
                        c = F[3] if (x - hx + y - hy) % 4 else F[2]
                    cv.put(x, y, c)
            lit = (i * 2 + j + frame) % 3 == 0
            cv.put(hx + 4, hy + 5, (255, 90, 70) if lit else (110, 40, 36))
            cv.put(hx + 5, hy + 5, (255, 90, 70) if lit else (110, 40, 36))
    # command tower on the centre line, with its shadow on the deck
    tower = [(64.0, 82.0), (50.0, 86.0), (45.0, 98.0), (45.0, 150.0), (51.0, 160.0), (64.0, 162.0)]
    for x, y, e in poly_pixels([(p[0] + 4, p[1] + 5) for p in tower]):
        c = cv.get(x, y)
        if c is not None:
            cv.put(x, y, scale_col(c, 0.62))
    fill_poly(cv, tower, bevel_col(F[4], F[6], F[2]), bevel=2.0, light=light, ignore_x=64.0)
    tower2 = [(64.0, 100.0), (54.0, 102.0), (52.0, 108.0), (52.0, 144.0), (55.0, 150.0), (64.0, 151.0)]
    fill_poly(cv, tower2, bevel_col(F[3], F[5], F[2]), bevel=1.0, light=light, ignore_x=64.0)
    # bridge windows, lit in a running sequence
    for i, y in enumerate(range(108, 146, 6)):
        lit = (i + frame) % 3 == 0
        for x in range(55, 64):
            cv.put(x, y, (140, 236, 255) if lit else (44, 72, 104))
            cv.put(x, y + 1, (70, 130, 170) if lit else (32, 48, 66))
    # radar dish
    fill_ellipse(cv, 64.0, 92.0, 7.0, 5.0,
                 lambda x, y, dx, dy: F[6] if dx + dy < -0.7 else (F[4] if dx + dy < 0.3 else F[2]))
    cv.put(63, 91, F[0])
    cv.put(63, 92, F[0])
    # gun turrets on the sponsons, each with a short barrel
    for (tx, ty) in ((20.0, 114.0), (21.0, 209.0)):
        for y in range(int(ty), int(ty + 15)):
            cv.put(int(tx) - 1, y, F[5])
            cv.put(int(tx), y, F[1])

        def st(x, y, dx, dy):
            d = math.sqrt(dx * dx + dy * dy)
            if d > 0.78:
                return F[6] if (dx + dy) < -0.3 else (F[0] if (dx + dy) > 0.3 else F[3])
            return tone(F[2:6], 0.65 - 0.3 * (dx + dy))
        fill_ellipse(cv, tx, ty, 7.5, 7.5, st)
        fill_ellipse(cv, tx, ty, 2.5, 2.5, lambda x, y, dx, dy: F[1])
    # main turret housing for each long gun
    def tur(x, y, dx, dy):
        d = math.sqrt(dx * dx + dy * dy)
        if d > 0.84:
            return F[6] if (dx + dy) < -0.2 else F[0]
        if d < 0.35:
            return F[2]
        return tone(F[2:7], 0.62 - 0.4 * (dx + dy))
    fill_ellipse(cv, bx, 218.0, 12.5, 13.0, tur)
    for y in range(218, 232):
        cv.put(int(bx) - 1, y, F[4])
        cv.put(int(bx), y, F[2])
        cv.put(int(bx) - 2, y, F[1])
        cv.put(int(bx) + 1, y, F[1])
    # stern engine housings
    for ex in (40.0, 54.0):
        for y in range(14, 24):
            for x in range(int(ex - 4), int(ex + 4)):
                if cv.get(x, y) is None:
                    continue
                t = abs(x + 0.5 - ex) / 4.0
                cv.put(x, y, tone(F[0:4], 0.7 - 0.6 * t))
    # hazard stripes at the bow
    for x in range(30, 64):
        for y in range(236, 240):
            if ((x + y) // 3) % 2 == 0 and cv.get(x, y) is not None:
                cv.put(x, y, (160, 136, 60))
    cv.mirror_lr()
    # navigation lights along the rim, blinking in sequence
    lights = [(20, 48), (8, 96), (7, 132), (9, 198), (9, 222), (30, 246)]
    for i, (lx, ly) in enumerate(lights):
        on = (i + frame) % 3 == 0
        for sx in (lx, w - 2 - lx):
            col = (255, 70, 60) if sx < 64 else (90, 255, 120)
            c = col if on else scale_col(col, 0.32)
            for dy in (0, 1):
                for dx in (0, 1):
                    cv.put(sx + dx, ly + dy, c if (dx + dy) else (mix(col, WHITE, 0.6) if on else c))
    cv.outline((16, 18, 28))
    # engine flames out of the stern
    for ex in (40.0, 54.0, 74.0, 88.0):
        flame_up(cv, ex, 12, [8.0, 11.0, 9.5][(frame + (ex > 60)) % 3], 3.0,
                 ramp=[(60, 90, 200), (100, 160, 250), (180, 225, 255), (240, 252, 255)])
    return cv


# ---- the rest ----------------------------------------------------------------

POW_P = ["######.", "#######", "##...##", "##...##", "##...##", "#######", "######.",
         "##.....", "##.....", "##.....", "##....."]
POW_O = [".####.", "######", "##..##", "##..##", "##..##", "######", ".####."]
POW_W = ["##......##", "##......##", "##..##..##", "##..##..##", "##########", ".###..###.", ".##....##."]


def pow_sign(frame):
    cv = Canvas(32, 16)
    fills = [
        [(255, 255, 250), (250, 232, 240), (222, 196, 210)],   # white
        [(255, 196, 222), (250, 140, 186), (214, 92, 142)],    # pink
        [(255, 120, 110), (232, 50, 50), (170, 24, 36)],       # red
    ][frame]
    glyphs = [(POW_P, 3, 2), (POW_O, 11, 6), (POW_W, 18, 6)]
    for g, gx, gy in glyphs:
        for y, row in enumerate(g):
            for x, ch in enumerate(row):
                if ch == '#':
                    yy = gy + y
                    if yy <= 5:
                        c = fills[0]
                    elif yy <= 9:
                        c = fills[1]
                    else:
                        c = fills[2]
                    cv.put(gx + x, yy, c)
    # drop shadow, then outline
    shadow = cv.copy()
    for y in range(16):
        for x in range(32):
            if shadow.get(x, y) is not None and cv.get(x + 1, y + 1) is None:
                cv.put(x + 1, y + 1, (90, 20, 50))
    cv.outline((40, 10, 30))
    return cv


BEAM_RIM = (6, 18, 52)
BEAM_BODY = [(14, 128, 196), (34, 170, 228)]
BEAM_RAMP = [(10, 60, 110), (20, 120, 180), (40, 190, 230), (130, 240, 255), (228, 255, 255)]


def beam(stage):
    """Frames 0-2: the beam segment (tiles vertically): a dark rim down each
    side, a cyan body and a white core, rippling as it falls.  3-6: its
    flash."""
    w, h = 8, 32
    cv = Canvas(w, h)
    ramp = BEAM_RAMP
    if stage < 3:
        ph = stage * 2 * math.pi / 3
        for y in range(h):
            s = 0.5 + 0.5 * math.sin(2 * math.pi * y / 16.0 + ph)
            s2 = 0.5 + 0.5 * math.sin(2 * math.pi * y / 8.0 - ph * 2)
            width = 3.2 + 0.6 * s
            for x in range(w):
                d = abs(x + 0.5 - 4.0)
                if d > width:
                    continue
                if d > width - 1.0:
                    c = BEAM_RIM
                elif d > 1.0:
                    c = BEAM_BODY[0] if s2 < 0.6 else BEAM_BODY[1]
                else:
                    c = ramp[4] if s2 < 0.75 else (250, 255, 255)
                cv.put(x, y, c)
        return cv
    k = stage - 3
    for y in range(h):
        # the flash breaks up into dashes as it fades
        seg = hash01(y // 3, k, 500)
        for x in range(w):
            d = abs(x + 0.5 - 4.0)
            if k == 0:
                v = 1.08 - d / 4.4
            elif k == 1:
                v = 1.0 - d / 5.0 - 0.08 * hash01(x, y, 7)
            elif k == 2:
                v = 0.9 - d / 2.6 - (0.35 if seg < 0.3 else 0.0)
            else:
                v = 0.62 - d / 2.2 - (0.6 if seg < 0.5 else 0.0)
            if v <= 0.06:
                continue
            cv.put(x, y, tone(ramp, v))
    return cv


def cloud():
    w, h = 64, 44
    cv = Canvas(w, h)
    blobs = [(32, 24, 15), (20, 27, 11), (44, 26, 12), (26, 17, 10), (39, 16, 9), (11, 31, 7), (54, 31, 7), (32, 32, 12)]
    tones = [(128, 134, 148), (166, 172, 184), (202, 206, 216), (230, 232, 238), (250, 250, 252)]

    def dens(x, y):
        d = 0.0
        for bx, by, br in blobs:
            q = ((x - bx) ** 2 + (y - by) ** 2) / (br * br)
            d += math.exp(-q * 1.6)
        return d + (fbm(x / 5.0, y / 5.0, 33) - 0.5) * 0.5
    for y in range(h):
        for x in range(w):
            d = dens(x + 0.5, y + 0.5)
            if d < 0.42:
                continue
            # holes where the cloud thins out
            if d < 0.62 and hash01(x, y, 5) < 0.35:
                continue
            # wispy gaps where the sky shows through
            if fbm(x / 3.0 + 40, y / 3.0, 61) < 0.3 and d < 1.1:
                continue
            if d < 0.55 and (x + y) % 2 == 0:
                continue
            up = dens(x + 0.5, y - 2.5)
            dn = dens(x + 0.5, y + 3.5)
            v = 0.55 + (up - dn) * 0.35 + (d - 0.8) * 0.2 - (y / h) * 0.25
            cv.put(x, y, tone(tones, v))
    return cv


def bg_tile():
    cv = Canvas(4, 4)
    base, lo, hi = (26, 28, 40), (22, 24, 34), (32, 35, 50)
    pat = ["abaa", "aaab", "caaa", "aaca"]
    for y, r in enumerate(pat):
        for x, ch in enumerate(r):
            cv.put(x, y, {'a': base, 'b': hi, 'c': lo}[ch])
    return cv


def seven(normal, burst):
    """Patterns 0-2 from normal(frame), 3-6 from burst(stage)."""
    return [normal(i) for i in range(3)] + [burst(i) for i in range(4)]


def build_sprites():
    sheets = []
    # 0: player shot (white key)
    sheets.append((seven(lambda f: shot_blue(f, 8, 8),
                         lambda s: small_burst(8, 8, s, 11)), 8, 8, WHITE))
    # 1: player ship
    sheets.append((seven(player_ship, lambda s: explosion(22, 29, s, 21, nballs=5)), 22, 29, BLACK))
    # 2: enemy bullet
    sheets.append((seven(enemy_bullet, lambda s: small_burst(8, 8, s, 31)), 8, 8, BLACK))
    # 3, 4: tumbling cubes
    g = cube_frames(32, tex_green, (12, 30, 14))
    sheets.append((g + [explosion(32, 32, s, 41, nballs=5) for s in range(4)], 32, 32, BLACK))
    yo = cube_frames(32, tex_yellow, (18, 22, 36))
    sheets.append((yo + [explosion(32, 32, s, 51, nballs=5) for s in range(4)], 32, 32, BLACK))
    # 5: fighter
    sheets.append((seven(enemy_fighter, lambda s: explosion(32, 32, s, 61, nballs=6)), 32, 32, BLACK))
    # 6: circuit cube boss
    bc = boss_cube_frames()
    sheets.append((bc + [explosion(96, 96, s, 71, nballs=10, reach=1.25) for s in range(4)], 96, 96, BLACK))
    # 7: backdrop tile
    sheets.append(([bg_tile()], 4, 4, BLACK))
    # 8: missile
    sheets.append((seven(missile, lambda s: explosion(21, 29, s, 81, nballs=4)), 21, 29, BLACK))
    # 9: pod
    sheets.append((seven(pod, lambda s: explosion_tall(32, 64, s, 91)), 32, 64, BLACK))
    # 10: fortress
    sheets.append((seven(fortress, lambda s: explosion_tall(128, 320, s, 101)), 128, 320, BLACK))
    # 11: small shot (white key)
    sheets.append((seven(lambda f: shot_blue(f, 6, 7),
                         lambda s: small_burst(6, 7, s, 111)), 6, 7, WHITE))
    # 12: Pow
    sheets.append(([pow_sign(i) for i in range(3)], 32, 16, BLACK))
    # 13: beam
    sheets.append(([beam(i) for i in range(7)], 8, 32, BLACK))
    # 14: cloud
    sheets.append(([cloud()], 64, 44, BLACK))
    for idx, (pats, pw, ph, key) in enumerate(sheets):
        W, H, px = make_sheet(pats, pw, ph, key)
        write_png(os.path.join(OUT, 'images1', '%02d.png' % idx), W, H, px)


# --------------------------------------------------------------------------
# the city
# --------------------------------------------------------------------------

CITY_W = 480
CITY_P = 1727          # the city repeats every 1727 rows, so row 1727 == row 0
CITY_ROWS = 1728


class City:
    def __init__(self):
        self.px = [(60, 62, 66)] * (CITY_W * CITY_P)

    def put(self, x, y, c):
        if 0 <= x < CITY_W:
            self.px[(y % CITY_P) * CITY_W + x] = c

    def get(self, x, y):
        if 0 <= x < CITY_W:
            return self.px[(y % CITY_P) * CITY_W + x]
        return None

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(max(0, x0), min(CITY_W, x1)):
                self.put(x, y, c(x, y) if callable(c) else c)

    def shade(self, x, y, f):
        c = self.get(x, y)
        if c is not None:
            self.put(x, y, scale_col(c, f))


def grain(c, x, y, seed, amt=0.05):
    return scale_col(c, 1.0 + (hash01(x, y, seed) - 0.5) * 2 * amt)


def box_shadow(city, x0, y0, x1, y1, hgt, f=0.58):
    """Shadow of a box of height hgt, cast down and to the right."""
    for y in range(y0 + 1, y1 + hgt):
        for x in range(x0 + 1, x1 + hgt):
            lo = max(1, x - x1 + 1, y - y1 + 1)
            hi = min(hgt, x - x0, y - y0)
            if lo <= hi:
                city.shade(x, y, f)


def bevel_rect(city, x0, y0, x1, y1, base, rim=1):
    """Flat roof with a parapet: lit top/left rim, dark bottom/right rim."""
    for y in range(y0, y1):
        for x in range(x0, x1):
            dl, dt = x - x0, y - y0
            dr, db = x1 - 1 - x, y1 - 1 - y
            m = min(dl, dt, dr, db)
            if m < rim:
                if dt == m or dl == m:
                    c = scale_col(base, 1.28)
                else:
                    c = scale_col(base, 0.66)
            elif m == rim and (dt == m or dl == m):
                c = scale_col(base, 0.8)       # the parapet's own shadow
            else:
                c = grain(base, x, y, 3, 0.04)
            city.put(x, y, c)


def roof_details(city, x0, y0, x1, y1, base, rng):
    w, h = x1 - x0, y1 - y0
    kind = rng.random()
    if w >= 34 and h >= 34 and kind < 0.18:
        # helipad
        cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
        r = min(w, h) / 2.0 - 5
        for y in range(y0, y1):
            for x in range(x0, x1):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if d < r:
                    c = (70, 74, 70)
                    if r - 2 < d:
                        c = (170, 160, 100)
                    city.put(x, y, c)
        hx, hy = int(cx) - 3, int(cy) - 4
        for k in range(9):
            city.put(hx, hy + k, (200, 196, 180))
            city.put(hx + 5, hy + k, (200, 196, 180))
        for k in range(6):
            city.put(hx + k, hy + 4, (200, 196, 180))
        return
    if w >= 30 and h >= 24 and kind < 0.36:
        # solar panels in rows
        for y in range(y0 + 4, y1 - 4):
            if (y - y0 - 4) % 6 >= 4:
                continue
            for x in range(x0 + 4, x1 - 4):
                c = (46, 58, 84) if (x - x0) % 5 else (86, 96, 116)
                if (y - y0 - 4) % 6 == 0:
                    c = (96, 110, 136)
                city.put(x, y, c)
        return
    if w >= 26 and h >= 26 and kind < 0.46:
        # roof garden
        for y in range(y0 + 4, y1 - 4):
            for x in range(x0 + 4, x1 - 4):
                city.put(x, y, grain((70, 98, 58), x, y, 8, 0.1))
        for i in range((w * h) // 180 + 1):
            tree(city, rng.randrange(x0 + 6, x1 - 5), rng.randrange(y0 + 6, y1 - 5), rng.choice((2.5, 3.0, 3.5)), rng)
        return
    # stair hut and plant boxes
    if w >= 16 and h >= 16:
        sw, sh = rng.randrange(5, min(11, w - 8)), rng.randrange(5, min(12, h - 8))
        sx = rng.randrange(x0 + 3, x1 - sw - 3)
        sy = rng.randrange(y0 + 3, y1 - sh - 3)
        box_shadow(city, sx, sy, sx + sw, sy + sh, 2, 0.7)
        bevel_rect(city, sx, sy, sx + sw, sy + sh, scale_col(base, 1.1))
    for i in range(max(1, (w * h) // 260)):
        aw, ah = rng.choice(((3, 3), (4, 3), (3, 4), (5, 4), (2, 2)))
        if w - aw - 6 <= 0 or h - ah - 6 <= 0:
            break
        ax = rng.randrange(x0 + 3, x1 - aw - 2)
        ay = rng.randrange(y0 + 3, y1 - ah - 2)
        box_shadow(city, ax, ay, ax + aw, ay + ah, 1, 0.72)
        for y in range(ay, ay + ah):
            for x in range(ax, ax + aw):
                city.put(x, y, (150, 152, 150) if (y == ay or x == ax) else (122, 124, 124))
        if aw >= 3 and ah >= 3:
            city.put(ax + aw // 2, ay + ah // 2, (70, 72, 74))


def roof_hip(city, x0, y0, x1, y1, base):
    """Tiled hip roof: four slopes lit from the upper left."""
    for y in range(y0, y1):
        for x in range(x0, x1):
            dl, dt = x - x0, y - y0
            dr, db = x1 - 1 - x, y1 - 1 - y
            m = min(dl, dt, dr, db)
            if dt == m:
                f = 1.16 if (y % 2) else 1.06
            elif dl == m:
                f = 0.98 if (x % 2) else 0.9
            elif db == m:
                f = 0.62 if (y % 2) else 0.56
            else:
                f = 0.74 if (x % 2) else 0.68
            ties = [dl, dt, dr, db].count(m)
            if ties > 1 and m > 0:
                f = 1.2                  # hip ridges
            city.put(x, y, scale_col(base, f))


def roof_gable(city, x0, y0, x1, y1, base):
    w, h = x1 - x0, y1 - y0
    for y in range(y0, y1):
        for x in range(x0, x1):
            if w >= h:
                mid = y0 + h / 2.0
                d = y + 0.5 - mid
                f = 1.12 if d < 0 else 0.64
                if abs(d) < 0.6:
                    f = 1.25
                if (x - x0) % 3 == 0:
                    f *= 0.9
            else:
                mid = x0 + w / 2.0
                d = x + 0.5 - mid
                f = 1.08 if d < 0 else 0.66
                if abs(d) < 0.6:
                    f = 1.25
                if (y - y0) % 3 == 0:
                    f *= 0.9
            if x in (x0, x1 - 1) or y in (y0, y1 - 1):
                f *= 0.85
            city.put(x, y, scale_col(base, f))


TREE_RAMP = [(26, 46, 30), (38, 64, 36), (52, 86, 44), (72, 110, 56), (104, 138, 74)]


def tree(city, cx, cy, r, rng, shadow=True):
    if shadow:
        for y in range(int(cy - r), int(cy + r + 4)):
            for x in range(int(cx - r), int(cx + r + 4)):
                if math.hypot(x + 0.5 - cx - r * 0.55, y + 0.5 - cy - r * 0.55) < r:
                    city.shade(x, y, 0.6)
    seed = rng.randrange(1 << 20)
    for y in range(int(cy - r) - 1, int(cy + r) + 2):
        for x in range(int(cx - r) - 1, int(cx + r) + 2):
            dx, dy = (x + 0.5 - cx) / r, (y + 0.5 - cy) / r
            n = vnoise(x * 0.7, y * 0.7, seed)
            d = math.sqrt(dx * dx + dy * dy) + (n - 0.5) * 0.35
            if d > 1.0:
                continue
            v = 0.62 - 0.36 * (dx + dy) * 0.7 - d * 0.25 + (n - 0.5) * 0.4
            city.put(x, y, tone(TREE_RAMP, v))


CAR_COLS = [(150, 52, 46), (54, 72, 132), (190, 190, 184), (44, 44, 50), (182, 150, 56),
            (140, 144, 150), (62, 102, 74), (120, 60, 100)]


def car(city, x, y, vertical, col, heading=1):
    """A car seen from above.  heading +1 = front at bottom/right."""
    L, Wd = 11, 6
    w, h = (Wd, L) if vertical else (L, Wd)
    box_shadow(city, x, y, x + w, y + h, 1, 0.62)
    glass = (40, 48, 60)
    for j in range(h):
        for i in range(w):
            along = j if vertical else i
            across = i if vertical else j
            if heading < 0:
                along = L - 1 - along
            c = col
            if across in (0, Wd - 1) and along in (0, L - 1):
                continue                         # rounded corners
            if along in (6, 7) and 0 < across < Wd - 1:
                c = glass                        # windscreen
            elif along == 2 and 0 < across < Wd - 1:
                c = glass                        # rear window
            elif 3 <= along <= 5 and 1 <= across <= Wd - 2:
                c = scale_col(col, 1.15)         # roof
            elif across == 0:
                c = scale_col(col, 1.2)
            elif across == Wd - 1:
                c = scale_col(col, 0.75)
            city.put(x + i, y + j, c)


ASPHALT = (58, 60, 64)
PAVE = (116, 114, 108)
KERB = (146, 144, 136)
PAINT_W = (170, 170, 160)
PAINT_Y = (176, 150, 70)


def make_city():
    rng = random.Random(2024)
    city = City()
    # tarmac everywhere to begin with
    for y in range(CITY_P):
        for x in range(CITY_W):
            city.px[y * CITY_W + x] = grain(ASPHALT, x, y, 1, 0.04)

    avenues = [(120, 26), (318, 22)]
    cols = [(0, 120), (146, 318), (340, CITY_W)]
    # cross streets down the period
    streets = []
    y = 0
    heights = [176, 212, 150, 238, 188, 164, 226, 196]
    widths = [20, 24, 20, 20, 24, 20, 20, 24]
    for bh, sw in zip(heights, widths):
        streets.append((y, sw))
        y += sw + bh
    # stretch the last block to close the loop exactly
    extra = CITY_P - y
    heights[-1] += extra
    blocks = []
    for i, (sy, sw) in enumerate(streets):
        y0 = sy + sw
        y1 = streets[i + 1][0] if i + 1 < len(streets) else CITY_P
        for (cx0, cx1) in cols:
            blocks.append((cx0, y0, cx1, y1))

    # street markings
    for ax, aw in avenues:
        for i, (sy, sw) in enumerate(streets):
            y0 = sy + sw
            y1 = streets[i + 1][0] if i + 1 < len(streets) else CITY_P
            for y in range(y0, y1):
                k = y - y0
                if 7 <= k < y1 - y0 - 7:
                    c = aw // 2
                    city.put(ax + c - 1, y, PAINT_Y)
                    if aw >= 24:
                        city.put(ax + c, y, PAINT_Y)
                    if (k // 6) % 2 == 0 and aw >= 24:
                        city.put(ax + 6, y, PAINT_W)
                        city.put(ax + aw - 7, y, PAINT_W)
                # zebra crossings at both ends
                if 1 <= k <= 5 or 1 <= y1 - 1 - y <= 5:
                    for x in range(ax + 1, ax + aw - 1):
                        if x % 3 != 0:
                            city.put(x, y, grain(PAINT_W, x, y, 2, 0.08))
    for (sy, sw) in streets:
        for x in range(CITY_W):
            inter = any(ax <= x < ax + aw for ax, aw in avenues)
            near = any(ax - 6 <= x < ax + aw + 6 for ax, aw in avenues)
            if inter:
                continue
            if not near and (x // 7) % 2 == 0:
                city.put(x, sy + sw // 2, PAINT_W)
            elif any(ax - 6 <= x < ax - 1 or ax + aw + 1 <= x < ax + aw + 6 for ax, aw in avenues):
                # zebra crossing either side of the junction
                for y in range(sy + 1, sy + sw - 1):
                    if y % 3 != 0:
                        city.put(x, y, grain(PAINT_W, x, y, 2, 0.08))
    # cars on the avenues and streets
    for ax, aw in avenues:
        lanes = [(ax + 1, -1), (ax + 7 if aw >= 24 else ax + 5, -1), (ax + aw - 13 if aw >= 24 else ax + aw - 11, 1), (ax + aw - 7, 1)]
        for lx, hd in lanes:
            y = rng.randrange(0, 60)
            while y < CITY_P - 20:
                if not any(sy - 14 <= y <= sy + sw + 2 for sy, sw in streets):
                    car(city, lx, y, True, rng.choice(CAR_COLS), hd)
                y += rng.randrange(30, 140)
    for (sy, sw) in streets:
        for ly, hd in ((sy + 2, -1), (sy + sw - 8, 1)):
            x = rng.randrange(0, 40)
            while x < CITY_W - 12:
                if not any(ax - 13 <= x <= ax + aw + 1 for ax, aw in avenues):
                    car(city, x, ly, False, rng.choice(CAR_COLS), hd)
                x += rng.randrange(40, 160)

    buildings = []
    trees = []
    park_blocks = {4, 16}
    pool_blocks = {10, 19}
    for bi, (x0, y0, x1, y1) in enumerate(blocks):
        # pavement ring with kerb
        for y in range(y0, y1):
            for x in range(x0, x1):
                d = min(x - x0 if x0 > 0 else 99, x1 - 1 - x if x1 < CITY_W else 99, y - y0, y1 - 1 - y)
                if d == 0:
                    city.put(x, y, KERB)
                elif d < 5:
                    c = PAVE if (x % 6 and y % 6) else scale_col(PAVE, 0.9)
                    city.put(x, y, grain(c, x, y, 4, 0.03))
        ix0 = x0 + 5 if x0 > 0 else x0
        ix1 = x1 - 5 if x1 < CITY_W else x1
        iy0, iy1 = y0 + 5, y1 - 5
        # street trees on some pavements
        if rng.random() < 0.45:
            for y in range(iy0 + 6, iy1 - 4, 16):
                if x0 > 0:
                    trees.append((x0 + 2.5, y + 0.5, 2.6))
                if x1 < CITY_W:
                    trees.append((x1 - 2.5, y + 0.5, 2.6))
        if bi in park_blocks:
            park(city, ix0, iy0, ix1, iy1, rng, trees, with_pond=(bi == 4))
            continue
        # sometimes an alley splits the block
        parts = [(ix0, iy0, ix1, iy1)]
        if ix1 - ix0 > 140 and rng.random() < 0.6:
            mx = rng.randrange(ix0 + 60, ix1 - 60)
            city.rect(mx - 5, iy0, mx + 5, iy1, lambda x, y: grain((70, 70, 72), x, y, 5, 0.05))
            parts = [(ix0, iy0, mx - 5, iy1), (mx + 5, iy0, ix1, iy1)]
        lots = []
        for (px0, py0, px1, py1) in parts:
            split_lots(px0, py0, px1, py1, rng, lots)
        pool_done = bi not in pool_blocks
        lots.sort(key=lambda L: -(L[2] - L[0]) * (L[3] - L[1]))
        for (lx0, ly0, lx1, ly1) in lots:
            lw, lh = lx1 - lx0, ly1 - ly0
            if not pool_done and lw >= 36 and lh >= 36:
                pool(city, lx0, ly0, lx1, ly1, rng)
                pool_done = True
                continue
            r = rng.random()
            if r < 0.09:
                green_plot(city, lx0, ly0, lx1, ly1, rng, trees)
            elif r < 0.16 and lw >= 24 and lh >= 24:
                parking(city, lx0, ly0, lx1, ly1, rng)
            elif r < 0.2:
                plaza(city, lx0, ly0, lx1, ly1, rng, trees)
            else:
                lot_building(city, lx0, ly0, lx1, ly1, rng, buildings, trees)

    for (tx, ty, tr) in trees:
        tree(city, tx, ty, tr, rng)
    buildings.sort(key=lambda b: b[4])
    for b in buildings:
        draw_building(city, b)

    # mute the colours so the sprites stand out
    out = []
    for i, c in enumerate(city.px):
        g = 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]
        out.append((clamp(int((g + (c[0] - g) * 0.7) * 0.84 + 2), 0, 255),
                    clamp(int((g + (c[1] - g) * 0.7) * 0.8 + 3), 0, 255),
                    clamp(int((g + (c[2] - g) * 0.7) * 0.8 + 8), 0, 255)))
    # full image, top row first: row Y shows city row (1727 - Y), periodic
    img = []
    for Y in range(CITY_ROWS):
        r = Y % CITY_P
        img.append(out[r * CITY_W:(r + 1) * CITY_W])
    return img


def split_lots(x0, y0, x1, y1, rng, out, depth=0):
    w, h = x1 - x0, y1 - y0
    MIN = 22
    stop = (w < 2 * MIN + 2 and h < 2 * MIN + 2) or (depth >= 2 and w * h < 5000 and rng.random() < 0.35)
    if stop:
        out.append((x0, y0, x1, y1))
        return
    if (w >= h and w >= 2 * MIN + 2) or h < 2 * MIN + 2:
        cut = int(x0 + w * rng.uniform(0.35, 0.65))
        cut = clamp(cut, x0 + MIN, x1 - MIN)
        split_lots(x0, y0, cut, y1, rng, out, depth + 1)
        split_lots(cut, y0, x1, y1, rng, out, depth + 1)
    else:
        cut = int(y0 + h * rng.uniform(0.35, 0.65))
        cut = clamp(cut, y0 + MIN, y1 - MIN)
        split_lots(x0, y0, x1, cut, rng, out, depth + 1)
        split_lots(x0, cut, x1, y1, rng, out, depth + 1)


FLAT_ROOFS = [(122, 122, 118), (104, 108, 114), (134, 126, 112), (90, 96, 106), (142, 134, 122),
              (84, 86, 92), (92, 110, 106), (120, 102, 88), (110, 116, 128), (128, 112, 104)]
TILE_ROOFS = [(156, 86, 64), (124, 84, 62), (86, 98, 120), (74, 96, 78), (136, 72, 62), (112, 104, 96)]


def lot_building(city, x0, y0, x1, y1, rng, buildings, trees):
    w, h = x1 - x0, y1 - y0
    small = w * h < 1500
    m = rng.choice((2, 3, 3, 4))
    ground = rng.choice(((96, 96, 92), (104, 100, 94), (66, 92, 58)))
    city.rect(x0, y0, x1, y1, lambda x, y: grain(ground, x, y, 6, 0.06))
    bx0, by0, bx1, by1 = x0 + m, y0 + m, x1 - m - 1, y1 - m - 1
    if bx1 - bx0 < 8 or by1 - by0 < 8:
        return
    if small and rng.random() < 0.7:
        kind = rng.choice(('hip', 'hip', 'gable'))
        hgt = rng.randrange(2, 4)
        col = rng.choice(TILE_ROOFS)
        if ground[1] > 90 and rng.random() < 0.6:
            trees.append((x0 + 3.5, y1 - 3.5, 2.5))
    else:
        kind = 'flat'
        area = w * h
        hgt = rng.randrange(3, 8) if area < 3000 else rng.randrange(6, 15)
        col = rng.choice(FLAT_ROOFS)
    buildings.append((bx0, by0, bx1, by1, hgt, kind, col, rng.randrange(1 << 30)))


def draw_building(city, b):
    x0, y0, x1, y1, hgt, kind, col, seed = b
    rng = random.Random(seed)
    box_shadow(city, x0, y0, x1, y1, hgt)
    if kind == 'hip':
        roof_hip(city, x0, y0, x1, y1, col)
        return
    if kind == 'gable':
        roof_gable(city, x0, y0, x1, y1, col)
        return
    bevel_rect(city, x0, y0, x1, y1, col, rim=1)
    w, h = x1 - x0, y1 - y0
    if hgt >= 9 and w >= 30 and h >= 30 and rng.random() < 0.6:
        # a setback: a taller upper tier
        tw, th = int(w * rng.uniform(0.45, 0.7)), int(h * rng.uniform(0.45, 0.7))
        tx = x0 + rng.randrange(3, w - tw - 2)
        ty = y0 + rng.randrange(3, h - th - 2)
        box_shadow(city, tx, ty, tx + tw, ty + th, 4)
        tcol = scale_col(col, 1.08)
        bevel_rect(city, tx, ty, tx + tw, ty + th, tcol, rim=1)
        roof_details(city, tx + 1, ty + 1, tx + tw - 1, ty + th - 1, tcol, rng)
    else:
        roof_details(city, x0 + 1, y0 + 1, x1 - 1, y1 - 1, col, rng)


def park(city, x0, y0, x1, y1, rng, trees, with_pond=False):
    seed = rng.randrange(1000)
    for y in range(y0, y1):
        for x in range(x0, x1):
            n = fbm(x / 9.0, y / 9.0, seed)
            c = (60, 90, 52) if n < 0.5 else (70, 100, 58)
            city.put(x, y, grain(c, x, y, 7, 0.05))
    path = (150, 138, 114)
    cx, cy = (x0 + x1) // 2, (y0 + y1) // 2
    onpath = set()
    for y in range(y0, y1):
        for x in range(x0, x1):
            fx = (x - x0) / float(x1 - x0)
            fy = (y - y0) / float(y1 - y0)
            if abs(fx - fy) * (x1 - x0) < 1.6 or abs(fx - (1 - fy)) * (x1 - x0) < 1.6 or abs(y - cy) < 2:
                city.put(x, y, grain(path, x, y, 9, 0.05))
                onpath.add((x, y))
    # round lawn with a fountain / pond in the middle
    pr = min(x1 - x0, y1 - y0) * (0.26 if with_pond else 0.14)
    for y in range(int(cy - pr - 3), int(cy + pr + 4)):
        for x in range(int(cx - pr - 3), int(cx + pr + 4)):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if d < pr:
                shade = 0.5 + 0.5 * (x - cx + y - cy) / (2 * pr)
                c = mix((46, 84, 104), (36, 62, 84), shade)
                if hash01(x, y, 12) < 0.06:
                    c = (90, 130, 146)
                city.put(x, y, c)
            elif d < pr + 2:
                city.put(x, y, (160, 154, 140))
            elif d < pr + 3:
                city.put(x, y, grain(path, x, y, 9, 0.05))
                onpath.add((x, y))
    # trees scattered off the paths
    tries = (x1 - x0) * (y1 - y0) // 70
    placed = []
    for i in range(tries):
        tx = rng.uniform(x0 + 4, x1 - 4)
        ty = rng.uniform(y0 + 4, y1 - 4)
        r = rng.uniform(3.0, 6.5)
        if math.hypot(tx - cx, ty - cy) < pr + r + 3:
            continue
        if any((int(tx + dx), int(ty + dy)) in onpath for dx in (-r, 0, r) for dy in (-r, 0, r)):
            continue
        if any(math.hypot(tx - px, ty - py) < (r + pr2) * 0.8 for px, py, pr2 in placed):
            continue
        if tx - r < x0 + 1 or tx + r > x1 - 1 or ty - r < y0 + 1 or ty + r > y1 - 1:
            continue
        placed.append((tx, ty, r))
    trees.extend(placed)


def green_plot(city, x0, y0, x1, y1, rng, trees):
    city.rect(x0, y0, x1, y1, lambda x, y: grain((64, 94, 54), x, y, 7, 0.07))
    for y in range(y0, y1):
        city.put(x0, y, (90, 100, 80))
        city.put(x1 - 1, y, (50, 66, 44))
    for i in range(rng.randrange(1, 4)):
        r = rng.uniform(3, 5.5)
        if x1 - x0 > 2 * r + 4 and y1 - y0 > 2 * r + 4:
            trees.append((rng.uniform(x0 + r + 2, x1 - r - 2), rng.uniform(y0 + r + 2, y1 - r - 2), r))


def plaza(city, x0, y0, x1, y1, rng, trees):
    base = (130, 124, 114)
    for y in range(y0, y1):
        for x in range(x0, x1):
            c = base if ((x - x0) % 5 and (y - y0) % 5) else scale_col(base, 0.88)
            city.put(x, y, grain(c, x, y, 10, 0.03))
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    if x1 - x0 >= 20 and y1 - y0 >= 20:
        for y in range(y0, y1):
            for x in range(x0, x1):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if d < 4.5:
                    city.put(x, y, (80, 130, 150) if d > 1.5 else (180, 210, 220))
                elif d < 6:
                    city.put(x, y, (170, 166, 156))
        for (tx, ty) in ((x0 + 5, y0 + 5), (x1 - 5, y0 + 5), (x0 + 5, y1 - 5), (x1 - 5, y1 - 5)):
            trees.append((tx + 0.5, ty + 0.5, 3.2))


def parking(city, x0, y0, x1, y1, rng):
    city.rect(x0, y0, x1, y1, lambda x, y: grain((68, 70, 74), x, y, 11, 0.05))
    vertical = (x1 - x0) >= (y1 - y0)
    if vertical:
        for row_y in (y0 + 1, y1 - 13):
            for x in range(x0 + 1, x1 - 8, 8):
                for y in range(row_y, row_y + 12):
                    city.put(x, y, (150, 150, 140))
                if rng.random() < 0.6:
                    car(city, x + 2, row_y + 1, True, rng.choice(CAR_COLS), 1 if row_y == y0 + 1 else -1)
    else:
        for col_x in (x0 + 1, x1 - 13):
            for y in range(y0 + 1, y1 - 8, 8):
                for x in range(col_x, col_x + 12):
                    city.put(x, y, (150, 150, 140))
                if rng.random() < 0.6:
                    car(city, col_x + 1, y + 2, False, rng.choice(CAR_COLS), 1 if col_x == x0 + 1 else -1)


def pool(city, x0, y0, x1, y1, rng):
    deck = (150, 138, 116)
    for y in range(y0, y1):
        for x in range(x0, x1):
            c = deck if (x - x0) % 3 else scale_col(deck, 0.9)
            city.put(x, y, grain(c, x, y, 13, 0.04))
    # low hedge around the deck
    for x in range(x0, x1):
        for y in (y0, y0 + 1, y1 - 2, y1 - 1):
            city.put(x, y, (52, 82, 46) if y < y1 - 2 else (40, 64, 36))
    for y in range(y0, y1):
        for x in (x0, x0 + 1, x1 - 2, x1 - 1):
            city.put(x, y, (52, 82, 46) if x < x1 - 2 else (40, 64, 36))
    pw, ph = (x1 - x0) - 14, (y1 - y0) - 16
    px0, py0 = x0 + 7, y0 + 6
    px1, py1 = px0 + pw, py0 + ph
    seed = rng.randrange(1000)
    for y in range(py0, py1):
        for x in range(px0, px1):
            if x in (px0, px0 + 1) or y in (py0, py0 + 1) or x in (px1 - 2, px1 - 1) or y in (py1 - 2, py1 - 1):
                city.put(x, y, (196, 198, 194))
                continue
            c = (58, 140, 170)
            if x in (px0 + 2,) or y in (py0 + 2,):
                c = (40, 104, 136)       # the wall's shade in the water
            n = vnoise(x * 0.45, y * 0.9, seed)
            if n > 0.72:
                c = (110, 188, 210)
            if (x - px0) % 7 == 3 and py0 + 4 < y < py1 - 4:
                c = (36, 92, 130)        # lane lines
            city.put(x, y, c)
    # loungers and umbrellas along the bottom
    lx = x0 + 6
    while lx + 3 < x1 - 6:
        for y in range(py1 + 2, py1 + 7):
            city.put(lx, y, (214, 212, 204))
            city.put(lx + 1, y, (184, 182, 176))
        if ((lx - x0) // 6) % 2 == 0:
            ucol = ((190, 80, 60), (210, 206, 196))
            for y in range(py1 + 1, py1 + 8):
                for x in range(lx + 2, lx + 8):
                    d = math.hypot(x + 0.5 - (lx + 5), y + 0.5 - (py1 + 4.5))
                    if d < 2.9:
                        ang = math.atan2(y + 0.5 - (py1 + 4.5), x + 0.5 - (lx + 5))
                        city.put(x, y, ucol[int((ang + math.pi) / (math.pi / 3)) % 2])
        lx += 6


def build_city():
    img = make_city()
    # strips counted from the bottom: strip 0 = city rows 0..95, strip k =
    # rows 96k-1 .. 96k+95, so neighbouring strips share one row
    for k in range(18):
        lo = 0 if k == 0 else 96 * k - 1
        hi = 96 * k + 95
        rows = [img[CITY_ROWS - 1 - r] for r in range(hi, lo - 1, -1)]
        px = [c for row in rows for c in row]
        write_png(os.path.join(OUT, 'images2', '%02d.png' % k), CITY_W, len(rows), px)


# --------------------------------------------------------------------------
# sounds
# --------------------------------------------------------------------------

def write_wav(path, rate, samples):
    peak = max(abs(s) for s in samples) or 1.0
    g = 0.86 / peak
    data = bytearray()
    for s in samples:
        v = int(round(128 + s * g * 127))
        data.append(clamp(v, 1, 255))
    data[-1] = 128
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, 'wb') as wf:
        wf.setnchannels(1)
        wf.setsampwidth(1)
        wf.setframerate(rate)
        wf.writeframes(bytes(data))


def envelope(i, n, rate, attack_ms=3.0, release_ms=4.0):
    a = rate * attack_ms / 1000.0
    r = rate * release_ms / 1000.0
    e = 1.0
    if i < a:
        e = i / a
    if n - 1 - i < r:
        e = min(e, (n - 1 - i) / r)
    return e


def build_sounds():
    # 0: shot blip, falling pitch
    rate, n = 22050, 1102
    s, ph = [], 0.0
    for i in range(n):
        t = i / n
        f = 1900.0 * (380.0 / 1900.0) ** t
        ph += f / rate
        sq = 1.0 if (ph % 1.0) < 0.5 else -1.0
        v = 0.6 * sq + 0.4 * math.sin(2 * math.pi * ph)
        s.append(v * (1 - t) ** 0.8 * envelope(i, n, rate, 2.0, 3.0))
    write_wav(os.path.join(OUT, 'waves', '00.wav'), rate, s)

    # 1: explosion, noise through a closing low-pass
    rate, n = 22050, 13230
    rng = random.Random(1234)
    s, lp1, lp2, rum = [], 0.0, 0.0, 0.0
    for i in range(n):
        t = i / n
        fc = 7000.0 * (120.0 / 7000.0) ** (t ** 0.7)
        a = 1.0 - math.exp(-2 * math.pi * fc / rate)
        x = rng.uniform(-1, 1)
        lp1 += a * (x - lp1)
        lp2 += a * (lp1 - lp2)
        rum += 0.02 * (rng.uniform(-1, 1) - rum)
        # keep the body up as the filter closes, then squash the peaks a little
        v = (lp2 * 1.6 + rum * 2.5) * (7000.0 / fc) ** 0.4
        v = math.tanh(1.6 * v)
        amp = math.exp(-2.4 * t) * (1 - t)
        s.append(v * amp * envelope(i, n, rate, 3.0, 5.0))
    write_wav(os.path.join(OUT, 'waves', '01.wav'), rate, s)

    # 2: power-up, a bell-ish tone near 1 kHz that rings out
    rate, n = 22050, 20093
    s = []
    for i in range(n):
        t = i / rate
        T = i / n
        f = 1000.0 * (1 + 0.004 * math.sin(2 * math.pi * 6 * t))
        v = (math.sin(2 * math.pi * f * t) + 0.3 * math.sin(2 * math.pi * 2 * f * t) * math.exp(-6 * T)
             + 0.12 * math.sin(2 * math.pi * 3 * f * t) * math.exp(-9 * T))
        s.append(v * math.exp(-2.8 * T) * (1 - T) * envelope(i, n, rate, 4.0, 5.0))
    write_wav(os.path.join(OUT, 'waves', '02.wav'), rate, s)

    # 3: beam, a rising sweep that fades
    rate, n = 11127, 4536
    s, ph = [], 0.0
    for i in range(n):
        T = i / n
        f = 500.0 * (1700.0 / 500.0) ** T
        ph += f / rate
        tri = 4 * abs((ph % 1.0) - 0.5) - 1
        v = 0.65 * math.sin(2 * math.pi * ph) + 0.35 * tri
        v *= 1.0 + 0.25 * math.sin(2 * math.pi * 40 * i / rate)
        s.append(v * (1 - T) ** 1.3 * envelope(i, n, rate, 4.0, 5.0))
    write_wav(os.path.join(OUT, 'waves', '03.wav'), rate, s)

    # 4: ping, high and decaying
    rate, n = 11127, 7720
    s = []
    for i in range(n):
        T = i / n
        t = i / rate
        v = math.sin(2 * math.pi * 3500.0 * t)
        s.append(v * math.exp(-4.0 * T) * (1 - T) * envelope(i, n, rate, 2.0, 5.0))
    write_wav(os.path.join(OUT, 'waves', '04.wav'), rate, s)


def main():
    build_sprites()
    build_city()
    build_sounds()


if __name__ == '__main__':
    main()
