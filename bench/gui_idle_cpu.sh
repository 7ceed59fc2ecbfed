#!/usr/bin/env bash
# The desktop launcher's processor time while it waits, on a private Xvfb: SECONDS with the
# main form shown and waiting for the person, then SECONDS while it waits for the product's
# setup program (an unattended run whose setup program reads its parent's processor time).
# Target: each under 1% of one core.
#   bench/gui_idle_cpu.sh [BUILD_DIR] [SECONDS]    (defaults: build, 10)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
build=${1:-build}
seconds=${2:-10}
need_built gui_idle_cpu "$build/olma-setup" "$build/olma-pack" "$build/ipc-host-sim"
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "gui_idle_cpu: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
host_pid=
launcher_pid=
cleanup() {
  [ -z "$launcher_pid" ] || kill "$launcher_pid" 2>/dev/null || true
  [ -z "$host_pid" ] || kill "$host_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The server picks a free display and writes its number when it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "gui_idle_cpu: Xvfb did not come up" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

# A W5100 IPC host on loopback, so that no verdict box waits for the person.
"$build/ipc-host-sim" --port 0 --status 0x400 --exit-after $((seconds * 3 + 60)) >"$work/host.log" 2>&1 &
host_pid=$!
for _ in $(seq 100); do grep -q 'listening on ' "$work/host.log" && break; sleep 0.05; done
port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/host.log" | head -n1)
[ -n "$port" ] || { echo "gui_idle_cpu: ipc-host-sim did not come up" >&2; exit 1; }

mkdir -p "$work/medium" "$work/machine" "$work/bin"
write_cpu_probe_setup "$work/setup"
"$build/olma-pack" create --product Bench --version 1 "$work/setup" "$work/medium/Data.dat" >/dev/null
write_bench_install_ini "$work/medium"
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvelia\\OLMA\\System]\r\n"IP"="127.0.0.1"\r\n"Port"="%s"\r\n' \
  "$port" >"$work/machine/HKLM.reg"
# No read-me viewer opens.
printf '#!/bin/sh\ntrue\n' >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
launcher=$(realpath "$build/olma-setup")

cpu_ns() { read -r ns _ <"/proc/$1/schedstat"; echo "$ns"; }

# The main form waits for the person.
(cd "$work/medium" && exec "$launcher" --ui gui --machine "$work/machine" >/dev/null 2>&1) &
launcher_pid=$!
timeout 20 xdotool search --sync --name '^Install Bench Version 1$' >/dev/null ||
  { echo "gui_idle_cpu: the main form did not appear" >&2; exit 1; }
sleep 1
start=$(cpu_ns "$launcher_pid")
sleep "$seconds"
end=$(cpu_ns "$launcher_pid")
waiting_ns=$((end - start))
kill "$launcher_pid"
wait "$launcher_pid" 2>/dev/null || true
launcher_pid=

# The launcher waits for the setup program.
(cd "$work/medium" &&
  TMPDIR="$work" PATH="$work/bin:$PATH" BENCH_SECONDS=$seconds BENCH_OUT="$work/cpu_ns" \
    "$launcher" --ui gui --unattended --lang EN --machine "$work/machine" >/dev/null 2>&1) || true
[ -s "$work/cpu_ns" ] || { echo "gui_idle_cpu: the setup program did not run" >&2; exit 1; }

awk -v form_ns="$waiting_ns" -v program_ns="$(cat "$work/cpu_ns")" -v s="$seconds" 'BEGIN {
  form = form_ns / (s * 1e9) * 100
  program = program_ns / (s * 1e9) * 100
  printf "desktop launcher, main form waiting %d s for the person: %.1f ms = %.3f%% of one core\n", s, form_ns / 1e6, form
  printf "desktop launcher, waiting %d s for the setup program:     %.1f ms = %.3f%% of one core\n", s, program_ns / 1e6, program
  printf "target: each under 1%%\n"
  exit form < 1 && program < 1 ? 0 : 1
}'
