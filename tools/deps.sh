#!/usr/bin/env bash
# Installs the Debian packages that Zephra needs and that are missing.
#   tools/deps.sh play   what building and playing needs
#   tools/deps.sh test   that, and what the tests need (both packages' and the browser build's too)
#   tools/deps.sh web    what the browser build needs (tools/web.sh)
#   tools/deps.sh package  what building needs, and what making the .deb needs
#   tools/deps.sh windows  what building the Windows package needs
set -euo pipefail

# The board's server (board/) is built with the game: cpp-httplib for HTTP
# (with OpenSSL's libcrypto for its hashes), SQLite and libpq for its table.
# The game sends its games to a board with libcurl, and reads the answers
# with nlohmann's JSON (its headers, in the Windows and browser builds too).
play=(g++ cmake make pkg-config libfmt-dev libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libsdl2-image-dev
      libfontconfig-dev fonts-ipafont-gothic libcpp-httplib-dev libssl-dev libsqlite3-dev libpq-dev
      libcurl4-openssl-dev nlohmann-json3-dev)
# The tests, the window runs under Xvfb (twm to minimise one; it will not
# start without the X core fonts of its title bars), the sanitizer soak (its
# autopilot is built with the benchmarks) and the fuzzers (clang and
# libFuzzer's runtime). x11-utils brings xprop, xwininfo and xmessage;
# x11-apps brings xwd, which reads the whole screen's picture; openbox is a
# window manager that keeps the fullscreen promise twm does not make.
# The board's tests start a PostgreSQL server of their own (postgresql).
# strace counts the syncs and renames of the game's thread in play.
test=(libgtest-dev python3 postgresql xvfb xauth x11-utils x11-apps xdotool twm openbox xfonts-base xfonts-75dpi
      libbenchmark-dev clang libclang-rt-14-dev strace)

# The Debian package: dpkg-shlibdeps finds its dependencies; the tests check
# its menu entry and metainfo, and lintian reads it as Debian would.
package=(dpkg-dev lintian appstream desktop-file-utils)

# The Windows package (tools/package.sh windows): MinGW-w64, Debian's source
# packages unpacked, zip; checked under Wine.
windows=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools dpkg-dev zip unzip
         wine wine64)
# The browser build (tools/web.sh): Emscripten, Debian's source packages of
# the libraries unpacked, the font and its subsetter, zopfli for the pictures;
# Node, Chromium and a DevTools client for its tests.
web=(emscripten nodejs dpkg-dev libfmt-dev fonts-ipafont-gothic python3-fonttools python3-websocket chromium zopfli)

want=("${play[@]}")
case "${1:-play}" in
  play) ;;
  test) want+=("${test[@]}" "${package[@]}" "${windows[@]}" "${web[@]}") ;;
  package) want+=("${package[@]}") ;;
  windows) want+=("${windows[@]}") ;;
  web) want+=("${web[@]}") ;;
  *) echo "deps.sh: unknown set '$1' (play, test, package, windows, web)" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

. "$(dirname "$0")/setup-lib.sh"
me=deps.sh
echo "Installing: ${missing[*]}"
as_root apt-get update -qq || die "apt-get update failed (above): the package lists could not be fetched"
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" ||
  die "apt-get install failed (above) for: ${missing[*]}"
