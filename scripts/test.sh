#!/usr/bin/env bash
# Builds and runs every test: a normal build, then the same under AddressSanitizer and
# UndefinedBehaviorSanitizer, then every fuzz target for a bounded time.
#
# What must not be skipped, in CI (.ci/run) above all:
#   OLMA_REQUIRE_GUI=1   the desktop suite is built (FLTK and Xlib present) and runs
#   OLMA_REQUIRE_FUZZ=1  clang is present, so that the fuzz targets run
# OLMA_FUZZ_SECONDS sets each fuzz target's time (default 12).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

options=()
# Without FLTK or Xlib the desktop suite would simply not be built.
[ "${OLMA_REQUIRE_GUI:-0}" = 1 ] && options+=(-DOLMA_REQUIRE_DESKTOP=ON)

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "${options[@]}" "$@"
  cmake --build "$dir" -j "$jobs"
  # A suite whose tests vanished must not pass.
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs"
}

# Here every warning is an error; a user's build only shows them.
run_suite build -DOLMA_WARNINGS_AS_ERRORS=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-sanitize -DOLMA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DOLMA_WARNINGS_AS_ERRORS=ON

# Each fuzz target starts from its seeds in fuzz/corpus/; what it finds on the way goes to a
# scratch folder, and an input that breaks it to build-fuzz/artifacts/.
run_fuzz() {
  local seconds=${OLMA_FUZZ_SECONDS:-12}
  cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DOLMA_WARNINGS_AS_ERRORS=ON
  cmake --build build-fuzz -j "$jobs"
  local scratch
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/olma-fuzz.XXXXXX")
  mkdir -p build-fuzz/artifacts
  for binary in build-fuzz/fuzz_*; do
    [ -f "$binary" ] && [ -x "$binary" ] || continue
    local target
    target=$(basename "$binary")
    mkdir -p "$scratch/$target"
    echo "test: fuzzing $target for $seconds s"
    "$binary" -max_total_time="$seconds" -seed=1 -timeout=10 -print_final_stats=1 \
      -artifact_prefix="build-fuzz/artifacts/$target-" \
      "$scratch/$target" "fuzz/corpus/${target#fuzz_}" || {
      rm -rf "$scratch"
      echo "test: $target failed; the input is in build-fuzz/artifacts/" >&2
      return 1
    }
  done
  rm -rf "$scratch"
}

if command -v clang++ >/dev/null; then
  run_fuzz
elif [ "${OLMA_REQUIRE_FUZZ:-0}" = 1 ]; then
  echo "test: clang++ is missing, and OLMA_REQUIRE_FUZZ=1 forbids skipping the fuzz targets" >&2
  exit 1
else
  echo "test: clang++ is missing, fuzzing skipped"
fi
echo "test: all suites passed"
