#!/usr/bin/env bash
# The launcher's processor time while it waits for the product's setup program: an
# unattended run whose setup program reads the launcher's (its parent's) processor time at
# its start and again after SECONDS of sleep. The span covers the two-second delay before the
# main form is hidden and the wait for the program's end. Target: under 1% of one core.
#   bench/idle_wait_cpu.sh [BUILD_DIR] [SECONDS]    (defaults: build, 10)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
build=${1:-build}
seconds=${2:-10}
need_built idle_wait_cpu "$build/olma-setup" "$build/olma-pack"
[ -r /proc/self/schedstat ] || { echo "idle_wait_cpu: /proc/PID/schedstat is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/medium" "$work/machine"

write_cpu_probe_setup "$work/setup"
"$build/olma-pack" create --product Bench --version 1 "$work/setup" "$work/medium/Data.dat" >/dev/null
write_bench_install_ini "$work/medium"
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvelia\\OLMA\\System]\r\n"IP"="127.0.0.1"\r\n' \
  >"$work/machine/HKLM.reg"

launcher=$(realpath "$build/olma-setup")
(cd "$work/medium" &&
  BENCH_SECONDS=$seconds BENCH_OUT="$work/cpu_ns" \
    "$launcher" --ui none --unattended --lang EN --machine "$work/machine" >/dev/null 2>&1) || true
[ -s "$work/cpu_ns" ] || { echo "idle_wait_cpu: the setup program did not run" >&2; exit 1; }

awk -v ns="$(cat "$work/cpu_ns")" -v s="$seconds" 'BEGIN {
  percent = ns / (s * 1e9) * 100
  printf "launcher processor time while waiting %d s for a program: %.1f ms = %.3f%% of one core (target: under 1%%)\n", s, ns / 1e6, percent
  exit percent < 1 ? 0 : 1
}'
