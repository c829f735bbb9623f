#!/usr/bin/env bash
# Cross-builds the libraries the Windows build links (SDL2, SDL2_image,
# SDL2_mixer, SDL2_ttf, FreeType) from Debian's source packages with MinGW-w64,
# trimmed to what the game uses. Prints the install prefix on stdout.
#
# The prefix is kept in a cache folder outside the clone, keyed by the source
# versions, the compiler and this script, so a second run finds it at once and
# any change to one of them rebuilds it.
#   ZEPHRA_WINDOWS_CACHE  cache folder (default /var/cache/zephra)
#   ZEPHRA_JOBS           parallel jobs (default 2)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=${ZEPHRA_WINDOWS_CACHE:-/var/cache/zephra}
jobs=${ZEPHRA_JOBS:-2}
packages=(libsdl2 freetype libsdl2-ttf libsdl2-image libsdl2-mixer)
log() { echo "windows-deps: $*" >&2; }

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

# Debian's own source lines, as deb-src, in a file of ours; the machine's
# files stay as they are.
sources=/etc/apt/sources.list.d/zephra-deb-src.sources
if [ ! -f "$sources" ]; then
  own=/etc/apt/sources.list.d/debian.sources
  [ -f "$own" ] || { echo "windows-deps: no $own to take the Debian source from" >&2; exit 1; }
  sed -n 's/^Types:.*/Types: deb-src/; /^\(Types\|URIs\|Suites\|Components\|Signed-By\):/p; /^$/p' "$own" \
    | $sudo tee "$sources.new" >/dev/null
  $sudo mv "$sources.new" "$sources"
fi
versions() {
  for p in "${packages[@]}"; do
    apt-cache showsrc --only-source "$p" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -1
  done
}
ver=$(versions)
if [ "$(echo "$ver" | grep -c .)" -ne ${#packages[@]} ]; then
  log "reading the Debian source lists"
  $sudo apt-get update -qq
  ver=$(versions)
fi
[ "$(echo "$ver" | grep -c .)" -eq ${#packages[@]} ] || { echo "windows-deps: a source package is missing from apt" >&2; exit 1; }

cc=x86_64-w64-mingw32-gcc-posix
cxx=x86_64-w64-mingw32-g++-posix
key=$( { echo "${packages[*]}"; echo "$ver"; $cc --version | head -1; cmake --version | head -1;
        cat "$0" "$here/../cmake/mingw-w64.cmake"; } | sha256sum | cut -c1-16)
prefix=$cache/windows-$key
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

log "building into $prefix (this takes a while)"
$sudo mkdir -p "$cache"
[ -w "$cache" ] || $sudo chown "$(id -u):$(id -g)" "$cache"
work=$cache/work-$key
rm -rf "$work" "$prefix"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
cd "$work"
for p in "${packages[@]}"; do
  apt-get source -qq "$p" >/dev/null 2>"$work/$p.apt.log" || { cat "$work/$p.apt.log" >&2; exit 1; }
done

common=(-G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_TOOLCHAIN_FILE="$here/../cmake/mingw-w64.cmake"
        -DZEPHRA_WINDOWS_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix"
        -DBUILD_SHARED_LIBS=ON)
build() {  # build NAME SOURCE-GLOB CMAKE-ARGS...
  local name=$1 src
  src=$(ls -d $2 | head -1)
  shift 2
  log "$name"
  cmake -S "$src" -B "$work/build-$name" "${common[@]}" "$@" >"$work/$name.log" 2>&1 &&
    cmake --build "$work/build-$name" -j "$jobs" >>"$work/$name.log" 2>&1 &&
    cmake --install "$work/build-$name" >>"$work/$name.log" 2>&1 ||
    { tail -40 "$work/$name.log" >&2; echo "windows-deps: $name failed" >&2; exit 1; }
}

# SDL2 without the parts the game never touches.
build SDL2 'libsdl2-2*/' -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL2_DISABLE_INSTALL=OFF \
  -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF \
  -DSDL_VULKAN=OFF -DSDL_OPENGLES=OFF -DSDL_RENDER_D3D=ON -DSDL_DISKAUDIO=OFF -DSDL_DUMMYAUDIO=ON
# FreeType on its own: no compressed fonts, no PNG glyphs, no shaping.
build freetype 'freetype-2*/' -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
build SDL2_ttf 'libsdl2-ttf-2*/' -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
build SDL2_image 'libsdl2-image-2*/' -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF \
  -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_JXL=OFF \
  -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF \
  -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF \
  -DSDL2IMAGE_XV=OFF
build SDL2_mixer 'libsdl2-mixer-2*/' -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF \
  -DSDL2MIXER_WAVE=ON -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF \
  -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_GME=OFF -DSDL2MIXER_WAVPACK=OFF

# The versions, for the package's notes.
echo "$ver" | paste -d' ' <(printf '%s\n' "${packages[@]}") - >"$prefix/VERSIONS"
touch "$prefix/.complete"
log "done"
echo "$prefix"
