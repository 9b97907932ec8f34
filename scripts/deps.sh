#!/usr/bin/env bash
# Installs the Debian packages a task needs, if any is missing; the only script that installs
# anything. The one argument says the task:
#   run       building and running the program (scripts/run.sh)
#   (none)    the whole test suite, run included (scripts/test.sh)
#   windows   only the Windows build and its tests under Wine
#   --bench   the benchmark: what running needs, hyperfine (which runs the whole commands),
#             Google Benchmark (which times the stages), and pandas, the benchmark's yardstick,
#             as far as it can be had: without it the benchmark still runs without pandas.
set -euo pipefail

# Building and running: the compiler, CMake with Ninja, ccache (which the build uses when it
# is there), Qt's development files, Qt's Wayland plugin for Wayland desktops, and fonts for
# the text of the world's major scripts: DejaVu (the stand-in for Tahoma), Noto's core set
# (Arabic, Hebrew, the Indic scripts, Thai and many more), a CJK font and Noto's colour emoji.
RunPackages=(
  build-essential cmake ninja-build ccache qt6-base-dev libgl-dev qt6-wayland
  fonts-dejavu-core fonts-noto-core fonts-wqy-microhei fonts-noto-color-emoji
)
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
case ${1:-} in
  run) Packages=("${RunPackages[@]}") ;;
  windows) Packages=("${WindowsPackages[@]}") ;;
  --bench)
    Packages=("${RunPackages[@]}" hyperfine libbenchmark-dev python3)
    Optional+=(python3-pandas)
    ;;
  "")
    Packages=(
      "${RunPackages[@]}"
      clang libclang-rt-14-dev clang-format clang-tidy libgtest-dev libgmock-dev
      xvfb xauth x11-utils xdotool imagemagick valgrind dbus-daemon at-spi2-core python3-dbus
      "${WindowsPackages[@]}"
    )
    ;;
  *)
    echo "usage: scripts/deps.sh [run|windows|--bench]" >&2
    exit 2
    ;;
esac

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
