#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# A machine that has them all is not touched.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  qt6-base-dev libqt6serialport6-dev libgl-dev
  libpugixml-dev libbenchmark-dev
  xvfb xauth imagemagick xdotool fonts-dejavu-core
  librsvg2-bin desktop-file-utils shared-mime-info file dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
