#!/usr/bin/env bash
# The Windows olma-pack.exe verifying a package under Wine beside the Linux olma-pack verifying
# the same package, measured in the same run, turn about, best of five each. Wine's own start
# (olma-pack.exe --help, best of five) is reported too, and the ratio without it: the share
# that is the cipher's.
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
wineboot --init >/dev/null 2>&1
# One Wine server for every turn, as on a running Windows.
wineserver -p
wine "$windows_build/olma-pack.exe" --help >/dev/null 2>&1 || true

head -c $((mib * 1024 * 1024)) /dev/urandom >"$work/program"
build/olma-pack create --product Bench --version 1 "$work/program" "$work/Data.dat" >/dev/null
rm "$work/program"
bytes=$(stat -c %s "$work/Data.dat")
package=$(winepath -w "$work/Data.dat")

linux_best=
wine_best=
start_best=
for _ in 1 2 3 4 5; do
  t=$(elapsed_ns build/olma-pack verify "$work/Data.dat")
  keep_fastest linux_best "$t"
  t=$(elapsed_ns wine "$windows_build/olma-pack.exe" verify "$package")
  keep_fastest wine_best "$t"
  t=$(elapsed_ns wine "$windows_build/olma-pack.exe" --help)
  keep_fastest start_best "$t"
done
format=$(i686-w64-mingw32-objdump -f "$windows_build/olma-pack.exe" | sed -n 's/.*file format //p')
awk -v mib="$mib" -v bytes="$bytes" -v linux_ns="$linux_best" -v wine_ns="$wine_best" \
  -v start_ns="$start_best" -v format="$format" 'BEGIN {
  linux = bytes / linux_ns * 1000
  wine = bytes / wine_ns * 1000
  printf "%d MiB package: Linux olma-pack verify %.0f MB/s, olma-pack.exe (%s) verify under Wine %.0f MB/s, ratio %.2f\n",
    mib, linux, format, wine, wine / linux
  printf "Wine start %.0f ms; without it %.0f MB/s, ratio %.2f\n",
    start_ns / 1e6, bytes / (wine_ns - start_ns) * 1000, bytes / (wine_ns - start_ns) * 1000 / linux
}'
