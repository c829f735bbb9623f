#!/usr/bin/env bash
# Builds Zephra with AddressSanitizer, UndefinedBehaviorSanitizer and the
# test hooks in the folder given (default build-sanitize, which the headless
# soak shares) and runs the short soak of the game in its window.
#   tools/window_soak.sh [BUILD-DIR] [more window_soak.py options]
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/setup-lib.sh
me=window_soak.sh
dir="${1:-build-sanitize}"
shift || true
sanitized_build "$dir" zephra
exec python3 tools/window_soak.py --build "$dir" --short "$@"
