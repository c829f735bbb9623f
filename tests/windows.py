"""The Windows package, checked under Wine against the Linux build.

    python3 tests/windows.py LINUX_ZEPHRA ZIP [UNITS_EXE]

The zip must hold the program, its DLLs, the font with its licence and the
players' README; the program unpacked from it must play long replays (deaths,
restarts, uneven ticks and stalls) with traces byte-identical to the Linux
build's, sprite trees included, and end on a picture with the same pixels.
Given the unit tests built for Windows, they run beside the package's DLLs.
Wine runs in its own prefix outside the clone (ZEPHRA_WINEPREFIX, default
/var/cache/zephra/wine).
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

from e2e import Png, make_replay

LINUX = ZIP = UNITS = None
SHIPPED = {'zephra.exe', 'SDL2.dll', 'SDL2_image.dll', 'SDL2_mixer.dll', 'SDL2_ttf.dll', 'libcurl.dll',
           'ipag.ttf', 'ipag-LICENSE.txt', 'LICENSE.txt', 'LICENSES.txt', 'README.txt'}
# Every key a player can press, as the players' README.txt must name it.
KEYS = ('arrow keys', 'K J H L', 'Z', 'Space', 'X', 'Enter', 'P', 'Pause', 'F11', 'Alt+Enter', 'F10', 'Escape',
        'Tab', 'R', 'Home')
# And what a player of the zip has besides: practice, the kept replays and
# best scores, the settings file.
TOLD = ('Practice', 'replays', 'scores.txt', 'settings.conf', '--practice')


def pixels(path):
    png = Png(path)
    return png.width, png.height, b''.join(
        bytes(b for i, b in enumerate(row) if i % png.bpp < 3) for row in png.rows)


def pe_resources(path):
    """The resources of a Windows program: {type: {name: [data, ...]}}."""
    with open(path, 'rb') as f:
        pe = f.read()
    at = struct.unpack_from('<I', pe, 0x3C)[0]
    assert pe[at:at + 4] == b'PE\0\0', f'{path}: not a PE file'
    sections, optional_size = struct.unpack_from('<H', pe, at + 6)[0], struct.unpack_from('<H', pe, at + 20)[0]
    optional = at + 24
    assert struct.unpack_from('<H', pe, optional)[0] == 0x20B, f'{path}: not a 64-bit program'
    root_rva = struct.unpack_from('<I', pe, optional + 112 + 2 * 8)[0]
    table = []
    for i in range(sections):
        size, rva, raw_size, raw = struct.unpack_from('<IIII', pe, optional + optional_size + 40 * i + 8)
        table.append((rva, max(size, raw_size), raw))

    def at_rva(rva):
        return next(raw + rva - start for start, size, raw in table if start <= rva < start + size)
    root = at_rva(root_rva) if root_rva else None

    def directory(offset, depth):
        named, ids = struct.unpack_from('<HH', pe, root + offset + 12)
        out = {}
        for i in range(named + ids):
            name, child = struct.unpack_from('<II', pe, root + offset + 16 + 8 * i)
            if child & 0x80000000:
                out[name] = directory(child & 0x7FFFFFFF, depth + 1)
            else:
                rva, size = struct.unpack_from('<II', pe, root + child)
                out[name] = pe[at_rva(rva):at_rva(rva) + size]
        return out
    found = {}
    for kind, names in (directory(0, 0) if root is not None else {}).items():
        found[kind] = {name: list(languages.values()) for name, languages in names.items()}
    return found


def wine_env():
    env = dict(os.environ)
    env['WINEPREFIX'] = os.environ.get('ZEPHRA_WINEPREFIX', '/var/cache/zephra/wine')
    env['WINEDEBUG'] = '-all'
    env['WINEDLLOVERRIDES'] = 'mscoree,mshtml='  # no offer to install .NET or a browser
    env.pop('DISPLAY', None)  # headless runs need no display
    os.makedirs(env['WINEPREFIX'], exist_ok=True)
    return env


class WindowsPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix='zephra-windows-')
        with zipfile.ZipFile(ZIP) as z:
            cls.names = z.namelist()
            z.extractall(cls.tmp)
        top = {n.split('/')[0] for n in cls.names}
        assert len(top) == 1, f'the zip should hold one folder, not {sorted(top)}'
        cls.dir = os.path.join(cls.tmp, top.pop())
        cls.exe = os.path.join(cls.dir, 'zephra.exe')
        cls.env = wine_env()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def wine(self, *args, cwd=None):
        # Paths are given relative to the working folder, which Wine maps as it is.
        return subprocess.run(['wine', self.exe, *args], cwd=cwd or self.tmp, env=self.env,
                              capture_output=True, timeout=900)

    def linux(self, *args):
        return subprocess.run([LINUX, *args], cwd=self.tmp, capture_output=True, timeout=900)

    def test_zip_holds_the_program_its_libraries_font_and_readme(self):
        files = {n.split('/', 1)[1] for n in self.names if not n.endswith('/')}
        dlls = {f for f in files if f.endswith('.dll')}
        self.assertEqual(files - dlls, {f for f in SHIPPED if not f.endswith('.dll')})
        self.assertTrue({f for f in SHIPPED if f.endswith('.dll')} <= dlls, dlls)
        with open(os.path.join(self.dir, 'README.txt'), encoding='utf-8') as f:
            readme = f.read()
        for words in ('zephra.exe', '--fullscreen', 'ipag-LICENSE.txt', 'LICENSE.txt'):
            self.assertIn(words, readme)
        for key in KEYS:
            self.assertRegex(readme, r'(?<![\w+])' + re.escape(key) + r'(?![\w+])')
        for words in TOLD:
            self.assertIn(words, readme)
        with open(os.path.join(self.dir, 'LICENSE.txt'), encoding='utf-8') as f:
            self.assertIn('Permission is hereby granted', f.read())
        with open(os.path.join(self.dir, 'ipag-LICENSE.txt'), encoding='utf-8') as f:
            self.assertIn('IPA Font License', f.read())

    def test_the_program_carries_the_games_icon(self):
        # Explorer and the taskbar show the first icon group a program
        # carries; its pictures are those of windows/zephra.ico.
        RT_ICON, RT_GROUP_ICON = 3, 14
        resources = pe_resources(self.exe)
        self.assertIn(RT_GROUP_ICON, resources, 'zephra.exe carries no icon')
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'windows', 'zephra.ico'),
                  'rb') as f:
            ico = f.read()
        count = struct.unpack_from('<H', ico, 4)[0]
        pictures = set()
        for i in range(count):
            size, offset = struct.unpack_from('<II', ico, 6 + 16 * i + 8)
            pictures.add(ico[offset:offset + size])
        carried = {data for datas in resources.get(RT_ICON, {}).values() for data in datas}
        self.assertEqual(len(pictures), 5)
        self.assertEqual(carried, pictures)

    def test_program_needs_no_dll_from_the_compiler(self):
        # Each DLL the program or a shipped DLL asks for is shipped or part of Windows.
        dlls = sorted(f for f in os.listdir(self.dir) if f.endswith('.dll'))
        shipped = {f.lower() for f in dlls}
        for f in ['zephra.exe'] + dlls:
            dump = subprocess.run(['x86_64-w64-mingw32-objdump', '-p', os.path.join(self.dir, f)],
                                  capture_output=True, text=True, check=True).stdout
            wanted = {l.split(':', 1)[1].strip().lower() for l in dump.splitlines() if 'DLL Name:' in l}
            foreign = {d for d in wanted - shipped if d.startswith(('lib', 'sdl', 'zlib'))}
            self.assertEqual(foreign, set(), f)

    def test_help_and_version_print_as_on_linux(self):
        # But for where the settings file is: each system's own folder.
        def folder_said(text):
            return re.sub(rb'in\r?\n.*?, one line for each action', b'in FOLDER, one line for each action', text,
                          flags=re.S)
        for option in ('--help', '--version'):
            w, l = self.wine(option), self.linux(option)
            self.assertEqual((w.returncode, folder_said(w.stdout)), (l.returncode, folder_said(l.stdout)), option)
        self.assertIn(b'%APPDATA%\\zephra\\settings.conf', self.wine('--help').stdout)

    def test_long_replays_play_the_same_game(self):
        compared = 0
        for n, frames in enumerate([18000, 6000, 3000]):
            rep = os.path.join(self.tmp, f'game{n}.replay')
            make_replay(rep, 104729 * (n + 1), frames)
            out = {}
            for side, run in (('linux', self.linux), ('windows', self.wine)):
                trace, shot = f'game{n}.{side}.jsonl', f'game{n}.{side}.png'
                p = run('--headless', '--mute', '--replay', rep, '--trace', trace, '--trace-sprites',
                        '--screenshot', shot)
                self.assertEqual(p.returncode, 0, p.stderr)
                with open(os.path.join(self.tmp, trace), 'rb') as f:
                    data = f.read()
                out[side] = (data, pixels(os.path.join(self.tmp, shot)))
            lines = out['linux'][0].count(b'\n')
            self.assertGreater(lines, 2000)
            self.assertIn(b'"state":3,', out['linux'][0])  # the ship was lost at least once
            self.assertTrue(out['linux'][0] == out['windows'][0],
                            f'game{n}: traces differ ({lines} frames); kept in {self.tmp}')
            self.assertTrue(out['linux'][1] == out['windows'][1], f'game{n}: last pictures differ')
            compared += lines
        print(f'\nwindows: {compared} frames compared, traces and pictures equal', file=sys.stderr)

    def test_trace_on_standard_output_has_the_same_bytes(self):
        args = ('--headless', '--mute', '--seed', '7', '--frames', '300', '--trace', '-')
        w, l = self.wine(*args), self.linux(*args)
        self.assertEqual(w.returncode, 0, w.stderr)
        self.assertTrue(w.stdout == l.stdout and w.stdout.count(b'\n') == 300)

    def test_outputs_replace_existing_files(self):
        # Windows will not rename over an existing file unless asked to.
        path = os.path.join(self.tmp, 'again.replay')
        with open(path, 'w') as f:
            f.write('old\n')
        for seed in ('1', '2'):
            p = self.wine('--headless', '--mute', '--seed', seed, '--frames', '50', '--record', 'again.replay')
            self.assertEqual(p.returncode, 0, p.stderr)
            with open(path) as f:
                self.assertIn(f'seed {seed}\n', f.read())
        self.assertFalse(os.path.exists(path + '.part'))
        index = os.path.join(self.tmp, 'assets', 'index.json')
        os.makedirs(os.path.dirname(index))
        with open(index, 'w') as f:
            f.write('old\n')
        p = self.wine('--export-assets', 'assets')
        self.assertEqual(p.returncode, 0, p.stderr)
        with open(index) as f:
            self.assertIn('"waves"', f.read())
        self.assertEqual([f for f in os.listdir(self.tmp) if f.startswith('.zephra-export')], [])

    def test_unit_tests_pass_on_windows(self):
        units = os.path.join(self.dir, 'zephra_units.exe')
        shutil.copy(UNITS, units)
        try:
            # The gamepad and keyboard tests need a window under X; they run on Linux.
            p = subprocess.run(['wine', units, '--gtest_filter=-GamepadTest.*:KeyboardTest.*', '--gtest_brief=1'],
                               cwd=self.tmp, env=dict(self.env, SDL_AUDIODRIVER='dummy'),
                               capture_output=True, timeout=900)
        finally:
            os.remove(units)
        out = p.stdout.decode(errors='replace')
        self.assertEqual(p.returncode, 0, out[-3000:])
        self.assertIn('[  PASSED  ]', out)

    def test_missing_font_is_one_clear_line(self):
        bare = os.path.join(self.tmp, 'nofont')
        shutil.copytree(self.dir, bare)
        os.remove(os.path.join(bare, 'ipag.ttf'))
        p = subprocess.run(['wine', os.path.join(bare, 'zephra.exe'), '--headless', '--frames', '5'],
                           cwd=self.tmp, env=self.env, capture_output=True, timeout=300)
        self.assertNotEqual(p.returncode, 0)
        err = p.stderr.decode(errors='replace').strip().splitlines()
        self.assertEqual(len(err), 1, err)
        self.assertIn('ipag.ttf', err[0])


if __name__ == '__main__':
    LINUX, ZIP = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    rest = sys.argv[3:]
    if rest and not rest[0].startswith('-'):
        UNITS = os.path.abspath(rest.pop(0))
    else:
        print('no unit tests built for Windows were given: they are not run')
        del WindowsPackage.test_unit_tests_pass_on_windows
    unittest.main(argv=sys.argv[:1] + rest, verbosity=2)
