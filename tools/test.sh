#!/usr/bin/env bash
# Builds Zephra with its tests and runs every test: a few seconds of each
# fuzzer on its corpus, the short soak under the sanitizers, then the unit
# and end-to-end tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh test
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPHRA_TESTS=ON >/dev/null
cmake --build build-test -j "$(nproc)"
bash tools/fuzz.sh "$PWD/build-fuzz"
bash tools/soak.sh "$PWD/build-asan"
cd build-test
ctest --output-on-failure -j "$(nproc)"
