#!/usr/bin/env bash
# Builds the Windows programs with mingw-w64 and runs them under Wine, without a display:
# the programs' own checks (static, resources), --version and --help, a wrong command line,
# a run on a medium without and with a Data.dat packed on Linux, and an unattended hand-off
# whose setup program records how it was called and whose registry values are read back
# with Wine's reg. Needs "scripts/install-deps.sh windows" and the Linux olma-pack.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${OLMA_JOBS:-2}

cmake -S . -B build >/dev/null
cmake --build build -j "$jobs" --target olma-pack
cmake -S . -B build-win --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake >/dev/null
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
trap 'rm -rf "$work"; wineserver -k 2>/dev/null || true' EXIT

started=$(date +%s)
wineboot --init >/dev/null 2>&1
echo "wine prefix ready in $(($(date +%s) - started)) s"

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

# A medium without Data.dat: the package verdict ends the run.
mkdir -p "$work/empty"
run_setup "$work/empty" --ui none --machine ignored
check "without Data.dat the run ends with status 2" test "$status" -eq 2

# A medium whose Data.dat holds the recording program.
mkdir -p "$work/medium"
"$root/build/olma-pack" create --product "OLMA 5" --version "5.0.4435" \
  "$root/build-win/record-call.exe" "$work/medium/Data.dat" >/dev/null
run_setup "$work/medium" --ui none
check "a valid Data.dat with nobody at the screen ends closed without start (5)" \
  test "$status" -eq 5
check "the trace shows the package's length check" grep -qF "check (must be 0): 0" <<<"$err"

key='HKLM\SOFTWARE\Morvelia\OLMA\System'
wine reg delete "$key" /f /reg:32 >/dev/null 2>&1 || true
export OLMA_CALL_RECORD
OLMA_CALL_RECORD=$(winepath -w "$work/call.txt" 2>/dev/null)
run_setup "$work/medium" --ui none --unattended --lang GE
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

size=$(stat -c %s "$setup_exe")
echo "olma-setup.exe: $size bytes"
echo "windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
