#!/usr/bin/env bash
# Makes the packages that players install, into dist/.
#   tools/package.sh linux   dist/zephra_VERSION_ARCH.deb, a Debian package, and
#                            dist/zephra-board_VERSION_ARCH.deb, the board's server
#                            (with the browser build of the game when dist/web holds one)
#   tools/package.sh windows dist/zephra-VERSION-windows-x86_64.zip, cross-built
#                            with MinGW-w64 (tools/package-windows.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  linux)
    bash tools/deps.sh package
    web=""
    [ -f dist/web/index.html ] && web=$PWD/dist/web
    cmake -S . -B build-package -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPHRA_TESTS=OFF -DZEPHRA_BOARD_WEB="$web" >/dev/null
    cmake --build build-package -j "$(nproc)" --target zephra zephra-board
    mkdir -p dist
    (cd build-package && cpack -G DEB -B "$PWD/../dist")
    rm -rf dist/_CPack_Packages
    ls dist/*.deb
    ;;
  windows)
    bash tools/package-windows.sh
    ;;
  *)
    echo "usage: tools/package.sh linux|windows" >&2
    exit 2
    ;;
esac
