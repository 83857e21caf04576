#!/bin/sh
# Installs what a fresh Debian 12 machine lacks to build and test both programs
# for x86-64 and 32-bit x86. Safe to run again.
set -e
SUDO=""
[ "$(id -u)" = 0 ] || SUDO="sudo"
PKGS="build-essential cmake ninja-build pkg-config g++-multilib clang libclang-rt-14-dev llvm \
 googletest libgtest-dev libbenchmark-dev \
 zlib1g-dev libsdl1.2-compat-dev libgl-dev libglu1-mesa-dev libwavpack-dev libpng-dev \
 libfreetype-dev libfreetype-dev:i386 fonts-dejavu-core xvfb xauth xdotool libgl1-mesa-dri \
 zlib1g-dev:i386 libsdl1.2-compat-dev:i386 libgl-dev:i386 libglu1-mesa-dev:i386 \
 libwavpack-dev:i386 libpng-dev:i386"
missing=""
if ! dpkg --print-foreign-architectures | grep -q i386; then
  $SUDO dpkg --add-architecture i386
  missing="update"
fi
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $PKGS
fi
