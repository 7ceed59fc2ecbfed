#!/usr/bin/env bash
# Builds the Windows programs and their unit tests with mingw-w64, for i686 (build-win: the
# programs that ship) and for x86_64 (build-win64), and runs them under Wine: both builds' unit
# tests (olma_tests.exe, on a virtual display; the 32-bit one in the 64-bit prefix, as WoW64
# runs it), the scenario table (tests/scenarios) on the shipped launcher, then on the i686
# programs their own checks (32-bit, static, resources), a run on a medium without and with a
# Data.dat packed on Linux, check-medium on it, unattended hand-offs (also by /quiet with a
# log and the setup program's 3010 passed on), without a display and then through real
# windows on a virtual display, whose setup program records how it was called; the forms' fit
# at 96 and 192 dots per inch, the main form worked by keys on Wine's desktop, a second copy,
# and a medium and a log whose names go beyond ASCII. Pictures of the forms and a verdict box
# are kept in build-win/gui-artifacts. Needs "scripts/install-deps.sh windows"; builds the
# Linux olma-pack it packs with and the Linux ipc-host-sim that the windowed run asks.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${OLMA_JOBS:-2}

cmake -S . -B build -DOLMA_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build -j "$jobs" --target olma-pack ipc-host-sim
cmake -S . -B build-win --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DOLMA_TESTS=ON -DOLMA_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-win -j "$jobs"
# The 64-bit programs and their unit tests; the scenario checks below run the shipped ones.
cmake -S . -B build-win64 --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DOLMA_WINDOWS_ARCH=x86_64 -DOLMA_TESTS=ON >/dev/null
cmake --build build-win64 -j "$jobs" --target olma_tests olma-setup olma-pack ipc-host-sim

export WINEPREFIX=$root/build-win/wine-prefix
export WINEDEBUG=-all
# Wine turns the command line's bytes into UTF-16 by the locale: names beyond ASCII need
# UTF-8.
export LC_ALL=C.UTF-8
# Pictures of the forms and a verdict box, kept as the build's artefacts.
artifacts=$root/build-win/gui-artifacts
rm -rf "$artifacts"
mkdir -p "$artifacts"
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
trap '[ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null; wineserver -k 2>/dev/null || true
  rm -f "$WINEPREFIX/dosdevices/p:"; rm -rf "$work"' EXIT

started=$(date +%s)
wineboot --init >/dev/null 2>&1
echo "wine prefix ready in $(($(date +%s) - started)) s"

