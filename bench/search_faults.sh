#!/usr/bin/env bash
# A long run against a misbehaving host: SEARCHES host searches (SearchHost) in one process
# against ipc-host-sim on loopback, once for each of its TCP fault modes. Compares what the
# process holds after the first 20 searches with what it holds after the last 20 (averages):
# open descriptors, resident memory and heap in use. The launcher keeps every trace line by
# design (its trace and the trace window each hold one copy); that share of the heap's growth
# is shown apart. A shorter answer time-out than the launcher's 500 ms keeps the silent and
# late hosts from taking an hour; `late` answers after twice that time, so its answers arrive
# while the next request waits.
# Against a host that closes or resets every connection each search takes about 20 s (every
# request is sent again and again before it is given up), so those two take over an hour.
#   bench/search_faults.sh [BUILD_DIR] [SEARCHES] [ANSWER_TIMEOUT_MS] [MODE...]
#   (defaults: build, 200, 20, every TCP fault mode)
# A Windows build folder (build-win) runs its probe under Wine (WINEPREFIX, default the build's
# wine-prefix) against the Linux simulator of OLMA_HOST_BUILD (default build); it counts open
# handles instead of descriptors, and the working set. Its heap column is for reading only:
# there the kept trace's share can only be estimated (the trace and its window's copy grow
# their lists at other moments), so growth beyond it comes in steps and judges nothing.
# Exits 1 when the descriptors (handles) or, on Linux, the heap beyond the trace grow.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
build=${1:-build}
searches=${2:-200}
timeout_ms=${3:-20}
if [ -f "$build/tests/probe/olma-search-probe.exe" ]; then
  probe=(wine "$build/tests/probe/olma-search-probe.exe")
  hostsim="${OLMA_HOST_BUILD:-build}/ipc-host-sim"
  held=handles
  heap_judges=0
  export WINEPREFIX=${WINEPREFIX:-$PWD/$build/wine-prefix} WINEDEBUG=-all
  need_built search_faults "$hostsim"
else
  probe=("$build/tests/probe/olma-search-probe")
  hostsim="$build/ipc-host-sim"
  held=descriptors
  heap_judges=1
  need_built search_faults "${probe[0]}" "$hostsim"
fi
[ "$searches" -ge 40 ] || { echo "search_faults: at least 40 searches" >&2; exit 64; }

shift $(($# < 3 ? $# : 3))
modes="none silent late short code long close reset flip"
# A fault mode that later builds of the simulator add is measured too.
"$hostsim" --help | grep -q 'split' && modes="$modes split"
[ $# -eq 0 ] || modes="$*"

work=$(mktemp -d)
host_pid=
stop_host() {
  if [ -n "$host_pid" ]; then
    kill "$host_pid" 2>/dev/null || true
    wait "$host_pid" 2>/dev/null || true
    host_pid=
  fi
}
cleanup() {
  stop_host
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# Heap growth beyond the kept trace that still counts as steady: allocator slack.
slack_bytes=65536
grew=0
printf "%-7s %-12s %-16s %-20s %-18s %s\n" "fault" "$held" "resident KiB" "heap KiB (trace)" \
  "IPC_Type" "verdict"
for mode in $modes; do
  "$hostsim" --address 127.0.0.1 --port 0 --fault "$mode" --delay $((2 * timeout_ms)) \
    --exit-after 3600 >"$work/host.log" 2>&1 &
  host_pid=$!
  for _ in $(seq 100); do
    grep -q 'listening on ' "$work/host.log" && break
    sleep 0.05
  done
  port=$(sed -n 's/.*listening on .*:\([0-9]*\)$/\1/p' "$work/host.log" | head -n 1)
  [ -n "$port" ] || { cat "$work/host.log" >&2; exit 1; }

  "${probe[@]}" searches 127.0.0.1 "$port" "$searches" "$timeout_ms" | tr -d '\r' >"$work/$mode.out"
  stop_host
  [ "$(grep -c '^search=' "$work/$mode.out")" -eq "$searches" ] ||
    { echo "search_faults: $mode: the probe stopped early" >&2; exit 1; }

  row=$(awk -v n="$searches" -v slack="$slack_bytes" -v heap_judges="$heap_judges" '
    {
      for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
      s = v["search"]
      if (s <= 20) { f1 += v["fds"]; r1 += v["rss_kib"]; h1 += v["heap_bytes"]; t1 += v["trace_bytes"] }
      if (s > n - 20) { f2 += v["fds"]; r2 += v["rss_kib"]; h2 += v["heap_bytes"]; t2 += v["trace_bytes"] }
      type = v["ipc_type"]
    }
    END {
      f1 /= 20; f2 /= 20; r1 /= 20; r2 /= 20; h1 /= 20; h2 /= 20; t1 /= 20; t2 /= 20
      beyond = (h2 - h1) - (t2 - t1)
      verdict = (f2 > f1 || (heap_judges && beyond > slack)) ? "GROWS" : "steady"
      printf "%-12s %-16s %-20s %-18s %s\n",
        sprintf("%.0f -> %.0f", f1, f2), sprintf("%.0f -> %.0f", r1, r2),
        sprintf("%+.0f (%+.0f)", (h2 - h1) / 1024, (t2 - t1) / 1024), type, verdict
    }' "$work/$mode.out")
  printf "%-7s %s\n" "$mode" "$row"
  case $row in *GROWS) grew=1 ;; esac
done
echo "($searches searches per fault, answer time-out $timeout_ms ms; first 20 -> last 20)"
exit "$grew"
