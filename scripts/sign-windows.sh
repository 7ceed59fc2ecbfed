#!/usr/bin/env bash
# Signs Windows programs in place with the publisher's certificate (Authenticode, SHA-256):
#   scripts/sign-windows.sh --cert CERT.pem --key KEY.pem [--timestamp URL] FILE...
#   scripts/sign-windows.sh --pkcs12 FILE.p12 [--timestamp URL] FILE...
# A key or PKCS#12 file with a password takes it from OLMA_SIGN_PASSWORD; it never appears
# on a command line. --timestamp asks that RFC 3161 time-stamp server to countersign, so the
# signature stays valid after the certificate expires. A file is replaced only once its
# signed copy is complete.
set -euo pipefail

usage() {
  echo "usage: $0 (--cert CERT.pem --key KEY.pem | --pkcs12 FILE) [--timestamp URL] FILE..." >&2
  exit 64
}

cert= key= pkcs12= timestamp=
while [ $# -gt 0 ]; do
  case "$1" in
    --cert) [ $# -ge 2 ] || usage; cert=$2; shift 2 ;;
    --key) [ $# -ge 2 ] || usage; key=$2; shift 2 ;;
    --pkcs12) [ $# -ge 2 ] || usage; pkcs12=$2; shift 2 ;;
    --timestamp) [ $# -ge 2 ] || usage; timestamp=$2; shift 2 ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || usage
if [ -n "$pkcs12" ]; then
  [ -z "$cert$key" ] || usage
  credentials=(-pkcs12 "$pkcs12")
else
  [ -n "$cert" ] && [ -n "$key" ] || usage
  credentials=(-certs "$cert" -key "$key")
fi
command -v osslsigncode >/dev/null || {
  echo "sign-windows: osslsigncode is missing (scripts/install-deps.sh windows)" >&2
  exit 69
}

options=(-h sha256)
[ -z "$timestamp" ] || options+=(-ts "$timestamp")
for file in "$@"; do
  signed=$(mktemp "$file.signed.XXXXXX")
  # osslsigncode refuses to overwrite its output.
  rm -f "$signed"
  if [ -n "${OLMA_SIGN_PASSWORD+set}" ]; then
    status=0
    osslsigncode sign "${credentials[@]}" -readpass <(printf '%s' "$OLMA_SIGN_PASSWORD") \
      "${options[@]}" -in "$file" -out "$signed" >/dev/null || status=$?
  else
    status=0
    osslsigncode sign "${credentials[@]}" "${options[@]}" -in "$file" -out "$signed" \
      >/dev/null || status=$?
  fi
  if [ "$status" -ne 0 ]; then
    rm -f "$signed"
    echo "sign-windows: $file could not be signed" >&2
    exit 1
  fi
  chmod --reference="$file" "$signed"
  mv -f "$signed" "$file"
  echo "signed: $file"
done