# The unit tests: the launcher's logic on the Windows backends and the backends themselves,
# on a virtual display for the forms' windows (they must not skip there). A Wine server
# started without a display gives windows no desktop: the one of wineboot goes first.
wineserver -w
unit_tests() {  # build folder, log, dots per inch, then gtest options
  local folder=$1 log=$2 dpi=$3 status=0
  shift 3
  (cd "$root/$folder" && OLMA_REQUIRE_GUI=1 OLMA_EXPECT_DPI=$dpi \
    OLMA_SCREENSHOT_DIR="$(winepath -w "$artifacts" 2>/dev/null)" timeout 600 \
    xvfb-run -a -s "-screen 0 1024x768x24" wine olma_tests.exe "$@" >"$log" 2>&1) || status=1
  # The next session begins without this one's display.
  wineserver -k 2>/dev/null || true
  wineserver -w
  [ "$status" -eq 0 ] && return 0
  tr -d '\r' <"$log"
  return 1
}
# A skipped test passes unseen: each is listed with the reason it gave.
list_skipped() {
  tr -d '\r' <"$1" | awk '
    /: Skipped$/ { reading = 1; reason = ""; next }
    /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ {
      printf "skipped under Wine: %s: %s\n", $4, reason == "" ? "no reason given" : reason
      reading = 0; next }
    /^\[/ { reading = 0 }
    reading { reason = reason (reason == "" ? "" : " ") $0 }'
}
# The cipher's variants that this processor can run, as the unit tests name them: each one's
# known-answer tests must have run.
expected_variants="portable"
cpu_flags=" $(grep -m1 '^flags' /proc/cpuinfo | cut -d: -f2) "
if [[ $cpu_flags == *" avx2 "* && $cpu_flags == *" bmi2 "* ]]; then
  expected_variants+=" AVX2"
fi
if [[ $cpu_flags == *" avx512vl "* && $cpu_flags == *" bmi2 "* ]]; then
  expected_variants+=" AVX-512"
fi
ran_variants() {  # log: read whole, as grep -q would end the pipe early and fail it
  tr -d '\r' <"$1" | grep -xF "cipher variants: $expected_variants" >/dev/null
}
for build in build-win:i686 build-win64:x86_64; do
  folder=${build%:*}
  arch=${build#*:}
  log=$work/unit-tests-$arch.log
  started=$(date +%s)
  check "the $arch unit tests pass under Wine ($folder/olma_tests.exe)" \
    unit_tests "$folder" "$log" 96
  echo "$arch unit tests ran in $(($(date +%s) - started)) s:" \
    "$(tr -d '\r' <"$log" | grep -E '^\[  PASSED  \]' || true)"
  list_skipped "$log"
  check "the $arch cipher ran its variants ($expected_variants)" ran_variants "$log"
done
# The forms once more at 192 dots per inch, as on a high-resolution screen: Wine takes the
# setting when its session begins.
set_dpi() {
  wineserver -k 2>/dev/null || true
  wineserver -w
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wineserver -k 2>/dev/null || true
  wineserver -w
}
set_dpi 192
check "the forms fit at 192 dots per inch" \
  unit_tests build-win "$work/unit-tests-192.log" 192 --gtest_filter='Win32FormFit.*'
set_dpi 96
for picture in "$artifacts"/*.bmp; do
  [ -e "$picture" ] || continue
  bmptopnm "$picture" 2>/dev/null | pnmtopng >"${picture%.bmp}.png" && rm -f "$picture"
done

# The scenario table (tests/scenarios), the same as the Linux launcher runs, here against the
# shipped olma-setup.exe in this prefix, its searches in network namespaces of its own.
check "the scenarios pass on the Windows launcher" \
  python3 tests/scenarios/run_scenarios.py windows --build build-win --tools build \
  --prefix "$WINEPREFIX"

# The shipped programs are 32-bit, for every Windows; the other build is 64-bit.
file_format() {  # objdump, program, format
  "$1" -f "$2" | grep -qE "file format $3\$"
}
check "olma-setup.exe is a 32-bit program (pei-i386)" \
  file_format i686-w64-mingw32-objdump "$setup_exe" pei-i386
check "build-win64/olma-setup.exe is a 64-bit program (pei-x86-64)" \
  file_format x86_64-w64-mingw32-objdump "$root/build-win64/olma-setup.exe" pei-x86-64
# 64-bit Windows keeps the stack aligned to 16 bytes only, and GCC cannot realign it there: a
# move of a whole 256- or 512-bit register to or from the stack must be one that allows that.
no_aligned_wide_stack_moves() {
  ! x86_64-w64-mingw32-objdump -d --no-show-raw-insn "$1" |
    grep -E "vmov(dqa|dqa32|dqa64|aps|apd)[[:space:]]" | grep -E "%[yz]mm" | grep -E "\(%r[sb]p[,)]"
}
check "the 64-bit vector code moves no wide register to the stack aligned" \
  no_aligned_wide_stack_moves "$root/build-win64/olma-setup.exe"

# One static executable: nothing beside it but the system's own libraries.
system_dlls_only() {
  ! i686-w64-mingw32-objdump -p "$setup_exe" | grep -i "DLL Name" |
    grep -iE "libstdc|libgcc|libwinpthread|libssp"
}
check "olma-setup.exe links the toolchain's libraries statically" system_dlls_only

# Every DLL it imports is a known DLL, which Windows loads from its own folder only (on
# Windows 7 as on 10); comctl32 is loaded at its first call, after the search is limited.
known_dlls_only() {
  local imports
  imports=$(i686-w64-mingw32-objdump -p "$setup_exe" | sed -n 's/.*DLL Name: //p' | tr -d '\r')
  [ -n "$imports" ] && ! grep -viE '^(advapi32|gdi32|kernel32|msvcrt|ole32|oleaut32|shell32|user32|ws2_32)\.dll$' <<<"$imports"
}
check "olma-setup.exe imports known DLLs only (comctl32 loaded later)" known_dlls_only

# The version resource and the manifest are inside the program.
has_utf16() {
  python3 - "$1" "$2" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
sys.exit(0 if sys.argv[2].encode("utf-16-le") in data else 1)
PY
}
check "version resource names revision 4435" has_utf16 "$setup_exe" "5.0.4435"
version_value() {  # name, value: a string of the version resource (UTF-16, padded to 4 bytes)
  python3 - "$setup_exe" "$1" "$2" <<'PY'
import re, sys
data = open(sys.argv[1], "rb").read()
name, value = (t.encode("utf-16-le") for t in sys.argv[2:])
sys.exit(0 if re.search(re.escape(name + b"\0\0") + b"(\0\0)?" + re.escape(value + b"\0\0"), data) else 1)
PY
}
# The program's icon: every picture of the icon file lies in the program's resources.
has_icon() {
  python3 - "$setup_exe" "$root/src/app/win32/olma-setup.ico" <<'PY'
import struct, sys
program = open(sys.argv[1], "rb").read()
icon = open(sys.argv[2], "rb").read()
count = struct.unpack_from("<H", icon, 4)[0]
entries = [struct.unpack_from("<II", icon, 6 + 16 * i + 8) for i in range(count)]
sys.exit(0 if count and all(icon[o:o + n] in program for n, o in entries) else 1)
PY
}
check "olma-setup.exe carries the program's icon" has_icon
check "version resource: CompanyName is Morvelia" version_value CompanyName Morvelia
check "version resource: ProductName is OLMA" version_value ProductName OLMA
check "version resource: FileDescription" version_value FileDescription "OLMA setup launcher"
check "version resource: LegalCopyright" version_value LegalCopyright "Copyright (C) Morvelia"
check "manifest asks for administrator rights" grep -q 'requireAdministrator' "$setup_exe"
check "manifest asks for common controls 6" grep -q 'Microsoft.Windows.Common-Controls' "$setup_exe"
check "manifest declares per-monitor DPI awareness" grep -q 'PerMonitorV2' "$setup_exe"

# Signing as a release is signed, with a throw-away certificate made here; no time-stamp
# server is asked.
signed_setup() {
  local keys=$work/signing
  mkdir -p "$keys"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$keys/key.pem" -out "$keys/cert.pem" \
    -days 2 -subj "/CN=OLMA throw-away signer" -addext "extendedKeyUsage=codeSigning" \
    >/dev/null 2>&1 || return 1
  cp "$setup_exe" "$keys/olma-setup.exe"
  "$root/scripts/sign-windows.sh" --cert "$keys/cert.pem" --key "$keys/key.pem" \
    "$keys/olma-setup.exe" >/dev/null || return 1
  osslsigncode verify -CAfile "$keys/cert.pem" -in "$keys/olma-setup.exe" >"$keys/verify.log" 2>&1 &&
    grep -q "Message digest algorithm  : SHA256" "$keys/verify.log"
}
check "olma-setup.exe signs (SHA-256) and osslsigncode verify accepts it" signed_setup

# From here on the launcher runs from a download folder where DLLs named like those it
# loads late (WMI, themes, the shell, sockets, the firewall) lie beside it. Each such DLL
# notes in a marker file that it was loaded; no run may leave a note.
planted_dlls="wbemprox wbemcomn fastprox wbemsvc wmiutils uxtheme dwmapi comctl32 propsys
  windows.storage profapi cryptbase sspicli version mswsock hnetcfg FirewallAPI"
download=$work/download
mkdir -p "$download"
cp "$setup_exe" "$download/olma-setup.exe"
setup_exe=$download/olma-setup.exe
for name in $planted_dlls; do cp "$root/build-win/planted-dll.dll" "$download/$name.dll"; done
export OLMA_PLANTED_MARKER
OLMA_PLANTED_MARKER=$(winepath -w "$work/planted.txt" 2>/dev/null)
# Wine prefers its own copy of most system DLLs whatever lies beside a program; one it lacks
# shows that a planted DLL would be loaded by a program without protection.
cp "$root/build-win/load-library.exe" "$download/load-library.exe"
planted_one_would_load() {
  (cd "$download" && wine load-library.exe wbemcomn.dll >/dev/null 2>&1) &&
    grep -qiF 'wbemcomn.dll' "$work/planted.txt"
}
check "a program without protection loads a planted wbemcomn.dll" planted_one_would_load
rm -f "$work/planted.txt" "$download/load-library.exe"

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

# A medium without Data.dat, run with and without a desktop to make windows on.
mkdir -p "$work/empty"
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
# The medium checked by the Windows olma-pack: complete with the read-me documents, the
# guides and the launcher, whose revision comes from its version resource.
mkdir -p "$work/checked"
cp "$work/medium/Data.dat" "$setup_exe" "$work/checked/"
for document in Bitte_Lesen Please_Read Installation_GE Installation_EN; do
  printf '%%PDF-1.4\n' >"$work/checked/$document.pdf"
done
set +e
(cd "$work" && timeout 120 wine "$root/build-win/olma-pack.exe" check-medium checked \
  >"$work/check.out" 2>&1)
status=$?
set -e
check_out=$(tr -d '\r' <"$work/check.out")
check "check-medium finds no error or warning on a complete medium" \
  test "$status" -eq 0 -a -z "$(grep -E '^(error|warning):' <<<"$check_out")"
check "check-medium reads the launcher's revision" \
  grep -qF "ok: olma-setup.exe: revision 4435" <<<"$check_out"
rm "$work/checked/Please_Read.pdf"
set +e
(cd "$work" && timeout 120 wine "$root/build-win/olma-pack.exe" check-medium checked \
  >"$work/check.out" 2>&1)
status=$?
set -e
check "check-medium exits 1 on a medium without Please_Read.pdf" \
  test "$status" -eq 1 -a -n "$(tr -d '\r' <"$work/check.out" | grep -F 'error: Please_Read.pdf')"

run_setup "$work/medium" --ui none
check "a valid Data.dat with nobody at the screen ends closed without start (5)" \
  test "$status" -eq 5
check "the trace shows the package's length check" grep -qF "check (must be 0): 0" <<<"$err"
check "the host's status is asked over Windows Sockets" grep -qF "status request" "$work/host.log"
check "the launcher reads the host's status word" grep -qF "IPCType=W5100" <<<"$err"
check "WMI names the operating system" grep -qE "Caption: Microsoft Windows" <<<"$err"

# The product folder on a drive of its own (P:), the medium on another (Z:): measuring the
# free space of P: must leave the current folder on the medium, where the installation guide
# is looked up. Documents of its type open with the recording program, never with a viewer
# of this machine.
mkdir -p "$work/product-drive"
ln -sfn "$work/product-drive" "$WINEPREFIX/dosdevices/p:"
wine reg add "$key" /v Prog_Path /t REG_SZ /d 'P:\OLMA\' /reg:32 /f >/dev/null 2>&1
wine reg add 'HKCR\.pdf' /ve /d olmatest.pdf /f >/dev/null 2>&1
wine reg add 'HKCR\olmatest.pdf\shell\open\command' /ve /f \
  /d "\"$(winepath -w "$root/build-win/record-call.exe")\" \"%1\"" >/dev/null 2>&1
for guide in Installation_GE.pdf Installation_EN.pdf; do echo "%PDF-1.4" >"$work/medium/$guide"; done

export OLMA_CALL_RECORD
OLMA_CALL_RECORD=$(winepath -w "$work/call.txt" 2>/dev/null)
run_setup "$work/medium" --ui none --unattended --lang GE
guide_in_medium() {
  grep -qF "Installation guide: $(winepath -w "$work/medium" 2>/dev/null)\\Installation_" \
    <<<"$err" && return 0
  grep -F "Installation" <<<"$err" || echo "(no trace line of the guide)"
  return 1
}
check "with Prog_Path on another drive the guide is found in the medium's folder" guide_in_medium
check "the free space of the product folder's drive is measured" \
  test -z "$(grep -F 'free Space of' <<<"$err")"
check "an unattended hand-off ends with status 0" test "$status" -eq 0
check "the setup program was called with /l=German" grep -qF "install.exe /l=German" "$work/call.txt"

reg_value() {  # name, expected type and data as reg shows them
  wine reg query "$key" /v "$1" /reg:32 2>/dev/null | tr -d '\r' |
    grep -qE "^ +$1 +$2 +$3\$"
}
check "registry: Sprache is GE" reg_value Sprache REG_SZ GE

# Switches as distribution tools pass them: no window, a log, English, and arguments for the
# setup program after --, which follow " /l=English" quoted by the Windows rules.
rm -f "$work/call.txt" "$work/quiet.log"
run_setup "$work/medium" /QUIET "/log=$(winepath -w "$work/quiet.log")" /lang:EN -- \
  /VERYSILENT "two words"
check "/quiet /log= /lang:EN -- ends with status 0" test "$status" -eq 0
quiet_log=$(tr -d '\r' <"$work/quiet.log" 2>/dev/null || true)
stamp='[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}[+-][0-9]{2}:[0-9]{2} '
check "the log's first line names revision, command line and computer" \
  grep -qE "^${stamp}olma-setup revision 4435, command line: .*/QUIET .*, computer: .+" \
  <<<"$(head -n 1 <<<"$quiet_log")"
check "every log line begins with its local time" \
  test -n "$quiet_log" -a -z "$(grep -vE "^$stamp" <<<"$quiet_log")"
check "the log's last line names the launcher's own code" \
  grep -qE "^${stamp}Exit code 0: the launcher's own\$" <<<"$(tail -n 1 <<<"$quiet_log")"

# The setup program's code reaches the caller whole: 3010, "restart needed". Wine hands a
# Linux shell one byte of it, so the command interpreter reads the code.
printf '@"%s" /quiet "/log=%s"\r\n@echo %%ERRORLEVEL%%> "%s"\r\n' "$(winepath -w "$setup_exe")" \
  "$(winepath -w "$work/restart.log")" "$(winepath -w "$work/code.txt")" >"$work/medium/run.bat"
(cd "$work/medium" && OLMA_CALL_EXIT=3010 timeout 120 wine cmd /c run.bat >/dev/null 2>&1) || true
rm -f "$work/medium/run.bat"
check "the setup program's 3010 is the launcher's exit code" \
  test "$(tr -d '\r\n ' <"$work/code.txt" 2>/dev/null)" = 3010
check "the log's last line names the setup program's 3010" \
  grep -qF "Exit code 3010: the setup program's" <<<"$(tr -d '\r' <"$work/restart.log" | tail -n 1)"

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

# The launcher by keys on Wine's own desktop, which draws the frames: pictures of the
# verdict box and the main form, a second copy while the main form is shown, and the main
# form worked with the keyboard only (tests/windows/desktop_by_keys.sh).
rm -f "$work/call.txt" "$work/by-keys.txt"
wine reg delete "$key" /v Sprache /reg:32 /f >/dev/null 2>&1 || true
wineserver -k 2>/dev/null || true
wineserver -w
timeout 300 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  "$1" "$2" "$3" "$4" "$5" "$6"
  wineserver -k
  wineserver -w' by-keys "$root/tests/windows/desktop_by_keys.sh" "$setup_exe" "$work/medium" \
  "$work/empty" "$artifacts" "$work/by-keys.txt" || true
by_keys=$(cat "$work/by-keys.txt" 2>/dev/null || true)
check "the verdict box is shown and Enter answers it" grep -qx "verdict-box shown" <<<"$by_keys"
check "the main form is shown on the desktop" grep -qx "main-form shown" <<<"$by_keys"
check "a second copy ends with status 8 and says why" grep -qx \
  "second-copy status 8 olma-setup: another copy of the launcher is running" <<<"$by_keys"
check "Tab, Tab and Space tick Trace: the trace window is shown" \
  grep -qx "trace-window shown" <<<"$by_keys"
check "the arrow key chose German and Enter started the setup program with /l=German" \
  grep -qF "install.exe /l=German" "$work/call.txt"
check "registry: Sprache is GE after the hand-off by keys" reg_value Sprache REG_SZ GE
if [ -e "$artifacts/main-form-96dpi.png" ]; then
  cp "$artifacts/main-form-96dpi.png" "$artifacts/main-form-windows.png"
fi
echo "pictures of the forms: $artifacts"

# A medium folder and a log whose names hold umlauts, a sharp s, an ampersand and a letter
# outside the ANSI code page: the command line arrives whole, the log is made by its wide
# name, redirected output is UTF-8 and a console shows the names as they are.
unicode_medium="$work/Medium ä ß & Ω"
mkdir -p "$unicode_medium"
cp "$work/medium/Data.dat" "$unicode_medium/"
unicode_log="$work/Protokoll ä ß & Ω.txt"
rm -f "$work/call.txt"
run_setup "$unicode_medium" --ui none --unattended --lang GE --log "$(winepath -w "$unicode_log")"
unicode_start="$(winepath -w "$unicode_medium")\\Install.ini"
check "a medium and a log with ä, ß, & and Ω: the hand-off ends with status 0" test "$status" -eq 0
check "... its setup program was called" grep -qF "install.exe /l=German" "$work/call.txt"
check "... the log file is made by its name and names the medium" \
  grep -qF "AktPath=$unicode_start" "$unicode_log"
check "... redirected standard error is UTF-8" grep -qF "trace: AktPath=$unicode_start" <<<"$err"
on_console() {  # a terminal: the launcher writes to Wine's console (and ends with 5)
  (cd "$unicode_medium" && timeout 120 script -qec "wine '$setup_exe' --ui none" /dev/null \
    >"$work/console.txt" 2>&1) || true
  tr -d '\r' <"$work/console.txt" | grep -F "AktPath=$unicode_start" >/dev/null
}
check "... a console shows the medium's name" on_console

check "no DLL planted beside the launcher was loaded in any run" test ! -s "$work/planted.txt"

# The progress form and a message box as a person sees them, while a 100 MB program is
# unpacked through the real windows; the pictures stay in build-win/gui-artifacts/.
check "the progress form and the message box paint while a large program is unpacked" \
  scripts/wine-progress-shots.sh

size=$(stat -c %s "$setup_exe")
echo "olma-setup.exe: $size bytes"
echo "test-windows.sh: $passed checks passed, $failed failed"
[ "$failed" -eq 0 ]
