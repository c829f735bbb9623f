#!/usr/bin/env bash
# Builds Zephra with its tests and runs every test: a few seconds of each
# fuzzer on its corpus, the short soaks under the sanitizers (headless, then
# in a window), then the unit and end-to-end tests and the Windows package
# under Wine; last, the browser build against this one, under Node and in
# headless Chromium (its libraries are built once per machine and cached;
# ZEPHRA_WEB=0 leaves it out).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh test
# The Windows package and the unit tests built for Windows, checked under Wine
# by the tests (its libraries are cross-built once per machine and cached;
# ZEPHRA_WINDOWS=0 leaves it out).
zip="" units=""
if [ "${ZEPHRA_WINDOWS:-1}" != 0 ]; then
  zip=$PWD/$(ZEPHRA_WINDOWS_TESTS=1 bash tools/package.sh windows)
  units=$PWD/build-windows/tests/zephra_tests.exe
fi
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPHRA_TESTS=ON -DZEPHRA_WINDOWS_ZIP="$zip" \
  -DZEPHRA_WINDOWS_UNITS="$units" >/dev/null
cmake --build build-test -j "$(nproc)"
bash tools/fuzz.sh "$PWD/build-fuzz"
bash tools/soak.sh "$PWD/build-asan"
bash tools/window_soak.sh "$PWD/build-window-soak"
(cd build-test && ctest --output-on-failure -j "$(nproc)")
if [ "${ZEPHRA_WEB:-1}" != 0 ]; then
  bash tools/web.sh
  /usr/bin/python3 tests/web.py --native build-test/zephra --web build-web --dist dist/web
  # A game played in the page, saved and played on Linux (and under Wine);
  # replay files watched in the page.
  /usr/bin/python3 tests/web_replays.py --native build-test/zephra --dist dist/web ${zip:+--windows "$zip"}
  # The kept games and best scores in the browser's storage, across a
  # reload, a browser restart and a new version of the page.
  /usr/bin/python3 tests/web_records.py --dist dist/web
  # The board's page, served by the board with this page, watching an entry.
  /usr/bin/python3 board/tests/board_web.py --board build-test/board/zephra-board \
    --load build-test/board/zephra-board-load --dist dist/web
fi
