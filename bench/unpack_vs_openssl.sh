#!/usr/bin/env bash
# The launcher's unpacking of the setup program (UnpackSetupProgram with the headless
# toolkit, file to file) beside `openssl enc -d -chacha20` over the same bytes, measured in
# the same run, turn about, best of three; and the peak memory of unpacking 16 and 256 MiB.
#   bench/unpack_vs_openssl.sh [BUILD_DIR]    (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
build=${1:-build}
need_built unpack_vs_openssl "$build/olma-pack" "$build/bench/olma-unpack-bench"
command -v openssl >/dev/null || { echo "unpack_vs_openssl: openssl is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
key=$(printf '%064d' 0)
iv=$(printf '%032d' 0)

for mib in 16 256; do
  head -c $((mib * 1024 * 1024)) /dev/urandom >"$work/program"
  "$build/olma-pack" create --product Bench --version 1 "$work/program" "$work/Data.dat" >/dev/null
  rm "$work/program"
  bytes=$(stat -c %s "$work/Data.dat")
  openssl_best=
  unpack_best=
  for _ in 1 2 3; do
    t=$(elapsed_ns openssl enc -d -chacha20 -K "$key" -iv "$iv" -in "$work/Data.dat" \
      -out "$work/openssl.out")
    keep_fastest openssl_best "$t"
    t=$(elapsed_ns "$build/bench/olma-unpack-bench" "$work/Data.dat" "$work/install.exe")
    keep_fastest unpack_best "$t"
  done
  rss=$("$build/bench/olma-unpack-bench" "$work/Data.dat" "$work/install.exe" |
    awk '$1 == "peak_rss_kib" { print $2 }')
  awk -v mib="$mib" -v bytes="$bytes" -v openssl_ns="$openssl_best" -v unpack_ns="$unpack_best" \
    -v rss="$rss" 'BEGIN {
    openssl = bytes / openssl_ns * 1000
    unpack = bytes / unpack_ns * 1000
    printf "%4d MiB program: openssl %6.0f MB/s, unpack %6.0f MB/s, ratio %.2f, peak %.1f MiB resident\n",
      mib, openssl, unpack, unpack / openssl, rss / 1024
  }'
  rm -f "$work/Data.dat" "$work/install.exe" "$work/openssl.out"
done
