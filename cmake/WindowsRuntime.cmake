# What a Windows program built with MinGW-w64 needs beside it to start on a Windows that has none
# of the build tools: Qt's libraries and the plugins it loads from folders beside the program
# (the platform, the Windows style, and the reader of the .ico main icon), and the compiler's
# runtime libraries.

# Copies the runtime into Folder whenever Target is built, with the libraries of the further
# Qt modules named after Folder (Test, for the test programs).
function(zelk_windows_runtime Target Folder)
  set(Dlls $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>)
  foreach(Module ${ARGN})
    list(APPEND Dlls $<TARGET_FILE:Qt6::${Module}>)
  endforeach()
  foreach(Name libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${Name}
                    OUTPUT_VARIABLE Found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${Found}" OR NOT EXISTS "${Found}")
      message(FATAL_ERROR "The compiler's runtime library ${Name} was not found")
    endif()
    list(APPEND Dlls "${Found}")
  endforeach()
  add_custom_command(TARGET ${Target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${Folder}/platforms ${Folder}/styles
            ${Folder}/imageformats
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${Dlls} ${Folder}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>
            ${Folder}/platforms
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>
            ${Folder}/styles
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Qt6::QICOPlugin>
            ${Folder}/imageformats
    VERBATIM)
endfunction()
