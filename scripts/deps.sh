#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, if any is missing.
# With "windows" as its argument, only those the Windows build and its tests under Wine need.
set -euo pipefail

# The Windows build: the MinGW-w64 cross compiler with POSIX threads (std::thread), Debian's
# source of qt6-base to build Qt for Windows from (dpkg-source), GoogleTest's sources, Linux's
# Qt host tools (moc, uic, rcc) and Wine to run the result.
WindowsPackages=(
  cmake ninja-build g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 dpkg-dev xz-utils
  googletest qt6-base-dev wine wine64 fonts-wine xvfb xauth xdotool x11-utils imagemagick
)

if [[ ${1:-} == windows ]]; then
  Packages=("${WindowsPackages[@]}")
else
  Packages=(
    build-essential cmake ninja-build clang libclang-rt-14-dev clang-format
    qt6-base-dev libgl-dev libgtest-dev libgmock-dev fonts-dejavu-core
    xvfb xauth x11-utils xdotool imagemagick valgrind libx11-dev
    qt6-wayland dbus-daemon at-spi2-core python3-dbus
    "${WindowsPackages[@]}"
  )
fi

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
