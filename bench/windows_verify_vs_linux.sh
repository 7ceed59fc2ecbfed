#!/usr/bin/env bash
# The Windows olma-pack.exe verifying a package under Wine beside the Linux olma-pack verifying
# the same package, in the same run, turn about, best of five each: the speed by the clock and,
# for a 32-bit program, by the processor time it used (user and system; steadier on a busy
# machine). Wine's own start (olma-pack.exe --help) is reported beside it.
#   bench/windows_verify_vs_linux.sh [WINDOWS_BUILD_DIR] [MIB]    (defaults: build-win, 256)
# Needs build/olma-pack and WINDOWS_BUILD_DIR/olma-pack.exe; Wine runs in a prefix of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
windows_build=${1:-build-win}
mib=${2:-256}
need_built windows_verify_vs_linux build/olma-pack "$windows_build/olma-pack.exe"
command -v wine >/dev/null || { echo "windows_verify_vs_linux: wine is missing" >&2; exit 1; }

work=$(mktemp -d)
export WINEPREFIX=$work/wine-prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d;winedbg.exe=d"
unset DISPLAY WAYLAND_DISPLAY
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
# One Wine server for the prefix's set-up and every turn, as on a running Windows.
mkdir "$WINEPREFIX"
wineserver -p
wineboot --init >/dev/null 2>&1

format=$(x86_64-w64-mingw32-objdump -f "$windows_build/olma-pack.exe" | sed -n 's/.*file format //p')

head -c $((mib * 1024 * 1024)) /dev/urandom >"$work/program"
build/olma-pack create --product Bench --version 1 "$work/program" "$work/Data.dat" >/dev/null
rm "$work/program"
bytes=$(stat -c %s "$work/Data.dat")
package=$(winepath -w "$work/Data.dat")

# Nanoseconds of the clock and of processor time (user and system) the command takes.
clock_and_cpu_ns() {
  local TIMEFORMAT='%R %U %S' times
  times=$({ time "$@" >/dev/null 2>&1; } 2>&1)
  awk '{ printf "%.0f %.0f\n", $1 * 1e9, ($2 + $3) * 1e9 }' <<<"$times"
}
linux_clock= linux_cpu= wine_clock= wine_cpu= start_clock= start_cpu=
for _ in 1 2 3 4 5; do
  read -r clock cpu < <(clock_and_cpu_ns build/olma-pack verify "$work/Data.dat")
  keep_fastest linux_clock "$clock"
  keep_fastest linux_cpu "$cpu"
  read -r clock cpu < <(clock_and_cpu_ns wine "$windows_build/olma-pack.exe" verify "$package")
  keep_fastest wine_clock "$clock"
  keep_fastest wine_cpu "$cpu"
  read -r clock cpu < <(clock_and_cpu_ns wine "$windows_build/olma-pack.exe" --help)
  keep_fastest start_clock "$clock"
  keep_fastest start_cpu "$cpu"
done
awk -v mib="$mib" -v bytes="$bytes" -v format="$format" \
  -v lc="$linux_clock" -v lp="$linux_cpu" -v wc="$wine_clock" -v wp="$wine_cpu" \
  -v sc="$start_clock" -v sp="$start_cpu" 'BEGIN {
  printf "%d MiB package, olma-pack.exe %s under Wine against Linux olma-pack, verify:\n", mib, format
  printf "  by the clock:     Linux %5.0f MB/s, Wine %5.0f MB/s, ratio %.2f\n",
    bytes / lc * 1000, bytes / wc * 1000, lc / wc
  # Wine runs a 64-bit program in a process that is no child of this shell.
  if (format == "pei-i386") {
    printf "  processor time:   Linux %5.0f MB/s, Wine %5.0f MB/s, ratio %.2f\n",
      bytes / lp * 1000, bytes / wp * 1000, lp / wp
  }
  printf "  Wine start (--help): %.0f ms by the clock, %.0f ms of processor time\n", sc / 1e6, sp / 1e6
}'
