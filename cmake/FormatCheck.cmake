# cmake -D CLANG_FORMAT=<clang-format> -D SOURCE=<checkout> -P FormatCheck.cmake
# Fails, naming each place, when a C++ file of the checkout is not as clang-format would write
# it. The files are those git tracks, or without git every .cpp and .h of the code's folders.
execute_process(COMMAND git ls-files -- "*.cpp" "*.h" WORKING_DIRECTORY ${SOURCE}
                OUTPUT_VARIABLE Files RESULT_VARIABLE Failed OUTPUT_STRIP_TRAILING_WHITESPACE)
if(Failed OR Files STREQUAL "")
  file(GLOB_RECURSE Files RELATIVE ${SOURCE} ${SOURCE}/toolkit/*.cpp ${SOURCE}/toolkit/*.h
       ${SOURCE}/import/*.cpp ${SOURCE}/import/*.h ${SOURCE}/ui/*.cpp ${SOURCE}/ui/*.h
       ${SOURCE}/app/*.cpp ${SOURCE}/app/*.h ${SOURCE}/tests/*.cpp ${SOURCE}/tests/*.h
       ${SOURCE}/bench/*.cpp ${SOURCE}/bench/*.h)
else()
  string(REPLACE "\n" ";" Files "${Files}")
endif()
list(LENGTH Files Count)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${Files} WORKING_DIRECTORY ${SOURCE}
                RESULT_VARIABLE Failed)
if(Failed)
  message(FATAL_ERROR "Not formatted as .clang-format says (clang-format -i fixes it)")
endif()
message("${Count} files formatted as .clang-format says")
