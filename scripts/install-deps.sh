#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test the plug-in.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ccache
  juce-modules-source lv2-dev
  libflac-dev libvorbis-dev libogg-dev
  libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev
  libxinerama-dev libxrandr-dev libxcursor-dev libgl-dev libgl1-mesa-dri
  libcurl4-gnutls-dev libwebkit2gtk-4.0-dev libgtk-3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  xvfb xauth lilv-utils sordi
  # Linux has no Verdana or Courier New: JUCE draws their glyphs from its
  # default sans face, DejaVu Sans, found through fontconfig's font folders.
  fontconfig-config fonts-dejavu-core
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
