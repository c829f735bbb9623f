#!/usr/bin/env bash
# Builds Zephra with AddressSanitizer and UndefinedBehaviorSanitizer in the
# folder given (default build-asan) and runs the short soak on it.
#   tools/soak.sh [BUILD-DIR] [more soak.py options]
# Needs what tools/deps.sh installs, plus the benchmark library
# (libbenchmark-dev), since the soak's autopilot is built with the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-asan}"
shift || true
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPHRA_SANITIZE=ON -DZEPHRA_BENCH=ON \
  -DZEPHRA_TESTS=OFF >/dev/null
cmake --build "$dir" --target zephra zephra_stage_shots -j "$(nproc)"
exec python3 tools/soak.py --build "$dir" --short "$@"
