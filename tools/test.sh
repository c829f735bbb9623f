#!/usr/bin/env bash
# Builds Zephra with its tests and runs every test: a few seconds of each
# fuzzer on its corpus, the short soaks under the sanitizers (headless, then
# in a window), then the unit and end-to-end tests and the Windows package
# under Wine; beside them (after them on a machine of few cores), the browser
# build against this one, under Node and in headless Chromium (its libraries
# are built once per machine and cached; ZEPHRA_WEB=0 leaves it out).
set -euo pipefail
cd "$(dirname "$0")/.."
# Each step says how long it took, so that a slow one is seen in the log.
step() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  echo "test.sh: $name took $((SECONDS - start)) s" >&2
}
step deps bash tools/deps.sh test
# The Windows package and the unit tests built for Windows, checked under Wine
# by the tests (its libraries are cross-built once per machine and cached;
# ZEPHRA_WINDOWS=0 leaves it out).
zip="" units=""
if [ "${ZEPHRA_WINDOWS:-1}" != 0 ]; then
  zip=$PWD/$(ZEPHRA_WINDOWS_TESTS=1 step windows-build bash tools/package.sh windows)
  units=$PWD/build-windows/tests/zephra_tests.exe
fi
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPHRA_TESTS=ON -DZEPHRA_WINDOWS_ZIP="$zip" \
  -DZEPHRA_WINDOWS_UNITS="$units" >/dev/null
step build cmake --build build-test -j "$(nproc)"

# The page's checks: its build, then the page under Node and in Chromium
# against this build, a game played in the page and saved, then played on
# Linux (and under Wine), replay files watched in the page, the kept games
# and best scores kept across a reload, a restart and a new version, and the
# board's page, served by the board with this page, watching an entry, and
# the page sending its games to the board that served it.
page_checks() {
  step web-build bash tools/web.sh
  step web /usr/bin/python3 tests/web.py --native build-test/zephra --web build-web --dist dist/web
  step web-replays /usr/bin/python3 tests/web_replays.py --native build-test/zephra --dist dist/web \
    ${zip:+--windows "$zip"}
  step web-records /usr/bin/python3 tests/web_records.py --dist dist/web
  step board-web /usr/bin/python3 board/tests/board_web.py --board build-test/board/zephra-board \
    --load build-test/board/zephra-board-load --dist dist/web
  step web-board /usr/bin/python3 tests/web_board.py --board build-test/board/zephra-board --dist dist/web
}
# The browser mostly waits for its frames: where there are cores to spare,
# its checks run beside the native ones, their lines kept apart and shown
# after them.
# A lane of checks runs as a job of its own, so that its first failure ends
# it (as set -e would, were it not in a test of its status).
page="" page_log=""
if [ "${ZEPHRA_WEB:-1}" != 0 ] && [ "$(nproc)" -ge 6 ]; then
  page_log=$(mktemp)
  trap 'rm -f "$page_log"' EXIT
  page_checks >"$page_log" 2>&1 &
  page=$!
fi

native_checks() {
  step fuzz bash tools/fuzz.sh "$PWD/build-fuzz"
  # One sanitizer build for both soaks.
  step soak bash tools/soak.sh "$PWD/build-sanitize"
  step window-soak bash tools/window_soak.sh "$PWD/build-sanitize"
  (cd build-test && step ctest ctest --output-on-failure -j "$(nproc)")
}
status=0
native_checks &
wait $! || status=$?
if [ -n "$page" ]; then
  page_status=0
  wait "$page" || page_status=$?
  echo "== the page's checks, run beside the native ones:"
  cat "$page_log"
  [ "$page_status" = 0 ] || { echo "test.sh: the page's checks failed (above)" >&2; status=$page_status; }
elif [ "${ZEPHRA_WEB:-1}" != 0 ] && [ "$status" = 0 ]; then
  page_checks &
  wait $! || status=$?
fi
exit "$status"
