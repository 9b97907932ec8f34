# The checks of the sources themselves, as tests with labels of their own: every C++ file in
# clang-format's style (.clang-format), and the product code under clang-tidy with the checks of
# .clang-tidy, as this build compiles it (scripts/tidy.py, which needs the build done first).

find_program(ZELK_CLANG_FORMAT clang-format REQUIRED)
add_test(NAME format.Check
  COMMAND ${CMAKE_COMMAND} -D CLANG_FORMAT=${ZELK_CLANG_FORMAT} -D SOURCE=${PROJECT_SOURCE_DIR}
          -P ${PROJECT_SOURCE_DIR}/cmake/FormatCheck.cmake)
set_tests_properties(format.Check PROPERTIES LABELS format TIMEOUT 300)

find_program(ZELK_CLANG_TIDY clang-tidy REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME tidy.Check
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/tidy.py ${CMAKE_BINARY_DIR})
set_tests_properties(tidy.Check PROPERTIES LABELS tidy TIMEOUT 3600
                     ENVIRONMENT "ZELK_CLANG_TIDY=${ZELK_CLANG_TIDY}")
