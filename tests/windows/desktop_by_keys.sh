#!/usr/bin/env bash
# Runs inside a virtual display (xvfb-run) for scripts/test-windows.sh: the launcher as a
# person meets it on Wine's own desktop, which draws the windows' frames as Windows does.
# Keeps pictures of the verdict box and the main form, starts a second copy while the first
# shows its main form, and works the main form with the keyboard only (real key presses
# through the X server). Writes one result line per check to $results.
#   desktop_by_keys.sh SETUP_EXE MEDIUM EMPTY_FOLDER ARTIFACT_DIR RESULTS
set -u
setup=$1 medium=$2 empty=$3 artifacts=$4 results=$5
desktop=olma,1024x768

note() { echo "$*" >>"$results"; }

# The window's picture with its frame, once two pictures in a row are the same (drawn).
picture() {  # X window, file
  local geometry x y width height previous=
  geometry=$(xwininfo -id "$1")
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$geometry")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$geometry")
  width=$(sed -n 's/.*Width: *//p' <<<"$geometry")
  height=$(sed -n 's/.*Height: *//p' <<<"$geometry")
  for _ in $(seq 50); do
    xwd -root -silent | xwdtopnm 2>/dev/null |
      pamcut -left "$x" -top "$y" -width "$width" -height "$height" >"$2.pnm"
    if [ -n "$previous" ] && cmp -s "$2.pnm" "$previous"; then break; fi
    cp "$2.pnm" "$2.previous.pnm"
    previous=$2.previous.pnm
  done
  pnmtopng <"$2.pnm" >"$2"
  rm -f "$2.pnm" "$2.previous.pnm"
}

window() {  # title pattern: waits until a window with it is shown
  timeout 60 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1
}

keys() {  # X window, keys
  local target=$1
  shift
  xdotool windowfocus --sync "$target" 2>/dev/null || xdotool windowfocus "$target"
  xdotool key --delay 150 "$@"
}

# A medium without Data.dat: the package verdict, answered with Enter.
(cd "$empty" && wine explorer "/desktop=$desktop" "$setup" --ui gui >/dev/null 2>&1) &
starter=$!
box=$(window '^Error$')
if [ -n "$box" ]; then
  picture "$box" "$artifacts/verdict-box-96dpi.png"
  keys "$box" Return
fi
timeout 60 tail --pid=$starter -f /dev/null
note "verdict-box ${box:+shown}"
wineserver -w

# The medium: the main form waits for the person.
(cd "$medium" && wine explorer "/desktop=$desktop" "$setup" --ui gui --lang EN \
  >/dev/null 2>&1) &
starter=$!
main=$(window '^Install OLMA')
note "main-form ${main:+shown}"
[ -n "$main" ] && picture "$main" "$artifacts/main-form-96dpi.png"

# A second start ends at once and says why.
(cd "$medium" && timeout 60 wine "$setup" --ui none >/dev/null 2>"$results.second")
note "second-copy status $? $(tr -d '\r' <"$results.second")"

if [ -n "$main" ]; then
  # The arrow keys choose German; Tab twice and Space tick Trace, which shows the trace
  # window; Shift+Tab twice leaves the focus on the language box, and Enter, pressed there,
  # presses the start button.
  # A person first clicks the form (on its revision line, which does nothing) to make it the
  # active window: the desktop may have left another window active.
  xdotool mousemove --window "$main" 300 40 click 1
  keys "$main" Up Tab Tab space
  trace=$(window '^Trace$')
  note "trace-window ${trace:+shown}"
  keys "$main" shift+Tab shift+Tab Return
fi
timeout 120 tail --pid=$starter -f /dev/null
note "ended"
