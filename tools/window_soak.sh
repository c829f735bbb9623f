#!/usr/bin/env bash
# Builds Zephra with AddressSanitizer, UndefinedBehaviorSanitizer and the
# test hooks in the folder given (default build-window-soak) and runs the
# short soak of the game in its window.
#   tools/window_soak.sh [BUILD-DIR] [more window_soak.py options]
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-window-soak}"
shift || true
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPHRA_SANITIZE=ON -DZEPHRA_TEST_HOOKS=ON \
  -DZEPHRA_TESTS=OFF >/dev/null
cmake --build "$dir" --target zephra -j "$(nproc)"
exec python3 tools/window_soak.py --build "$dir" --short "$@"
