# cmake -D ARCHIVE=<zip> -D INTO=<folder> -P CheckArchive.cmake
# The archive for Windows users as cpack made it: its checksum file agrees, it unpacks into
# INTO as one top folder named after it, which holds the program, every library and plugin it
# loads, the sample data file, the read-me and the licence texts, and no text in it has a
# placeholder left unfilled.
if(NOT EXISTS ${ARCHIVE})
  message(FATAL_ERROR "${ARCHIVE} is missing: cpack makes it (the windows workflow's package step)")
endif()
get_filename_component(Name ${ARCHIVE} NAME)
string(REGEX REPLACE "\\.zip$" "" Top ${Name})

file(READ ${ARCHIVE}.sha256 Recorded)
string(REGEX MATCH "^([0-9a-f]+) +\\*?([^\r\n]+)" Line "${Recorded}")
set(RecordedHash "${CMAKE_MATCH_1}")
set(RecordedName "${CMAKE_MATCH_2}")
file(SHA256 ${ARCHIVE} Hash)
if(NOT Hash STREQUAL RecordedHash OR NOT RecordedName STREQUAL Name)
  message(FATAL_ERROR "${ARCHIVE}.sha256 does not match the archive")
endif()

file(REMOVE_RECURSE ${INTO})
file(ARCHIVE_EXTRACT INPUT ${ARCHIVE} DESTINATION ${INTO})
file(GLOB Tops RELATIVE ${INTO} ${INTO}/*)
if(NOT Tops STREQUAL Top)
  message(FATAL_ERROR "The archive's top folders are \"${Tops}\", not ${Top}")
endif()
foreach(File ZelkGrid.exe zelk.csv README.txt Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll
        libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll platforms/qwindows.dll
        styles/qwindowsvistastyle.dll imageformats/qico.dll licences/SOURCES.txt
        licences/Qt/debian-copyright.txt licences/Qt/LICENSES/LGPL-3.0-only.txt
        licences/MinGW-w64/gcc-runtime/debian-copyright.txt
        licences/MinGW-w64/winpthreads/debian-copyright.txt licences/common-licenses/GPL-3.txt)
  if(NOT EXISTS ${INTO}/${Top}/${File})
    message(FATAL_ERROR "The archive lacks ${File}")
  endif()
  file(SIZE ${INTO}/${Top}/${File} Size)
  if(Size EQUAL 0)
    message(FATAL_ERROR "The archive's ${File} is empty")
  endif()
endforeach()
foreach(Text README.txt licences/SOURCES.txt)
  file(STRINGS ${INTO}/${Top}/${Text} Unfilled REGEX "@[A-Za-z_]*@")
  if(Unfilled)
    message(FATAL_ERROR "${Text} has a placeholder left: ${Unfilled}")
  endif()
endforeach()
file(GLOB_RECURSE Files ${INTO}/${Top}/*)
list(LENGTH Files Count)
file(SIZE ${ARCHIVE} Bytes)
math(EXPR Megabytes "(${Bytes} + 524288) / 1048576")
file(RELATIVE_PATH Shown ${CMAKE_CURRENT_LIST_DIR}/.. ${ARCHIVE})
message("Summary: ${Shown}: ${Megabytes} MB, ${Count} files")
