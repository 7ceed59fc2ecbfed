#!/usr/bin/env bash
# Deciphering speed of a package beside `openssl enc -d -chacha20` over the same number of
# bytes, measured in the same run, turn about, best of five each.
#   bench/cipher_vs_openssl.sh [BUILD_DIR] [MIB]    (defaults: build, 256)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
build=${1:-build}
mib=${2:-256}

need_built cipher_vs_openssl "$build/olma-pack" "$build/bench/olma_bench"
command -v openssl >/dev/null || { echo "cipher_vs_openssl: openssl is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c $((mib * 1024 * 1024)) /dev/urandom >"$work/program"
"$build/olma-pack" create --product Bench --version 1 "$work/program" "$work/Data.dat" >/dev/null
bytes=$(stat -c %s "$work/Data.dat")
key=$(printf '%064d' 0)
iv=$(printf '%032d' 0)

openssl_best=
verify_best=
for _ in 1 2 3 4 5; do
  t=$(elapsed_ns openssl enc -d -chacha20 -K "$key" -iv "$iv" -in "$work/Data.dat" -out /dev/null)
  keep_fastest openssl_best "$t"
  t=$(elapsed_ns "$build/olma-pack" verify "$work/Data.dat")
  keep_fastest verify_best "$t"
done

# Deciphering alone, chunk by chunk from memory, in bytes per second.
memory_rate=$("$build/bench/olma_bench" --benchmark_filter='BM_DecipherChunks/65536$' \
  --benchmark_repetitions=3 --benchmark_format=csv 2>/dev/null |
  awk -F, 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == "bytes_per_second") column = i; next }
           $1 ~ /_median"?$/ { print $column }')

awk -v bytes="$bytes" -v openssl_ns="$openssl_best" -v verify_ns="$verify_best" \
  -v memory_rate="$memory_rate" 'BEGIN {
  openssl = bytes / openssl_ns * 1000
  verify = bytes / verify_ns * 1000
  memory = memory_rate / 1e6
  printf "%d bytes of payload\n", bytes
  printf "openssl enc -d -chacha20, file   %8.0f MB/s\n", openssl
  printf "olma-pack verify, file            %8.0f MB/s   ratio %.2f\n", verify, verify / openssl
  printf "Decipher chunk by chunk, memory   %8.0f MB/s   ratio %.2f\n", memory, memory / openssl
}'
