#!/usr/bin/env bash
# Cross-builds the libraries the Windows build links (SDL2, SDL2_image,
# SDL2_mixer, SDL2_ttf, FreeType, and libcurl, which sends games to a board)
# from Debian's source packages with MinGW-w64, trimmed to what the game
# uses. Prints the install prefix on stdout.
#
# The prefix is kept in a cache folder outside the clone, keyed by the source
# versions, the compiler and this script, so a second run finds it at once and
# any change to one of them rebuilds it.
#   ZEPHRA_CACHE          cache folder (default /var/cache/zephra)
#   ZEPHRA_JOBS           parallel jobs (default 2)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/setup-lib.sh"
me=windows-deps
jobs=${ZEPHRA_JOBS:-2}
packages=(libsdl2 freetype libsdl2-ttf libsdl2-image libsdl2-mixer curl)
log() { echo "$me: $*" >&2; }

cc=x86_64-w64-mingw32-gcc-posix
command -v $cc >/dev/null || die "$cc is missing (bash tools/deps.sh windows)"
cache=$(cache_dir)
ver=$(bash "$here/debian-source.sh" --versions "${packages[@]}")
ccver=$($cc --version | head -n 1)
cmakever=$(cmake --version | head -n 1)
key=$( { echo "$ver"; echo "$ccver"; echo "$cmakever"; cat "$0" "$here/../cmake/mingw-w64.cmake"; } |
       sha256sum | cut -c1-16)
prefix=$cache/windows-$key
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

log "building into $prefix (this takes a while)"
work=$cache/work-$key
rm -rf "$work" "$prefix"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
sources=$(bash "$here/debian-source.sh" "$work/src" "${packages[@]}")
declare -A dir
while read -r name _ path; do dir[$name]=$path; done <<<"$sources"

common=(-G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_TOOLCHAIN_FILE="$here/../cmake/mingw-w64.cmake"
        -DZEPHRA_WINDOWS_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix"
        -DBUILD_SHARED_LIBS=ON)
build() {  # build NAME SOURCE-DIR CMAKE-ARGS...
  local name=$1 src=$2
  shift 2
  log "$name"
  cmake -S "$src" -B "$work/build-$name" "${common[@]}" "$@" >"$work/$name.log" 2>&1 &&
    cmake --build "$work/build-$name" -j "$jobs" >>"$work/$name.log" 2>&1 &&
    cmake --install "$work/build-$name" >>"$work/$name.log" 2>&1 ||
    { tail -40 "$work/$name.log" >&2; die "building $name failed"; }
}

# SDL2 without the parts the game never touches.
build SDL2 "${dir[libsdl2]}" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL2_DISABLE_INSTALL=OFF \
  -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF \
  -DSDL_VULKAN=OFF -DSDL_OPENGLES=OFF -DSDL_RENDER_D3D=ON -DSDL_DISKAUDIO=OFF -DSDL_DUMMYAUDIO=ON
# FreeType on its own: no compressed fonts, no PNG glyphs, no shaping.
build freetype "${dir[freetype]}" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
build SDL2_ttf "${dir[libsdl2-ttf]}" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
build SDL2_image "${dir[libsdl2-image]}" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF \
  -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_JXL=OFF \
  -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF \
  -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF \
  -DSDL2IMAGE_XV=OFF
build SDL2_mixer "${dir[libsdl2-mixer]}" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF \
  -DSDL2MIXER_WAVE=ON -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF \
  -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_GME=OFF -DSDL2MIXER_WAVPACK=OFF

# libcurl for HTTP alone, its TLS Windows' own (Schannel, which checks the
# board's certificate against the system's store): no compression, IDN,
# cookies or other protocols, nothing the game does not send with.
build curl "${dir[curl]}" -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DHTTP_ONLY=ON \
  -DCURL_ENABLE_SSL=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none \
  -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DCURL_USE_LIBPSL=OFF \
  -DCURL_USE_LIBSSH2=OFF -DENABLE_UNIX_SOCKETS=OFF -DCURL_DISABLE_COOKIES=ON -DCURL_DISABLE_NETRC=ON \
  -DCURL_DISABLE_ALTSVC=ON -DCURL_DISABLE_HSTS=ON -DCURL_DISABLE_DOH=ON
install -D -m 644 "${dir[curl]}/COPYING" "$prefix/share/doc/curl/COPYING"

# The versions, for the package's notes.
echo "$ver" >"$prefix/VERSIONS"
touch "$prefix/.complete"
log "done"
echo "$prefix"
