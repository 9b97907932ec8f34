#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, if any is missing.
set -euo pipefail

Packages=(
  build-essential cmake ninja-build ccache clang libclang-rt-14-dev clang-format
  qt6-base-dev libgl-dev libgtest-dev libgmock-dev fonts-dejavu-core
  xvfb xauth x11-utils xdotool imagemagick valgrind
  qt6-wayland dbus-daemon at-spi2-core python3-dbus
)

Missing=()
for Package in "${Packages[@]}"; do
  dpkg-query -W -f='${Status}' "$Package" 2>/dev/null | grep -q 'install ok installed' || Missing+=("$Package")
done
if ((${#Missing[@]})); then
  echo "Installing: ${Missing[*]}"
  Sudo=""
  [[ $(id -u) -ne 0 ]] && Sudo="sudo"
  $Sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $Sudo apt-get install -y -qq --no-install-recommends "${Missing[@]}" >/dev/null
fi
