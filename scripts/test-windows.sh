#!/usr/bin/env bash
# Builds the Windows programs and their unit tests with mingw-w64 and runs them under Wine:
# the unit tests (olma_tests.exe, on a virtual display), the programs' own checks (static,
# resources), --version and --help, a wrong command line, a run on a medium
# without and with a Data.dat packed on Linux, and unattended hand-offs, without a display and
# then through real windows on a virtual display, whose setup program records how it was
# called and whose registry values are read back with Wine's reg. Needs
# "scripts/install-deps.sh windows"; builds the Linux olma-pack it packs with and the Linux
# ipc-host-sim that the windowed run asks.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${OLMA_JOBS:-2}

cmake -S . -B build >/dev/null
cmake --build build -j "$jobs" --target olma-pack ipc-host-sim
cmake -S . -B build-win --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DOLMA_TESTS=ON >/dev/null
cmake --build build-win -j "$jobs"

export WINEPREFIX=$root/build-win/wine-prefix
export WINEDEBUG=-all
# No desktop integration, no downloads of add-ons, no debugger: nobody is at the screen.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d;winedbg.exe=d"
unset DISPLAY WAYLAND_DISPLAY

passed=0
failed=0
check() {
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok: $what"
  else
    failed=$((failed + 1))
    echo "FAILED: $what"
  fi
}

setup_exe=$root/build-win/olma-setup.exe
work=$(mktemp -d "${TMPDIR:-/tmp}/olma-wine.XXXXXX")
host_pid=
trap '[ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null; wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT

started=$(date +%s)
wineboot --init >/dev/null 2>&1
echo "wine prefix ready in $(($(date +%s) - started)) s"

# The unit tests: the launcher's logic on the Windows backends and the backends themselves,
# on a virtual display for the forms' windows (they must not skip there). A Wine server
# started without a display gives windows no desktop: the one of wineboot goes first.
wineserver -w
unit_tests() {
  if (cd "$root/build-win" && OLMA_REQUIRE_GUI=1 timeout 600 \
    xvfb-run -a -s "-screen 0 1024x768x24" wine olma_tests.exe >"$work/unit-tests.log" 2>&1); then
    return 0
  fi
  tr -d '\r' <"$work/unit-tests.log"
  return 1
}
started=$(date +%s)
check "the unit tests pass under Wine (olma_tests.exe)" unit_tests
echo "unit tests ran in $(($(date +%s) - started)) s:" \
  "$(tr -d '\r' <"$work/unit-tests.log" | grep -E '^\[  PASSED  \]' || true)"
# The checks below begin without a desktop again.
wineserver -k 2>/dev/null || true
wineserver -w

# One static executable: nothing beside it but the system's own libraries.
system_dlls_only() {
  ! x86_64-w64-mingw32-objdump -p "$setup_exe" | grep -i "DLL Name" |
    grep -iE "libstdc|libgcc|libwinpthread|libssp"
}
check "olma-setup.exe links the toolchain's libraries statically" system_dlls_only

# The version resource and the manifest are inside the program.
has_utf16() {
  python3 - "$1" "$2" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
sys.exit(0 if sys.argv[2].encode("utf-16-le") in data else 1)
PY
}
check "version resource names revision 4435" has_utf16 "$setup_exe" "5.0.4435"
check "manifest asks for administrator rights" grep -q 'requireAdministrator' "$setup_exe"
check "manifest asks for common controls 6" grep -q 'Microsoft.Windows.Common-Controls' "$setup_exe"
check "manifest declares per-monitor DPI awareness" grep -q 'PerMonitorV2' "$setup_exe"

run_setup() {  # folder, then the options; sets status, out and err
  local folder=$1
  shift
  set +e
  (cd "$folder" && timeout 120 wine "$setup_exe" "$@" >"$work/out" 2>"$work/err")
  status=$?
  set -e
  out=$(tr -d '\r' <"$work/out")
  err=$(tr -d '\r' <"$work/err")
}

