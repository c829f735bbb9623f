#!/usr/bin/python3
"""Copies the game's pictures and sounds for the browser build, each picture
recompressed with zopflipng where that makes it smaller.

    squeeze-pictures.py FROM TO

The pictures are most of what a player downloads before the page plays, and
they are already deflated as tightly as zlib goes; zopfli finds a tenth more.
Only the compression may change: every picture is decoded before and after,
and unless the colour type, depth, palette and every pixel are the same the
original is kept. Results are kept beside TO, in TO.cache, by the
original's hash, so that a later build does not pay for them again.
"""
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import zlib


def pixels(data):
    """The header fields and the unfiltered rows of a PNG."""
    assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
    pos, idat, header, extra = 8, b'', None, []
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        elif kind in (b'PLTE', b'tRNS'):
            extra.append((kind, body))
    width, height, depth, colour, _, _, interlace = header
    assert interlace == 0, 'interlaced'
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    bpp = max(1, channels * depth // 8)
    stride = (width * channels * depth + 7) // 8
    raw = zlib.decompress(idat)
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return header, extra, rows


def squeeze(source, cache):
    data = open(source, 'rb').read()
    kept = os.path.join(cache, hashlib.sha256(data).hexdigest() + '.png')
    if not os.path.exists(kept):
        trial = kept + '.part'
        done = subprocess.run(['zopflipng', '-y', source, trial], capture_output=True, text=True)
        if done.returncode != 0 or not os.path.exists(trial):
            raise SystemExit(f'squeeze-pictures: zopflipng {source}: {(done.stdout + done.stderr).strip()}')
        smaller = open(trial, 'rb').read()
        # Where zopflipng chose another colour type the game would decode
        # another kind of surface: the original stays.
        if len(smaller) >= len(data) or pixels(smaller) != pixels(data):
            smaller = data
        with open(trial, 'wb') as f:
            f.write(smaller)
        os.replace(trial, kept)
    return kept


def main():
    if len(sys.argv) != 3:
        print('usage: squeeze-pictures.py FROM TO', file=sys.stderr)
        sys.exit(2)
    source, target = sys.argv[1:]
    if shutil.which('zopflipng') is None:
        raise SystemExit('squeeze-pictures: zopflipng is missing (Debian: zopfli)')
    cache = target.rstrip('/') + '.cache'

    os.makedirs(cache, exist_ok=True)
    before = after = 0
    wanted = set()
    for folder, _, files in os.walk(source):
        for name in sorted(files):
            if not name.endswith(('.png', '.wav')):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, source)
            out = os.path.join(target, relative)
            wanted.add(relative)
            os.makedirs(os.path.dirname(out), exist_ok=True)
            made = squeeze(path, cache) if name.endswith('.png') else path
            before += os.path.getsize(path)
            after += os.path.getsize(made)
            if not os.path.exists(out) or open(out, 'rb').read() != open(made, 'rb').read():
                shutil.copyfile(made, out)  # a new time only for what changed, so the embedding reruns only then
    for folder, _, files in os.walk(target):
        for name in files:
            if os.path.relpath(os.path.join(folder, name), target) not in wanted:
                os.remove(os.path.join(folder, name))
    print(f'squeeze-pictures: {before} bytes of pictures and sounds to {after}', file=sys.stderr)


if __name__ == '__main__':
    main()
