#!/usr/bin/env bash
# Builds Zephra and starts it. Options are passed to the game (see --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh play
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZEPHRA_TESTS=OFF >/dev/null
cmake --build build --target zephra -j "$(nproc)"
exec ./build/zephra "$@"
