#!/usr/bin/env bash
# Builds the fuzzers with clang and runs each for a short while on a copy of
# its corpus in fuzz/corpus, so that the run never writes into the tree.
#   tools/fuzz.sh [BUILD_DIR]       (default: build-fuzz in the tree)
#   FUZZ_SECONDS=N tools/fuzz.sh    seconds per fuzzer (default 5)
# Needs clang and libFuzzer's runtime (Debian: clang, libclang-rt-14-dev).
# Fails when a fuzzer finds a crash, a leak or a hang; what it found is kept
# in BUILD_DIR/fuzz-artifacts.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-5}"

CXX="${CXX:-clang++}" cmake -S "$root" -B "$build" -DZEPHRA_FUZZ=ON -DZEPHRA_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"

# Leaks of the libraries' own (tools/lsan.supp): the replay fuzzer plays the
# title, whose text looks the font up through fontconfig.
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"

# The longest input each fuzzer makes, in bytes.
declare -A max_len=([replay_fuzz]=512 [enemy_script_fuzz]=1024 [stage_script_fuzz]=1024 [board_fuzz]=4096
                 [board_request_fuzz]=64)

failed=()
for target in replay_fuzz enemy_script_fuzz stage_script_fuzz board_fuzz board_request_fuzz; do
  mkdir -p "$work/$target"
  cp -r "$root/fuzz/corpus/$target/." "$work/$target/"
  echo "== $target: ${seconds}s"
  if "$build/fuzz/$target" -max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=20 \
      -dict="$root/fuzz/$target.dict" -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
      "$work/$target" >"$work/$target.log" 2>&1; then
    grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units)' "$work/$target.log" || true
  else
    tail -n 60 "$work/$target.log"
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in $artifacts)" >&2
  exit 1
fi
echo "fuzzing found nothing"
