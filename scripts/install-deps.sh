#!/usr/bin/env bash
# Installs everything a fresh Debian 12 needs to build and test the engine.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive

packages=(
  cmake ninja-build make pkg-config
  g++ clang libclang-rt-14-dev
  g++-mingw-w64-i686 mingw-w64-tools binutils-mingw-w64-i686 libz-mingw-w64-dev
  googletest libgtest-dev
  libarchive-dev liblzma-dev libssl-dev zlib1g-dev
  7zip
  wine wine32 wine64
  xvfb xauth x11-apps imagemagick xdotool
  libxml2-dev
  fonts-wine
  nsis wixl
  nginx-light
  msitools
  xz-utils
  osslsigncode openssl
)

need=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
done
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  need+=(wine32)
fi
if [ "${#need[@]}" -gt 0 ]; then
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
