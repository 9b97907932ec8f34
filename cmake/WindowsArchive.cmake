# The archive a Windows user downloads: cpack (its ZIP generator) over these install rules makes
# ZelkGrid-<version>-windows-x64.zip and its .sha256, with one top folder of that name holding
# the program, everything it loads, the sample data file, a read-me, and the licence texts of
# what it ships with where their sources are.

install(TARGETS ZelkGrid RUNTIME DESTINATION .)
zelk_install_windows_runtime()
install(FILES ${PROJECT_SOURCE_DIR}/zelk.csv DESTINATION .)

set(ZelkArchiveFiles ${CMAKE_BINARY_DIR}/archive)
# Text for Windows users, with its line ends.
configure_file(${PROJECT_SOURCE_DIR}/packaging/README.txt ${ZelkArchiveFiles}/README.txt @ONLY
               NEWLINE_STYLE CRLF)
install(FILES ${ZelkArchiveFiles}/README.txt DESTINATION .)

# The source package of the Debian package Package: its name in Out_SOURCE, its version in
# Out_VERSION.
function(zelk_debian_source_of Package Out)
  execute_process(COMMAND dpkg-query -W "-f=\${source:Package};\${source:Version}" ${Package}
                  OUTPUT_VARIABLE Source OUTPUT_STRIP_TRAILING_WHITESPACE)
  list(GET Source 0 Name)
  list(GET Source 1 Version)
  set(${Out}_SOURCE ${Name} PARENT_SCOPE)
  set(${Out}_VERSION ${Version} PARENT_SCOPE)
endfunction()

# The Debian package that installed File, in OutPackage; its source package's name and version
# in OutPackage_SOURCE and OutPackage_VERSION.
function(zelk_debian_package_of File OutPackage)
  file(REAL_PATH ${File} Real)
  execute_process(COMMAND dpkg-query -S ${Real} OUTPUT_VARIABLE Owner RESULT_VARIABLE Failed
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(Failed)
    message(FATAL_ERROR "No Debian package holds ${Real}; the archive names the sources of what "
                        "it ships from Debian's packages")
  endif()
  string(REGEX REPLACE ":.*" "" Package "${Owner}")
  zelk_debian_source_of(${Package} ${OutPackage})
  set(${OutPackage} ${Package} PARENT_SCOPE)
  set(${OutPackage}_SOURCE ${${OutPackage}_SOURCE} PARENT_SCOPE)
  set(${OutPackage}_VERSION ${${OutPackage}_VERSION} PARENT_SCOPE)
endfunction()

# Licences: Debian's copyright file of each package the shipped files come from (it names every
# source file's licence), the licence texts those files refer to, and Qt's own licence texts,
# kept from its source when it was built (scripts/windows-qt.sh).
set(ZelkLicences ${ZelkArchiveFiles}/licences)
file(REMOVE_RECURSE ${ZelkLicences})
zelk_debian_source_of(qt6-base-dev Qt)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE GccRuntime OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread-1.dll
                OUTPUT_VARIABLE Winpthreads OUTPUT_STRIP_TRAILING_WHITESPACE)
zelk_debian_package_of(${GccRuntime} Gcc)
zelk_debian_package_of(${Winpthreads} Winpthreads)
set(Copyrights "qt6-base-dev:Qt" "${Gcc}:MinGW-w64/gcc-runtime" "${Winpthreads}:MinGW-w64/winpthreads")
foreach(Entry IN LISTS Copyrights)
  string(REPLACE ":" ";" Entry ${Entry})
  list(GET Entry 0 Package)
  list(GET Entry 1 Into)
  if(NOT EXISTS /usr/share/doc/${Package}/copyright)
    message(FATAL_ERROR "/usr/share/doc/${Package}/copyright is missing")
  endif()
  configure_file(/usr/share/doc/${Package}/copyright ${ZelkLicences}/${Into}/debian-copyright.txt
                 COPYONLY)
endforeach()
foreach(Licence GPL-2 GPL-3 LGPL-2.1 LGPL-3 Apache-2.0 GFDL-1.2 GFDL-1.3)
  configure_file(/usr/share/common-licenses/${Licence}
                 ${ZelkLicences}/common-licenses/${Licence}.txt COPYONLY)
endforeach()
if(NOT EXISTS ${ZelkWindowsQt}/licenses/LICENSES)
  message(FATAL_ERROR "${ZelkWindowsQt} has no licence texts: run scripts/windows-qt.sh")
endif()
file(READ ${PROJECT_SOURCE_DIR}/packaging/SOURCES.txt SourcesText)
file(CONFIGURE OUTPUT ${ZelkLicences}/SOURCES.txt CONTENT "${SourcesText}" @ONLY
     NEWLINE_STYLE CRLF)
install(DIRECTORY ${ZelkLicences}/ DESTINATION licences)
install(DIRECTORY ${ZelkWindowsQt}/licenses/ DESTINATION licences/Qt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ZelkGrid)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ZelkGrid-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# Where cpack leaves the archive, for the tests of what it holds (before CPack's module, which
# changes the name while it writes the source package's configuration).
set(ZELK_ARCHIVE_NAME ${CPACK_PACKAGE_FILE_NAME})
set(ZELK_ARCHIVE ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip)
include(CPack)
