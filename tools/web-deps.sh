#!/usr/bin/env bash
# Builds the libraries the browser build links, from Debian's source packages,
# static, for WebAssembly and for size (-Os): SDL2 (no renderer and no
# OpenGL, as the page's picture goes straight into the canvas; no YUV, and
# none of the generated blitters for blending, scaling and colour
# modulation, which the game never asks for and for which SDL has a general
# one; its own text conversions rather than the C library's, whose tables of
# Asian character sets weigh some 150 KB), SDL2_image (PNG only, through its bundled
# stb_image), SDL2_mixer (WAV only), freetype (TrueType only, anti-aliased;
# no compressed, variable or colour fonts, no shaping: tools/web/freetype)
# and SDL2_ttf (no shaping). The result is kept outside the clone, in a
# prefix named by the versions, the compiler and this script; a later run
# finds it and only prints it.
#   tools/web-deps.sh          prints the prefix (building it first if needed)
# ZEPHRA_CACHE (default /var/cache/zephra) holds the prefixes; ZEPHRA_SRC
# (default its src/ folder) the unpacked sources and the build trees.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/setup-lib.sh"
me=web-deps
pkgs=(libsdl2 libsdl2-image libsdl2-mixer libsdl2-ttf freetype)
seed=$here/web/sdl2-checks.cmake
ftdir=$here/web/freetype  # the FreeType modules and options it builds with

for tool in emcmake emcc cmake make; do
  command -v $tool >/dev/null || die "$tool is missing (bash tools/deps.sh web)"
done
cache=$(cache_dir)
src=${ZEPHRA_SRC:-$cache/src}
own_dir "$src"

versions=$(bash "$here/debian-source.sh" --versions "${pkgs[@]}")
emver=$(emcc --version 2>/dev/null | sed -n 1p)
[ -n "$emver" ] || die "emcc --version printed nothing"
key=$({ echo "$versions"; echo "$emver"; cat "$0" "$seed" "$ftdir"/*; } | sha256sum | cut -c1-16)
prefix=$cache/web-$key
if [ -f "$prefix/.complete" ]; then echo "$prefix"; exit 0; fi

start=$(date +%s)
rm -rf "$prefix"
sources=$(bash "$here/debian-source.sh" "$src" "${pkgs[@]}")
declare -A dir
while read -r name _ path; do dir[$name]=$path; done <<<"$sources"

# Nothing of the machine's own SDL or freetype may be found.
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
export EMCC_SKIP_SANITY_CHECK=1 NODE_PATH=/usr/share/nodejs
jobs=$(nproc)
common=(-DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix"
        -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF)

build() { # NAME SOURCE-DIR CMAKE-ARGS...
  local name=$1 from=$2; shift 2
  local tree=$src/build-$key/$name t0
  t0=$(date +%s)
  rm -rf "$tree"
  emcmake cmake -S "$from" -B "$tree" "${common[@]}" "$@" >"$tree.log" 2>&1 ||
    { tail -n 30 "$tree.log" >&2; die "configuring $name failed ($tree.log)"; }
  local t1; t1=$(date +%s)
  cmake --build "$tree" -j "$jobs" >>"$tree.log" 2>&1 &&
  cmake --install "$tree" >>"$tree.log" 2>&1 ||
    { tail -n 30 "$tree.log" >&2; die "building $name failed ($tree.log)"; }
  echo "web-deps: $name configured in $((t1 - t0)) s, built in $(($(date +%s) - t1)) s" >&2
}

# SDL2's configure runs a few hundred compile-and-link checks, each a full
# emcc run. Their answers depend only on SDL's version and the compiler, so a
# file of known answers for this pair is handed to CMake first and the checks
# are skipped; without a matching file every check runs.
sdl_seed=()
sdl_version=$(grep '^libsdl2 ' <<<"$versions")
sdl_id="$sdl_version / $emver"
if [ -f "$seed" ] && [ "$(sed -n 's/^# for: //p' "$seed")" = "$sdl_id" ]; then
  sdl_seed=(-C "$seed")
fi
mkdir -p "$src/build-$key"
build sdl2 "${dir[libsdl2]}" "${sdl_seed[@]}" \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON -DSDL_CCACHE=OFF \
  -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF \
  -DSDL_HIDAPI=OFF -DSDL_LOADSO=OFF -DSDL_FILESYSTEM=OFF -DSDL_DISKAUDIO=OFF -DSDL_OFFSCREEN=OFF -DSDL_ASSEMBLY=OFF \
  -DSDL_RENDER=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_SYSTEM_ICONV=OFF \
  -DCMAKE_C_FLAGS="-DSDL_HAVE_BLIT_AUTO=0 -DSDL_HAVE_YUV=0 -DSDL_HAVE_BLIT_0=0 -DSDL_HAVE_BLIT_N_RGB565=0"
if [ ${#sdl_seed[@]} -eq 0 ] && [ -n "${ZEPHRA_WRITE_SEED:-}" ]; then
  # Records the answers of this run (check results are the cache's bare
  # internal entries) for the file above.
  { echo "# Answers of SDL2's configure checks under Emscripten, recorded by tools/web-deps.sh."
    echo "# for: $sdl_id"
    grep -E '^[A-Z][A-Z0-9_]*:INTERNAL=' "$src/build-$key/sdl2/CMakeCache.txt" |
      grep -vE '^(CMAKE_|SDL2_|SDL_|_)' |
      sed -E 's/^([^:]*):INTERNAL=(.*)$/set(\1 "\2" CACHE INTERNAL "")/'
  } >"$ZEPHRA_WRITE_SEED"
fi
sdl2_dir=(-DSDL2_DIR="$prefix/lib/cmake/SDL2")
build freetype "${dir[freetype]}" -DCMAKE_C_FLAGS="-I$ftdir -include $ftdir/zephra-ftconfig.h" \
  -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
build sdl2_image "${dir[libsdl2-image]}" "${sdl2_dir[@]}" \
  -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_VENDORED=OFF \
  -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_JXL=OFF \
  -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF \
  -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF \
  -DSDL2IMAGE_XV=OFF
build sdl2_mixer "${dir[libsdl2-mixer]}" "${sdl2_dir[@]}" \
  -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_WAVE=ON \
  -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF
build sdl2_ttf "${dir[libsdl2-ttf]}" "${sdl2_dir[@]}" \
  -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
  -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" \
  -DFREETYPE_INCLUDE_DIR_ft2build="$prefix/include/freetype2" \
  -DFREETYPE_INCLUDE_DIR_freetype2="$prefix/include/freetype2"

rm -rf "$src/build-$key"
echo "$versions" >"$prefix/versions"
touch "$prefix/.complete"
echo "web-deps: built in $(($(date +%s) - start)) s into $prefix" >&2
echo "$prefix"
