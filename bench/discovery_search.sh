#!/usr/bin/env bash
# Time from the start of FindHost to its result, in a pair of network namespaces of the
# script's own joined by a veth pair (the broadcasts never leave them): with ipc-host-sim
# answering, and with nobody answering. The settle time (100 ms) bounds the first from below;
# the settle time and the receive window (600 ms) the second.
#   bench/discovery_search.sh [BUILD_DIR] [RUNS]    (defaults: build, 20); needs root
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
build=${1:-build}
runs=${2:-20}
probe="$build/tests/probe/olma-search-probe"
hostsim="$build/ipc-host-sim"
need_built discovery_search "$probe" "$hostsim"

prefix="olmab-$$-"
launcher_ns="${prefix}l"
host_ns="${prefix}h"
work=$(mktemp -d)
host_pid=
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null && wait "$host_pid" 2>/dev/null
  ip netns delete "$launcher_ns" 2>/dev/null || true
  ip netns delete "$host_ns" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

ip netns add "$launcher_ns"
ip netns add "$host_ns"
ip -n "$launcher_ns" link set lo up
ip -n "$host_ns" link set lo up
ip -n "$launcher_ns" link add va type veth peer name vb netns "$host_ns"
ip -n "$launcher_ns" addr add 10.202.1.1/24 dev va
ip -n "$host_ns" addr add 10.202.1.2/24 dev vb
ip -n "$launcher_ns" link set va up
ip -n "$host_ns" link set vb up

# min, median and max of the elapsed_us lines, in milliseconds
summary() {
  grep '^elapsed_us=' | cut -d= -f2 | sort -n |
    awk '{ v[NR] = $1 } END {
      printf "min %.1f ms, median %.1f ms, max %.1f ms over %d runs\n",
        v[1] / 1000, v[int((NR + 1) / 2)] / 1000, v[NR] / 1000, NR }'
}

ip netns exec "$host_ns" "$hostsim" --udp --address 10.202.1.2 --port 2345 \
  --exit-after 600 >"$work/host.log" 2>&1 &
host_pid=$!
for _ in $(seq 50); do
  grep -q "udp: listening" "$work/host.log" && break
  sleep 0.1
done
grep -q "udp: listening" "$work/host.log" || { cat "$work/host.log" >&2; exit 1; }

echo "FindHost with an answering host:"
ip netns exec "$launcher_ns" "$probe" find IPC1 "$runs" >"$work/found.out"
grep -q '^valid=2$' "$work/found.out" || { echo "the host was not found" >&2; exit 1; }
summary <"$work/found.out"

kill "$host_pid"
wait "$host_pid" 2>/dev/null || true
host_pid=

quiet_runs=$(( (runs + 3) / 4 ))
echo "FindHost without a host:"
ip netns exec "$launcher_ns" "$probe" find IPC1 "$quiet_runs" >"$work/none.out"
grep -q '^valid=-1$' "$work/none.out" || { echo "an answer came from nowhere" >&2; exit 1; }
summary <"$work/none.out"