run_setup "$work" --version
check "--version exits 0 and names revision 4435" \
  test "$status" -eq 0 -a -n "$(grep -F 'revision 4435' <<<"$out")"
run_setup "$work" --help
check "--help shows the options" test "$status" -eq 0 -a -n "$(grep -F -- '--unattended' <<<"$out")"
run_setup "$work" --ui sideways
check "a wrong command line exits 64 with its reason" \
  test "$status" -eq 64 -a -n "$(grep -F -- '--ui must be' <<<"$err")"

# The launcher searches for its IPC host by broadcast unless the registry names a fixed
# address: it is told the loopback address of the Windows ipc-host-sim, so that nothing
# leaves this machine. The host answers as a W5100 (type number 2 in the status word).
key='HKLM\SOFTWARE\Morvelia\OLMA\System'
wine reg delete "$key" /f /reg:32 >/dev/null 2>&1 || true
wine "$root/build-win/ipc-host-sim.exe" --address 127.0.0.1 --port 0 --status 0x400 \
  >"$work/host.log" 2>&1 &
host_pid=$!
for _ in $(seq 100); do
  grep -q "listening on" "$work/host.log" 2>/dev/null && break
  sleep 0.1
done
host_port=$(tr -d '\r' <"$work/host.log" | sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p')
check "ipc-host-sim.exe listens on loopback" test -n "$host_port"
wine reg add "$key" /v IP /t REG_SZ /d 127.0.0.1 /reg:32 /f >/dev/null 2>&1
wine reg add "$key" /v Port /t REG_DWORD /d "${host_port:-1}" /reg:32 /f >/dev/null 2>&1
loopback_only() {
  wine reg query "$key" /v IP /reg:32 2>/dev/null | tr -d '\r' | grep -qE "REG_SZ +127\.0\.0\.1\$"
}
if ! loopback_only || [ -z "$host_port" ]; then
  echo "FAILED: the host's loopback address is not in the registry; the launcher is not run"
  exit 1
fi

# A medium without Data.dat: the package verdict ends the run.
mkdir -p "$work/empty"
run_setup "$work/empty" --ui none --machine ignored
check "without Data.dat the run ends with status 2" test "$status" -eq 2
# Without a display Wine can make no window: --ui gui says so, the default runs headless.
run_setup "$work/empty" --ui gui
check "--ui gui without a desktop exits 64 with its reason" \
  test "$status" -eq 64 -a -n "$(grep -F -- 'no window can be made' <<<"$err")"
run_setup "$work/empty"
check "the default without a desktop runs headless (status 2, no Data.dat)" \
  test "$status" -eq 2 -a -n "$(grep -F -- 'install.dat' <<<"$err")"

# A medium whose Data.dat holds the recording program.
mkdir -p "$work/medium"
"$root/build/olma-pack" create --product "OLMA 5" --version "5.0.4435" \
  "$root/build-win/record-call.exe" "$work/medium/Data.dat" >/dev/null
run_setup "$work/medium" --ui none
check "a valid Data.dat with nobody at the screen ends closed without start (5)" \
  test "$status" -eq 5
check "the trace shows the package's length check" grep -qF "check (must be 0): 0" <<<"$err"
check "the host's status is asked over Windows Sockets" grep -qF "status request" "$work/host.log"
check "the launcher reads the host's status word" grep -qF "IPCType=W5100" <<<"$err"
check "WMI names the operating system" grep -qE "Caption: Microsoft Windows" <<<"$err"

# Uninstall entries of older revisions in both registry views, and one of this revision.
uninstall='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall'
mkdir -p "$work/old32" "$work/old64" "$work/current"
for folder in old32 old64 current; do
  touch "$work/$folder/unins000.exe" "$work/$folder/unins000.ini"
done
add_entry() {  # view, name, folder
  wine reg add "$uninstall\\$2" /v UninstallString /t REG_SZ \
    /d "$(winepath -w "$work/$3/unins000.exe")" "/reg:$1" /f >/dev/null 2>&1
}
add_entry 32 "OLMA 5.1 Rev 4001" old32
add_entry 64 "OLMA 5.2 Rev 4102" old64
add_entry 32 "OLMA 5.3 Rev 4435" current
has_entry() {  # view, name
  wine reg query "$uninstall\\$2" "/reg:$1" >/dev/null 2>&1
}
lacks_entry() { ! has_entry "$@"; }

export OLMA_CALL_RECORD
OLMA_CALL_RECORD=$(winepath -w "$work/call.txt" 2>/dev/null)
run_setup "$work/medium" --ui none --unattended --lang GE
check "an older revision's entry goes from the 32-bit view" lacks_entry 32 "OLMA 5.1 Rev 4001"
check "an older revision's entry goes from the 64-bit view" lacks_entry 64 "OLMA 5.2 Rev 4102"
check "this revision's entry stays" has_entry 32 "OLMA 5.3 Rev 4435"
check "the older uninstallers' files go" \
  test ! -e "$work/old32/unins000.exe" -a ! -e "$work/old64/unins000.ini"
check "this revision's uninstaller stays" test -e "$work/current/unins000.exe"
check "an unattended hand-off ends with status 0" test "$status" -eq 0
check "the setup program was called with /l=German" grep -qF "install.exe /l=German" "$work/call.txt"

reg_value() {  # name, expected type and data as reg shows them
  wine reg query "$key" /v "$1" /reg:32 2>/dev/null | tr -d '\r' |
    grep -qE "^ +$1 +$2 +$3\$"
}
check "registry: Sprache is GE" reg_value Sprache REG_SZ GE
while read -r name value; do
  check "registry: $name is $value" reg_value "$name" REG_DWORD "$(printf '0x%x' "$value")"
done <<'VALUES'
Timeout_DSP_Audiom 560
Timeout_DSP_SPR 1600
Timeout_DSP_Std 640000
Timeout_IP_Audiom 350
Timeout_IP_SPR 1000
Timeout_IP_Std 400000
WS_Send_Wait_Aud 0
WS_Send_Wait_Std 0
Poll_Aud 0
WS_Timeout_Status_Request 500
WS_Send_Old_Version 0
VALUES

# Killed at any moment: the unattended hand-off is killed (SIGKILL, as a task manager or a
# power cut ends it) at seeded moments spread over its run and then run again to its end. The
# next start removes the work folders that killed runs left in %TEMP%, and only those: another
# folder of a similar name stays. A setup program in a killed run's folder is whole or absent.
temp_folder=$(winepath -u "$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')" 2>/dev/null)
mkdir -p "$temp_folder/olma-setup.notes"
echo "not a work folder" >"$temp_folder/olma-setup.notes/install.exe"
work_folders() { find "$temp_folder" -maxdepth 1 -name 'olma-setup.*-*' -type d | sort; }
started=$(date +%s%N)
run_setup "$work/medium" --ui none --unattended --lang GE
handoff_ms=$((($(date +%s%N) - started) / 1000000))
check "a hand-off to measure the kill moments by ends with status 0" test "$status" -eq 0
RANDOM=19
kills=0
left_behind=0
whole_or_absent=1
cleared=1
for _ in $(seq 6); do
  delay_ms=$((300 + RANDOM * RANDOM % handoff_ms))
  (cd "$work/medium" && exec wine "$setup_exe" --ui none --unattended --lang GE >/dev/null 2>&1) &
  pid=$!
  sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
  kill -KILL "$pid" 2>/dev/null && kills=$((kills + 1))
  wait "$pid" 2>/dev/null || true
  for folder in $(work_folders); do
    left_behind=$((left_behind + 1))
    if [ -e "$folder/install.exe" ] && ! cmp -s "$folder/install.exe" "$root/build-win/record-call.exe"; then
      whole_or_absent=0
    fi
  done
  run_setup "$work/medium" --ui none --unattended --lang GE
  [ "$status" -eq 0 ] && [ -z "$(work_folders)" ] || cleared=0
done
echo "killed $kills hand-offs of about $handoff_ms ms; they left $left_behind work folders"
check "a setup program in a killed run's work folder is whole or absent" test "$whole_or_absent" -eq 1
check "the next start removes the killed runs' work folders and runs to its end" \
  test "$cleared" -eq 1 -a "$left_behind" -gt 0
check "a folder of a similar name in %TEMP% stays" \
  grep -qxF "not a work folder" "$temp_folder/olma-setup.notes/install.exe"
rm -rf "$temp_folder/olma-setup.notes"

# The same hand-off through the real windows: forms, timers, the progress form and the
# socket notifications of real window handles, on a virtual display. The product and its
# mixer run there: the product's window is found by its class and title, the mixer's
# (another class, a longer title) by the walk through the windows; both are asked to close.
# A Wine session begun without a display makes no windows, not even for programs started
# later on one: the display-less session ends first, and the windowed one asks the Linux
# simulator on loopback, which outlives it.
rm -f "$work/call.txt"
wine reg delete "$key" /v Sprache /reg:32 /f >/dev/null 2>&1 || true
mkdir -p "$work/product"
touch "$work/product/OLMA5.exe" "$work/product/OLMA_Mixer.exe"
wine reg add "$key" /v Prog_Path /t REG_SZ /d "$(winepath -w "$work/product")" /reg:32 /f \
  >/dev/null 2>&1
kill "$host_pid" 2>/dev/null || true
"$root/build/ipc-host-sim" --port 0 --status 0x400 >"$work/linux-host.log" 2>&1 &
host_pid=$!
for _ in $(seq 100); do
  grep -q "listening on" "$work/linux-host.log" 2>/dev/null && break
  sleep 0.05
done
host_port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/linux-host.log")
check "ipc-host-sim listens on loopback for the windowed run" test -n "$host_port"
wine reg add "$key" /v Port /t REG_DWORD /d "${host_port:-1}" /reg:32 /f >/dev/null 2>&1
windows_record=$(winepath -w "$work/windows.txt" 2>/dev/null)
gui_log=$(winepath -w "$work/gui.log" 2>/dev/null)
wineserver -k 2>/dev/null || true
wineserver -w
set +e
(cd "$work/medium" &&
  timeout 180 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    wine "$1" RTClass "O.L.M.A. 5" "$2" &
    wine "$1" MixerWindow "Viva Deziz Eraziv Orazu - Mixer" "$2" &
    for _ in $(seq 300); do [ "$(grep -c "^shown" "$3" 2>/dev/null)" = 2 ] && break; sleep 0.1; done
    wine "$4" --ui gui --unattended --lang EN --log "$5" >/dev/null 2>&1
    status=$?
    wait
    # The session ends before its display does.
    wineserver -k
    wineserver -w
    exit $status' windowed "$root/build-win/product-window.exe" "$windows_record" \
  "$work/windows.txt" "$setup_exe" "$gui_log")
status=$?
set -e
windows_seen=$(tr -d '\r' <"$work/windows.txt" 2>/dev/null || true)
check "the product's window is asked to close (class and title)" \
  grep -qxF "closed O.L.M.A. 5" <<<"$windows_seen"
check "the mixer's window is asked to close (title walk)" \
  grep -qxF "closed Viva Deziz Eraziv Orazu - Mixer" <<<"$windows_seen"
check "the windowed hand-off ends with status 0" test "$status" -eq 0
check "the windowed run asks the host's status through its form's window" \
  grep -qF "status request" "$work/linux-host.log"
check "the windowed hand-off called the setup program with /l=English" \
  grep -qF "install.exe /l=English" "$work/call.txt"
check "registry: Sprache is EN after the windowed hand-off" reg_value Sprache REG_SZ EN

size=$(stat -c %s "$setup_exe")
echo "olma-setup.exe: $size bytes"
echo "windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
