#!/usr/bin/env python3
"""What a player gets on Linux: the installed tree and the Debian package.

    python3 tests/install_test.py BUILD_DIR [unittest options]

BUILD_DIR is a configured and built tree. The test installs it into a
temporary DESTDIR, checks the layout, the menu entry, the AppStream metainfo
and the man page against --help, makes the .deb with CPack and reads it back.

    python3 tests/install_test.py --install-deb BUILD_DIR

installs the .deb as well, plays a replay with the installed program and
removes the package again. It needs root and a machine without a zephra
package; otherwise it exits with 77, which CTest reports as skipped.
"""
import fcntl
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

BUILD = None
SIZES = (16, 32, 48, 64, 128, 256)
DEPENDS = ('libsdl2-2.0-0', 'libsdl2-mixer-2.0-0', 'libsdl2-ttf-2.0-0', 'libsdl2-image-2.0-0',
           'libfontconfig1', 'fonts-ipafont-gothic')
REPLAY = 'zephra-replay 1\nseed 11\n16*2\n16*500 button1\n16*200 left button1\n33*100 up\n'


def run(*cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, text=True, **kw).stdout


def expected_files():
    files = {'usr/games/zephra', 'usr/share/man/man6/zephra.6.gz',
             'usr/share/doc/zephra/copyright', 'usr/share/doc/zephra/changelog.gz',
             'usr/share/applications/org.zephra.Zephra.desktop',
             'usr/share/metainfo/org.zephra.Zephra.metainfo.xml'}
    files |= {'usr/share/icons/hicolor/%dx%d/apps/zephra.png' % (s, s) for s in SIZES}
    return files


def tree_files(root):
    out = set()
    for d, _, names in os.walk(root):
        out |= {os.path.relpath(os.path.join(d, n), root) for n in names}
    return out


def help_options(zephra):
    """(option, argument or None) for every option line of --help."""
    opts = set()
    for line in run(zephra, '--help').splitlines():
        m = re.match(r'\s+(--[a-z-]+)(?: ([A-Z]+))?\s', line)
        if m:
            opts.add((m.group(1), m.group(2)))
    return opts


def man_options(text):
    """(option, argument or None) for every entry of the man page's OPTIONS."""
    section = text.split('\n.SH OPTIONS\n', 1)[1].split('\n.SH ', 1)[0]
    lines = section.splitlines()
    opts = set()
    for tag, line in zip(lines, lines[1:]):
        m = re.match(r'\.BI? (\\-\\-[a-z\\-]+)(?: " ([A-Z]+)")?$', line)
        if tag == '.TP' and m:
            opts.add((m.group(1).replace('\\-', '-'), m.group(2)))
    return opts


def png_header(path):
    with open(path, 'rb') as f:
        head = f.read(26)
    assert head[:8] == b'\x89PNG\r\n\x1a\n', path
    w, h, depth, colour = struct.unpack('>IIBB', head[16:26])
    return w, h, depth, colour


class InstalledTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix='zephra-install-')
        run('cmake', '--install', BUILD, '--prefix', '/usr', '--component', 'game',
            env=dict(os.environ, DESTDIR=cls.tmp))
        cls.root = cls.tmp

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def path(self, rel):
        return os.path.join(self.root, rel)

    def test_layout(self):
        self.assertEqual(tree_files(self.root), expected_files())
        self.assertTrue(os.access(self.path('usr/games/zephra'), os.X_OK))
        self.assertEqual(run(self.path('usr/games/zephra'), '--version'),
                         run(os.path.join(BUILD, 'zephra'), '--version'))
        for s in SIZES:
            with self.subTest(size=s):
                # square, 8-bit RGBA: a transparent corner around the tile
                self.assertEqual(png_header(self.path('usr/share/icons/hicolor/%dx%d/apps/zephra.png' % (s, s))),
                                 (s, s, 8, 6))

    def test_menu_entry(self):
        desktop = self.path('usr/share/applications/org.zephra.Zephra.desktop')
        run('desktop-file-validate', desktop)
        with open(desktop, encoding='utf-8') as f:
            keys = dict(line.rstrip('\n').split('=', 1) for line in f if '=' in line)
        self.assertEqual((keys['Name'], keys['Exec'], keys['Icon'], keys['Type']),
                         ('Zephra', 'zephra', 'zephra', 'Application'))
        self.assertEqual(keys['Categories'].rstrip(';').split(';'), ['Game', 'ArcadeGame'])

    def test_metainfo(self):
        run('appstreamcli', 'validate', '--no-net',
            self.path('usr/share/metainfo/org.zephra.Zephra.metainfo.xml'))
        # the tree check also finds the menu entry the metainfo launches
        run('appstreamcli', 'validate-tree', '--no-net', self.path('usr'))

    def test_man_page_lists_what_help_lists(self):
        with gzip.open(self.path('usr/share/man/man6/zephra.6.gz'), 'rt', encoding='utf-8') as f:
            documented = man_options(f.read())
        offered = help_options(os.path.join(BUILD, 'zephra'))
        self.assertIn(('--seed', 'N'), offered)     # the parsers still read what they should
        self.assertEqual(sorted(documented), sorted(offered))


class DebianPackage(unittest.TestCase):
    PACKAGE = 'zephra'

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix='zephra-deb-')
        run('cpack', '-G', 'DEB', '-B', cls.tmp, '--config', os.path.join(BUILD, 'CPackConfig.cmake'), cwd=BUILD)
        # The game's package; the board's beside it (BoardPackage).
        debs = [n for n in os.listdir(cls.tmp) if n.startswith(cls.PACKAGE + '_') and n.endswith('.deb')]
        assert len(debs) == 1, os.listdir(cls.tmp)
        cls.deb = os.path.join(cls.tmp, debs[0])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def test_control(self):
        info = run('dpkg-deb', '--info', self.deb)
        fields = dict(re.findall(r'^ ([A-Za-z-]+): (.*)$', info, re.M))
        self.assertEqual(fields['Package'], 'zephra')
        self.assertTrue(run(os.path.join(BUILD, 'zephra'), '--version').startswith('zephra ' + fields['Version']))
        depends = {d.split()[0] for d in fields['Depends'].split(', ')}
        for name in DEPENDS:
            self.assertIn(name, depends)

    def test_holds_what_cmake_installs(self):
        listing = run('dpkg-deb', '--contents', self.deb)
        files = {line.split()[-1][2:] for line in listing.splitlines() if not line.startswith('d')}
        self.assertEqual(files, expected_files())

    def test_lintian_finds_nothing_to_warn_of(self):
        p = subprocess.run(['lintian', '--fail-on', 'error,warning', self.deb], capture_output=True, text=True)
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        self.assertNotRegex(p.stdout, r'(?m)^[EW]: ')

    def test_changelog_names_this_version(self):
        with gzip.open(os.path.join(BUILD, 'changelog.gz'), 'rt', encoding='utf-8') as f:
            first = f.readline()
        version = run(os.path.join(BUILD, 'zephra'), '--version').split()[1]
        self.assertTrue(version.startswith(re.match(r'zephra \(([^)]*)\)', first).group(1) + '.'), (first, version))


BOARD_FILES = {'usr/bin/zephra-board', 'usr/share/man/man1/zephra-board.1.gz',
               'lib/systemd/system/zephra-board.service',
               'usr/share/doc/zephra-board/examples/zephra-board.nginx',
               'usr/share/doc/zephra-board/copyright', 'usr/share/doc/zephra-board/changelog.gz'}


