#!/usr/bin/env bash
# The progress form and a message box as a person sees them under Wine: a setup program of
# about 100 MB is unpacked through the real windows on a private virtual display, frm5 is
# taken twice while the progress moves, then the "Could not start" box (the program is
# random bytes). The pictures come from the display's own framebuffer (Xvfb -fbdir):
# "xwd -root" leaves a window that lies wholly inside another window of the same program
# black, so it cannot judge these windows. They stay in build-win/gui-artifacts/.
# Run by scripts/test-windows.sh with its WINEPREFIX; needs the Windows launcher, the Linux
# olma-pack and ipc-host-sim, Xvfb, xdotool, x11-utils and netpbm.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
setup_exe=$root/build-win/olma-setup.exe
artifacts=$root/build-win/gui-artifacts
mkdir -p "$artifacts"
rm -f "$artifacts"/progress-*.png "$artifacts"/box.png

work=$(mktemp -d "${TMPDIR:-/tmp}/olma-shots.XXXXXX")
xvfb_pid=
host_pid=
setup_pid=
finish() {
  [ -n "$setup_pid" ] && kill "$setup_pid" 2>/dev/null
  wineserver -k 2>/dev/null || true
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

failed=0
report() {  # condition, what
  if [ "$1" -eq 0 ]; then echo "ok: $2"; else echo "FAILED: $2"; failed=1; fi
}
# Waits for a command to succeed, looking again every tenth of a second, at most $1 seconds.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# The virtual display, with its framebuffer in a file.
mkdir -p "$work/fb"
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -fbdir "$work/fb" 2>"$work/xvfb.log" &
xvfb_pid=$!
exec 3>&-
wait_for 30 test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"
# A Wine session begun without this display would make no windows.
wineserver -k 2>/dev/null || true
wineserver -w

# A medium whose setup program is 100 MB of random bytes; the system check is skipped.
mkdir -p "$work/medium"
head -c 100000000 /dev/urandom >"$work/program"
"$root/build/olma-pack" create --product "OLMA 5" --version "5.0.4435" "$work/program" \
  "$work/medium/Data.dat" >/dev/null
rm "$work/program"
printf '[Setup]\r\nCheck_OS_Version=0\r\n' >"$work/medium/install.ini"

# The host answers on loopback as a W5100, so no box asks about it and nothing broadcasts.
"$root/build/ipc-host-sim" --port 0 --status 0x400 >"$work/host.log" 2>&1 &
host_pid=$!
wait_for 30 grep -q "listening on" "$work/host.log"
host_port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/host.log")
key='HKLM\SOFTWARE\Morvelia\OLMA\System'
wine reg add "$key" /v IP /t REG_SZ /d 127.0.0.1 /reg:32 /f >/dev/null 2>&1
wine reg add "$key" /v Port /t REG_DWORD /d "$host_port" /reg:32 /f >/dev/null 2>&1
wine reg query "$key" /v IP /reg:32 2>/dev/null | tr -d '\r' | grep -qE "REG_SZ +127\.0\.0\.1\$"

log=$(winepath -w "$work/trace.log" 2>/dev/null)
(cd "$work/medium" && exec wine "$setup_exe" --ui gui --unattended --lang EN --log "$log" \
  >"$work/setup.out" 2>&1) &
setup_pid=$!

# The screen's pixels inside a window: a PPM with 8 bits a sample.
grab() {  # window, file
  local geometry
  geometry=$(xwininfo -id "$1" 2>/dev/null | awk '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { if (w) print x, y, w, h }')
  [ -n "$geometry" ] || return 1
  # shellcheck disable=SC2086
  xwdtopnm "$work/fb/Xvfb_screen0" 2>/dev/null | pnmcut $geometry | pnmdepth 255 >"$2"
}
# Prints the share of black pixels and the number of the progress bar's (blue) pixels.
measure() {
  python3 - "$1" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
fields = data.split(maxsplit=4)
width, height = int(fields[1]), int(fields[2])
pixels = fields[4][: width * height * 3]
black = bar = 0
for i in range(0, len(pixels), 3):
    r, g, b = pixels[i], pixels[i + 1], pixels[i + 2]
    if r + g + b == 0:
        black += 1
    if b > r + 80 and b > 150:
        bar += 1
print(f"{black / max(1, width * height):.3f} {bar}")
PY
}
setup_window() {  # prints the id of the window titled "Setup" other than $1
  xdotool search --name '^Setup$' 2>/dev/null | grep -vx "${1:-none}" | head -1 | grep .
}

# frm5 appears once the unpacking begins.
if ! wait_for 180 setup_window >/dev/null; then
  report 1 "the progress form appears"
  exit 1
fi
frm5=$(setup_window)
wait_for 30 grep -q "Copy and start" "$work/trace.log"
grab "$frm5" "$work/progress-1.ppm"
read -r black_1 bar_1 < <(measure "$work/progress-1.ppm")
pnmtopng "$work/progress-1.ppm" >"$artifacts/progress-1.png"

# The second picture once the bar has moved on.
bar_2=$bar_1
black_2=1
moved() {
  grab "$frm5" "$work/progress-2.ppm" || return 1
  read -r black_2 bar_2 < <(measure "$work/progress-2.ppm")
  [ "$bar_2" -gt $((bar_1 + 20)) ]
}
wait_for 180 moved || true
[ -s "$work/progress-2.ppm" ] && pnmtopng "$work/progress-2.ppm" >"$artifacts/progress-2.png"
echo "progress form: black share $black_1 then $black_2, bar pixels $bar_1 then $bar_2"
awk -v b="$black_1" 'BEGIN { exit !(b < 0.5) }'
report $? "the progress form's first picture is not black"
awk -v b="$black_2" 'BEGIN { exit !(b < 0.5) }'
report $? "the progress form's second picture is not black"
[ "$bar_2" -gt "$bar_1" ]
report $? "the progress bar moved between the two pictures"

# Then the box about the setup program that could not start: painted, answered by a key.
if wait_for 180 setup_window "$frm5" >/dev/null; then
  box=$(setup_window "$frm5")
  wait_for 30 grab "$box" "$work/box.ppm"
  pnmtopng "$work/box.ppm" >"$artifacts/box.png"
  read -r black_box _ < <(measure "$work/box.ppm")
  echo "message box: black share $black_box"
  awk -v b="$black_box" 'BEGIN { exit !(b < 0.5) }'
  report $? "the message box is painted"
  xdotool key --window "$box" Return
else
  report 1 "the message box appears"
fi
set +e
wait "$setup_pid"
status=$?
set -e
setup_pid=
[ "$status" -eq 6 ]
report $? "the windowed run with a program that cannot start ends with status 6 (got $status)"
echo "pictures: $artifacts"
exit "$failed"
