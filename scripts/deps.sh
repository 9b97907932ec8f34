#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, if any is missing;
# the only script that installs anything. With "windows" only those the Windows build and its
# tests under Wine need. With --bench also pandas, the benchmark's yardstick, as far as it can
# be had: without it the benchmark still runs and says that it left pandas out.
set -euo pipefail

# The Windows build: the MinGW-w64 cross compiler with POSIX threads (std::thread), Debian's
# source of qt6-base to build Qt for Windows from (dpkg-source), GoogleTest's sources, Linux's
# Qt host tools (moc, uic, rcc), Wine to run the result, the locale sources (locales) of the
# code pages it is tested in, and unzip for the archive a Windows user gets.
WindowsPackages=(
  cmake ninja-build g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 dpkg-dev xz-utils
  googletest qt6-base-dev wine wine64 fonts-wine xvfb xauth xdotool x11-utils imagemagick
  locales unzip
)
Optional=()
if [[ ${1:-} == windows ]]; then
  Packages=("${WindowsPackages[@]}")
else
  Packages=(
    build-essential cmake ninja-build ccache clang libclang-rt-14-dev clang-format
    qt6-base-dev libgl-dev libgtest-dev libgmock-dev fonts-dejavu-core fonts-wqy-microhei
    xvfb xauth x11-utils xdotool imagemagick valgrind
    qt6-wayland dbus-daemon at-spi2-core python3-dbus
    "${WindowsPackages[@]}"
  )
  [[ ${1:-} == --bench ]] && Optional+=(python3-pandas)
fi

Missing() {
  for Package in "$@"; do
    dpkg-query -W -f='${Status}' "$Package" 2>/dev/null | grep -q 'install ok installed' ||
      echo "$Package"
  done
}
Sudo=""
[[ $(id -u) -ne 0 ]] && Sudo="sudo"
Install() {
  echo "Installing: $*"
  $Sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $Sudo apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

mapfile -t Needed < <(Missing "${Packages[@]}")
((${#Needed[@]} == 0)) || Install "${Needed[@]}"
if ((${#Optional[@]})); then
  mapfile -t Wanted < <(Missing "${Optional[@]}")
  ((${#Wanted[@]} == 0)) || Install "${Wanted[@]}" ||
    echo "Could not install ${Wanted[*]}; going on without"
fi