class BoardPackage(DebianPackage):
    """zephra-board, the server of the board of best games, a package of its own."""
    PACKAGE = 'zephra-board'

    def test_control(self):
        info = run('dpkg-deb', '--info', self.deb)
        fields = dict(re.findall(r'^ ([A-Za-z-]+): (.*)$', info, re.M))
        self.assertEqual((fields['Package'], fields['Section']), ('zephra-board', 'net'))
        depends = {d.split()[0] for d in fields['Depends'].split(', ')}
        for name in ('libcpp-httplib0.11', 'libsqlite3-0', 'libpq5', 'libssl3'):
            self.assertIn(name, depends)

    def test_holds_what_cmake_installs(self):
        listing = run('dpkg-deb', '--contents', self.deb)
        files = {line.split()[-1][2:] for line in listing.splitlines() if not line.startswith('d')}
        self.assertEqual(files, BOARD_FILES)

    def test_man_page_lists_what_help_lists(self):
        with gzip.open(os.path.join(BUILD, 'zephra-board.1.gz'), 'rt', encoding='utf-8') as f:
            documented = man_options(f.read())
        offered = help_options(os.path.join(BUILD, 'board', 'zephra-board'))
        self.assertIn(('--listen', 'ADDRESS'), offered)
        self.assertEqual(sorted(documented), sorted(offered))

    def test_service_unit(self):
        with tempfile.TemporaryDirectory() as d:
            run('dpkg-deb', '-x', self.deb, d)
            with open(os.path.join(d, 'lib/systemd/system/zephra-board.service'), encoding='utf-8') as f:
                unit = f.read()
        for line in ('DynamicUser=yes', 'ProtectSystem=strict', 'StateDirectory=zephra-board',
                     'ExecStart=/usr/bin/zephra-board '):
            self.assertIn(line, unit)


class DebianInstall(DebianPackage):
    """Installing the package for real: run on its own (--install-deb)."""

    def test_installs_plays_and_removes(self):
        # One install at a time on this machine, should two test runs meet.
        with open('/run/lock/zephra-deb-test.lock', 'w') as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if another_zephra():
                self.skipTest('another zephra is installed here')
            try:
                self.dpkg('-i', self.deb)
                self.assertEqual(run('/usr/games/zephra', '--version'), run(os.path.join(BUILD, 'zephra'), '--version'))
                self.assertEqual(self.play('/usr/games/zephra'), self.play(os.path.join(BUILD, 'zephra')))
            finally:
                self.dpkg('--purge', 'zephra')
            self.assertFalse(os.path.exists('/usr/games/zephra'))

    def dpkg(self, *args):
        # apt in another process may hold dpkg's lock for a moment
        for _ in range(60):
            p = subprocess.run(('dpkg',) + args, capture_output=True, text=True)
            if p.returncode == 0:
                return
            if 'lock' not in p.stderr:
                break
            time.sleep(2)
        self.fail('dpkg %s: %s' % (' '.join(args), p.stderr.strip()))

    def play(self, zephra):
        d = tempfile.mkdtemp(prefix='zephra-play-', dir=self.tmp)
        with open(os.path.join(d, 'replay'), 'w') as f:
            f.write(REPLAY)
        run(zephra, '--headless', '--replay', 'replay', '--trace', 'trace', '--trace-sprites',
            '--screenshot', 'shot.png', cwd=d, env=dict(os.environ, SDL_AUDIODRIVER='dummy'))
        with open(os.path.join(d, 'trace'), 'rb') as t, open(os.path.join(d, 'shot.png'), 'rb') as s:
            return t.read(), s.read()


def another_zephra():
    status = subprocess.run(['dpkg-query', '-W', '-f=${Status}', 'zephra'], capture_output=True, text=True)
    return 'installed' in status.stdout.split() or os.path.exists('/usr/games/zephra')


SKIPPED = 77  # CTest's SKIP_RETURN_CODE for this test

if __name__ == '__main__':
    install = sys.argv[1:2] == ['--install-deb']
    if install:
        sys.argv.pop(1)
    BUILD = os.path.abspath(sys.argv.pop(1))
    if not install:
        del DebianInstall  # the rest runs anywhere
        unittest.main()
    if not (hasattr(os, 'geteuid') and os.geteuid() == 0):
        print('skipped: installing a package needs root')
        sys.exit(SKIPPED)
    if another_zephra():
        print('skipped: another zephra is installed here')
        sys.exit(SKIPPED)
    unittest.main(argv=[sys.argv[0], 'DebianInstall.test_installs_plays_and_removes'] + sys.argv[1:])
