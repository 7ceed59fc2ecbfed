#!/usr/bin/env bash
# Installs what building and testing need on Debian 12; packages already present are skipped.
# With "windows" it installs what the Windows build and its Wine tests need instead.
set -euo pipefail

group=${1:-linux}
case "$group" in
  linux)
    packages=(
      cmake make g++ pkg-config
      libgtest-dev libgmock-dev libbenchmark-dev
      clang clang-format libclang-rt-14-dev
      libsodium-dev openssl
      iproute2 procps
      libfltk1.3-dev libx11-dev fonts-dejavu-core
      xvfb xdotool x11-apps x11-utils netpbm
    )
    ;;
  windows)
    packages=(
      cmake make g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
      googletest wine wine64 xvfb xdotool x11-utils netpbm
    )
    ;;
  *)
    echo "install-deps: unknown group $group (linux or windows)" >&2
    exit 64
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is present ($group)"
  exit 0
fi

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
echo "install-deps: installing ${missing[*]}"
"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y "${missing[@]}"
