#!/usr/bin/env bash
# The unattended hand-off of a 200 MB setup program beside verifying the same Data.dat,
# measured in one run, turn about, best of three: the Windows launcher under Wine
# (--ui none) against olma-pack.exe verify, then the Linux launcher against olma-pack verify.
# The hand-off counts from the start button to the end of the launcher; the whole run is
# given beside it. The setup program is a small program with 200 MB of
# random bytes appended, so it starts and ends at once and the hand-off includes the two
# seconds before the main form is hidden. Goal: hand-off <= 1.5 x verify + 2 s.
# The registry names 127.0.0.1 and a closed port: nothing is broadcast.
#   bench/handoff_vs_verify.sh [BUILD_DIR] [WINDOWS_BUILD_DIR]   (defaults: build, build-win)
# WINEPREFIX defaults to WINDOWS_BUILD_DIR/bench-prefix (made on the first run).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
build=${1:-build}
win=${2:-build-win}
need_built handoff_vs_verify "$build/olma-setup" "$build/olma-pack" "$win/olma-setup.exe" \
  "$win/olma-pack.exe"
command -v wine >/dev/null || { echo "handoff_vs_verify: wine is missing" >&2; exit 1; }

export WINEPREFIX=${WINEPREFIX:-$(realpath "$win")/bench-prefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d;winedbg.exe=d"
unset DISPLAY WAYLAND_DISPLAY

work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/win" "$work/linux" "$work/machine"

# A port on loopback that nobody listens on: the host search ends at once, refused.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# The setup programs: one that runs on each system, padded to 200 MB.
padded() {  # program, target
  cp "$1" "$2"
  head -c 200000000 /dev/urandom >>"$2"
}
padded "$win/olma-pack.exe" "$work/install.exe"
"$build/olma-pack" create --product Bench --version 1 "$work/install.exe" "$work/win/Data.dat" \
  >/dev/null
padded "$(type -P true)" "$work/install"
"$build/olma-pack" create --product Bench --version 1 "$work/install" "$work/linux/Data.dat" \
  >/dev/null
rm "$work/install.exe" "$work/install"
write_bench_install_ini "$work/win"
write_bench_install_ini "$work/linux"

# Wine: the prefix's registry names the loopback host before the launcher ever runs, and the
# Wine server stays up between the runs, so start-up is the same for both programs.
wineserver -p 600 2>/dev/null || true
wineboot --init >/dev/null 2>&1
key='HKLM\SOFTWARE\Morvelia\OLMA\System'
wine reg add "$key" /v IP /t REG_SZ /d 127.0.0.1 /reg:32 /f >/dev/null 2>&1
wine reg add "$key" /v Port /t REG_DWORD /d "$port" /reg:32 /f >/dev/null 2>&1
wine reg query "$key" /v IP /reg:32 2>/dev/null | tr -d '\r' | grep -qE "REG_SZ +127\.0\.0\.1\$" ||
  { echo "handoff_vs_verify: the Wine registry does not name 127.0.0.1" >&2; exit 1; }

printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvelia\\OLMA\\System]\r\n"IP"="127.0.0.1"\r\n"Port"=dword:%08x\r\n' \
  "$port" >"$work/machine/HKLM.reg"

win_setup=$(realpath "$win/olma-setup.exe")
win_pack=$(realpath "$win/olma-pack.exe")
linux_setup=$(realpath "$build/olma-setup")
linux_pack=$(realpath "$build/olma-pack")

# Runs in the medium folder and prints two times: the whole run, and the hand-off from the
# start button (its first trace line, "Package list:") to the end. It must end with status 0.
handoff_ns() {  # folder, command...
  local folder=$1 start end
  shift
  rm -f "$work/pressed"
  start=$(date +%s%N)
  (cd "$folder" && "$@" 2>&1 >/dev/null | while IFS= read -r line; do
    [[ $line == *"Package list:"* ]] && date +%s%N >"$work/pressed"
    echo "$line"
  done >"$work/err"
  exit "${PIPESTATUS[0]}") ||
    { echo "handoff_vs_verify: the hand-off failed:" >&2; tail -5 "$work/err" >&2; exit 1; }
  end=$(date +%s%N)
  echo $((end - start)) $((end - $(cat "$work/pressed")))
}

compare() {  # name, folder, verify command (string), launcher command (string)
  local name=$1 folder=$2 verify_best= run_best= handoff_best= t run handoff
  for _ in 1 2 3; do
    # shellcheck disable=SC2086
    t=$(cd "$folder" && elapsed_ns $3 Data.dat)
    keep_fastest verify_best "$t"
    # shellcheck disable=SC2086
    read -r run handoff < <(handoff_ns "$folder" $4 --ui none --unattended --lang EN)
    keep_fastest run_best "$run"
    keep_fastest handoff_best "$handoff"
  done
  awk -v name="$name" -v v="$verify_best" -v r="$run_best" -v h="$handoff_best" 'BEGIN {
    goal = 1.5 * v / 1e9 + 2
    printf "%s: verify %.2f s; hand-off %.2f s (whole run %.2f s); goal %.2f s (1.5 x verify + 2 s): %s\n",
      name, v / 1e9, h / 1e9, r / 1e9, goal, h / 1e9 <= goal ? "met" : "missed"
  }'
}

echo "200 MB setup program (payload $(stat -c %s "$work/win/Data.dat") bytes), best of three:"
compare "Windows under Wine" "$work/win" "wine $win_pack verify" "wine $win_setup"
compare "Linux" "$work/linux" "$linux_pack verify" "$linux_setup --machine $work/machine"
