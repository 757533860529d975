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
  # llvm-14 brings llvm-symbolizer: sanitizer reports with readable stacks.
  clang-14 libclang-rt-14-dev llvm-14
  xvfb xauth lilv-utils sordi
  # Linux has no Verdana or Courier New: JUCE draws their glyphs from its
  # default sans face, DejaVu Sans, found through fontconfig's font folders.
  fontconfig-config fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

install=(apt-get install -y --no-install-recommends "${missing[@]}")
export DEBIAN_FRONTEND=noninteractive

if [ "$(id -u)" -eq 0 ]; then
  apt-get update
  "${install[@]}"
elif command -v sudo >/dev/null 2>&1; then
  sudo apt-get update
  sudo DEBIAN_FRONTEND=noninteractive "${install[@]}"
else
  # No sudo (a minimal system, or root with a password and no sudo): say
  # what root has to run, instead of failing on a missing command.
  {
    echo "These Debian packages are missing, and sudo is not available to install them:"
    echo "  ${missing[*]}"
    echo "Install them as root, for instance with su (it asks for root's password):"
    echo "  su -c 'apt-get update && apt-get install -y --no-install-recommends ${missing[*]}'"
    echo "Then start ./scripts/run.sh or ./scripts/test.sh again."
  } >&2
  exit 1
fi
