# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 compilers, the POSIX-threads variant
# (std::thread and std::mutex need it). Qt for Windows is built with this file and remembers its
# path, so the file stays where it is.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZELK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZELK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZELK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZELK_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZELK_MINGW_PREFIX})
# Programs (moc, uic, rcc) are the build machine's; libraries, headers and packages only the
# target's, besides those found through CMAKE_PREFIX_PATH inside the find root.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt for Windows, as scripts/windows-qt.sh installs it: searched like the target's own files.
if(ZELK_WINDOWS_QT)
  list(APPEND CMAKE_FIND_ROOT_PATH ${ZELK_WINDOWS_QT})
  list(APPEND CMAKE_PREFIX_PATH ${ZELK_WINDOWS_QT})
endif()
