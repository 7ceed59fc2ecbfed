#!/usr/bin/env bash
# Builds everything, lays out a demo medium in demo-run/, checks it with olma-pack
# check-medium, starts an IPC host (a W5100) on loopback and runs the launcher on the medium
# with the toolkit that suits the terminal. Options are passed on to the launcher, for example
#   scripts/demo.sh --unattended --lang EN
#   scripts/demo.sh /quiet /lang:EN -- /VERYSILENT
# Without a terminal the start button is pressed for you (--unattended).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" >/dev/null

demo=$PWD/demo-run
medium="$demo/OLMA Medium"
rm -rf "$demo"
mkdir -p "$medium" "$demo/machine" "$demo/source"

# The product's setup program, packed into Data.dat: it shows how it was started.
cat >"$demo/source/install.sh" <<'SETUP'
#!/bin/sh
echo
echo "  Demo setup program: started as $0"
echo "  with the arguments: ${*:-(none)}"
echo "  A real medium's setup program would install the product now."
sleep 3
SETUP
build/olma-pack create --product "OLMA 5 Demo" --version "5.3.4435" \
  "$demo/source/install.sh" "$medium/Data.dat" >/dev/null

# One extra setup program that takes the language option.
cat >"$medium/Demo Package.exe" <<'PACKAGE'
#!/bin/sh
echo
echo "  Demo package: started with ${*:-no arguments}"
sleep 1
PACKAGE
chmod +x "$medium/Demo Package.exe"
printf 'Demo Package.exe,1\r\n' >"$medium/FullInst.dat"

# The read-me documents that st.bat opens: a one-page PDF each.
write_pdf() {
  local text=$1 out=$2
  local stream="BT /F1 18 Tf 72 720 Td ($text) Tj ET"
  local objects=(
    "<< /Type /Catalog /Pages 2 0 R >>"
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>"
    "<< /Length ${#stream} >>
stream
$stream
endstream"
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
  )
  local body="%PDF-1.4"$'\n' offsets=() i
  for i in "${!objects[@]}"; do
    offsets+=("${#body}")
    body+="$((i + 1)) 0 obj"$'\n'"${objects[$i]}"$'\n'"endobj"$'\n'
  done
  local xref=${#body}
  body+="xref"$'\n'"0 $((${#objects[@]} + 1))"$'\n'"0000000000 65535 f "$'\n'
  for i in "${offsets[@]}"; do body+=$(printf '%010d 00000 n ' "$i")$'\n'; done
  body+="trailer"$'\n'"<< /Size $((${#objects[@]} + 1)) /Root 1 0 R >>"$'\n'
  body+="startxref"$'\n'"$xref"$'\n'"%%EOF"$'\n'
  printf '%s' "$body" >"$out"
}
LC_ALL=C write_pdf "OLMA demo: Bitte lesen" "$medium/Bitte_Lesen.pdf"
LC_ALL=C write_pdf "OLMA demo: Please read" "$medium/Please_Read.pdf"
LC_ALL=C write_pdf "OLMA demo: Installation" "$medium/Installation_GE.pdf"
LC_ALL=C write_pdf "OLMA demo: Installation" "$medium/Installation_EN.pdf"

# The operating-system check judges Windows; the demo runs without it.
printf '[Setup]\r\nCheck_OS_Version=0\r\n' >"$medium/install.ini"

# The launcher lies on the medium: its package list is looked for beside it.
cp build/olma-setup "$medium/olma-setup"

# The medium as the launcher will read it. On Linux the setup program and the launcher are
# Linux programs, which the check notes as warnings.
echo "olma-pack check-medium:"
build/olma-pack check-medium "$medium" | sed 's/^/  /'

# The product's IPC host: a W5100 (type number 2 in its status word) on this machine's
# loopback address, on a free port. The machine folder names it, so the launcher asks it
# directly and never searches the network.
build/ipc-host-sim --address 127.0.0.1 --port 0 --status 0x400 >"$demo/host.log" 2>&1 &
host_pid=$!
trap 'kill "$host_pid" 2>/dev/null || true' EXIT
port=
for _ in $(seq 100); do
  port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$demo/host.log")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { echo "demo: ipc-host-sim did not start: $(cat "$demo/host.log")" >&2; exit 1; }
cat >"$demo/machine/HKLM.reg" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SOFTWARE\Morvelia\OLMA\System]
"IP"="127.0.0.1"
"Port"="$port"
REG
echo "ipc-host-sim: a W5100 on 127.0.0.1:$port"
echo

[ -t 0 ] || set -- --unattended "$@"
cd "$medium"
status=0
./olma-setup --ui auto --machine "$demo/machine" --log "$demo/trace.log" "$@" || status=$?

echo
echo "olma-setup ended with exit status $status ($(tail -n 1 "$demo/trace.log" | cut -d' ' -f2-))."
echo "Trace: demo-run/trace.log   Registry: demo-run/machine/HKLM.reg   Host: demo-run/host.log"
exit "$status"
