#!/usr/bin/env bash
# Builds and runs every test: a normal build, then the same under AddressSanitizer and
# UndefinedBehaviorSanitizer, then a short fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

# Here every warning is an error; a user's build only shows them.
run_suite build -DOLMA_WARNINGS_AS_ERRORS=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-sanitize -DOLMA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DOLMA_WARNINGS_AS_ERRORS=ON
# A short bounded fuzzing run of the package header check and Decipher, where clang is at hand.
if command -v clang++ >/dev/null; then
  cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++
  cmake --build build-fuzz -j "$jobs"
  for target in fuzz_package_header fuzz_decipher; do
    "build-fuzz/$target" -max_total_time=10 -seed=1 -print_final_stats=1
  done
else
  echo "test: clang++ is missing, fuzzing skipped"
fi
echo "test: all suites passed"
