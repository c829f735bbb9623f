#!/usr/bin/env bash
# Builds Zephra with AddressSanitizer and UndefinedBehaviorSanitizer in the
# folder given (default build-sanitize, which the window's soak shares) and
# runs the short soak on it.
#   tools/soak.sh [BUILD-DIR] [more soak.py options]
# Needs what tools/deps.sh installs, plus the benchmark library
# (libbenchmark-dev), since the soak's autopilot is built with the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/setup-lib.sh
me=soak.sh
dir="${1:-build-sanitize}"
shift || true
sanitized_build "$dir" zephra zephra_stage_shots
exec python3 tools/soak.py --build "$dir" --short "$@"
