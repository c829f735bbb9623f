#!/usr/bin/env bash
# Makes dist/zephra-VERSION-windows-x86_64.zip (tools/package.sh windows):
# the program cross-built with MinGW-w64, its DLLs, the font with its
# licence and a README.txt for players. Prints the zip's path.
# ZEPHRA_WINDOWS_BUILD names the build folder (default build-windows);
# ZEPHRA_WINDOWS_TESTS=1 builds the unit tests for Windows there as well.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh windows >&2
. tools/setup-lib.sh
me=package-windows.sh
prefix=$(one_at_a_time windows-deps bash tools/windows-deps.sh)
build=${ZEPHRA_WINDOWS_BUILD:-build-windows}
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DZEPHRA_WINDOWS_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DZEPHRA_TESTS="${ZEPHRA_WINDOWS_TESTS:-0}" >/dev/null
targets=(zephra)
[ "${ZEPHRA_WINDOWS_TESTS:-0}" = 1 ] && targets+=(zephra_tests)
cmake --build "$build" --target "${targets[@]}" -j "${ZEPHRA_JOBS:-$(nproc)}" >&2

version=$(sed -n 's/^project(zephra VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=zephra-$version-windows-x86_64
font=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
fontlicence=/usr/share/doc/fonts-ipafont-gothic/copyright
[ -f "$font" ] && [ -f "$fontlicence" ] || { echo "package-windows.sh: $font is missing (apt-get install fonts-ipafont-gothic)" >&2; exit 1; }

mkdir -p dist
stage=$(mktemp -d "dist/.$name.XXXXXX")
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
out=$stage/$name
x86_64-w64-mingw32-strip -o "$out/zephra.exe" "$build/zephra.exe"
for dll in "$prefix"/bin/*.dll; do x86_64-w64-mingw32-strip -o "$out/$(basename "$dll")" "$dll"; done
cp "$font" "$out/ipag.ttf"
cp "$fontlicence" "$out/ipag-LICENSE.txt"
# SDL and its companions carry their zlib licence at the head of their
# headers; FreeType asks for its line in the documentation; libcurl for its
# notice.
for h in SDL SDL_image SDL_mixer SDL_ttf; do
  sed -n '2,/^\*\//p' "$prefix/include/SDL2/$h.h" | sed '$d'
  echo
done >"$out/LICENSES.txt"
echo "Portions of this software are copyright (C) 2022 The FreeType Project (www.freetype.org). All rights reserved." >>"$out/LICENSES.txt"
# libcurl's notice, as its source carries it.
{ echo; cat "$prefix/share/doc/curl/COPYING"; } >>"$out/LICENSES.txt"
# The keys as the game's table of actions has them (tools/keydocs.cpp).
g++ -std=c++20 -O1 -I. tools/keydocs.cpp devices/Actions.cpp -o "$stage/keydocs"
"$stage/keydocs" text >"$stage/keys.txt"
rm "$stage/keydocs"
sed -e "s/@VERSION@/$version/" -e "/^@KEYS@\$/{r $stage/keys.txt" -e "d}" windows/README.txt | sed 's/$/\r/' >"$out/README.txt"
rm "$stage/keys.txt"
sed -i 's/$/\r/' "$out/LICENSES.txt"
sed 's/$/\r/' LICENSE >"$out/LICENSE.txt"

rm -f "dist/$name.zip"
(cd "$stage" && zip -qr -X "../$name.zip" "$name")
echo "dist/$name.zip"
