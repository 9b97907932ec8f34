# Qt for a MinGW-w64 build: Qt for Windows from ZELK_WINDOWS_QT when it is given, else from
# scripts/windows-qt.sh, which builds it the first time on a machine (half an hour on two
# cores) and otherwise only names the folder it is cached in; the host tools (moc, uic, rcc) are
# the build machine's own Qt's, of the same version, found through its qtpaths.

set(ZELK_WINDOWS_QT "" CACHE PATH "Qt for Windows; empty: scripts/windows-qt.sh provides it")
set(ZelkWindowsQt ${ZELK_WINDOWS_QT})
if(NOT ZelkWindowsQt)
  message(STATUS "Qt for Windows: scripts/windows-qt.sh (the first time on this machine it "
                 "builds Qt, which takes about half an hour)")
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/windows-qt.sh
                  OUTPUT_VARIABLE ZelkWindowsQt OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE Failed)
  if(Failed)
    message(FATAL_ERROR "scripts/windows-qt.sh could not provide Qt for Windows")
  endif()
endif()
message(STATUS "Qt for Windows: ${ZelkWindowsQt}")
list(APPEND CMAKE_FIND_ROOT_PATH ${ZelkWindowsQt})
list(APPEND CMAKE_PREFIX_PATH ${ZelkWindowsQt})

if(NOT QT_HOST_PATH)
  find_program(ZELK_QTPATHS NAMES qtpaths6 qtpaths REQUIRED)
  execute_process(COMMAND ${ZELK_QTPATHS} --query QT_HOST_PREFIX OUTPUT_VARIABLE HostPrefix
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${ZELK_QTPATHS} --query QT_HOST_LIBS OUTPUT_VARIABLE HostLibs
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(QT_HOST_PATH ${HostPrefix} CACHE PATH "The build machine's Qt")
  set(QT_HOST_PATH_CMAKE_DIR ${HostLibs}/cmake CACHE PATH "The build machine's Qt's CMake files")
endif()
