#!/usr/bin/env bash
# Installs, with apt, whatever the build and the tests need and this machine
# lacks. Quiet and idempotent: with everything present it does nothing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix mingw-w64-i686-dev binutils-mingw-w64-i686
  googletest libbenchmark-dev libinih-dev
  clang libclang-rt-14-dev
  wine wine32:i386 wine64
  xvfb socat xdotool imagemagick fonts-liberation fonts-wine x11-utils
  python3 python3-pytest procps locales
  python3-pyvisa python3-pyvisa-py
  lxi-tools iproute2 telnet
  avahi-daemon avahi-utils dbus libavahi-client-dev python3-zeroconf libboost-dev
  help2man lintian dpkg-dev bash-completion man-db
  libboost-dev nlohmann-json3-dev
  chromium chromium-driver python3-selenium
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "installing: ${missing[*]}" >&2
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
