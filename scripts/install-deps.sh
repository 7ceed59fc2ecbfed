#!/usr/bin/env bash
# Installs what building and testing need on Debian 12; packages already present are skipped.
# With "windows" it installs what the Windows build and its Wine tests need instead.
set -euo pipefail

group=${1:-linux}
foreign_architecture=
case "$group" in
  linux)
    packages=(
      cmake make g++ pkg-config python3
      libgtest-dev libgmock-dev libbenchmark-dev
      clang clang-format libclang-rt-14-dev
      libsodium-dev openssl
      iproute2 procps
      libfltk1.3-dev libx11-dev fonts-dejavu-core
      xvfb xdotool x11-apps x11-utils netpbm
    )
    ;;
  windows)
    # The shipped programs are 32-bit; the 64-bit build is kept and tested too. 32-bit Wine
    # runs the 32-bit programs in a 64-bit prefix, as WoW64 runs them on 64-bit Windows.
    packages=(
      cmake make mingw-w64-tools googletest python3 xvfb xdotool x11-utils netpbm
      g++-mingw-w64-i686-posix binutils-mingw-w64-i686
      g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
      wine wine64 wine32:i386
      osslsigncode openssl
    )
    foreign_architecture=i386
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
# Packages of another architecture come only once dpkg knows it; the update below then lists them.
if [ -n "$foreign_architecture" ] &&
  ! dpkg --print-foreign-architectures | grep -qx "$foreign_architecture"; then
  echo "install-deps: adding the architecture $foreign_architecture"
  "${sudo_cmd[@]}" dpkg --add-architecture "$foreign_architecture"
fi
echo "install-deps: installing ${missing[*]}"
"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y "${missing[@]}"
