# What a Windows program built with MinGW-w64 needs beside it to start on a Windows that has none
# of the build tools: Qt's libraries and the plugins it loads from folders beside the program
# (the platform, the Windows style, and the reader of the .ico main icon), and the compiler's
# runtime libraries.

# The compiler's runtime libraries, without their debugging sections (most of their size), in
# a folder of the build's own; their paths in OutVar.
function(zelk_compiler_runtime OutVar)
  set(Runtime)
  foreach(Name libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${Name}
                    OUTPUT_VARIABLE Found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${Found}" OR NOT EXISTS "${Found}")
      message(FATAL_ERROR "The compiler's runtime library ${Name} was not found")
    endif()
    set(Stripped ${CMAKE_BINARY_DIR}/compiler-runtime/${Name})
    if(NOT EXISTS ${Stripped} OR ${Found} IS_NEWER_THAN ${Stripped})
      file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/compiler-runtime)
      execute_process(COMMAND ${CMAKE_STRIP} --strip-debug -o ${Stripped} ${Found}
                      RESULT_VARIABLE Failed)
      if(Failed)
        message(FATAL_ERROR "${CMAKE_STRIP} could not strip ${Found}")
      endif()
    endif()
    list(APPEND Runtime ${Stripped})
  endforeach()
  set(${OutVar} ${Runtime} PARENT_SCOPE)
endfunction()

# Copies the runtime into Folder whenever Target is built, with the libraries of the further
# Qt modules named after Folder (Test, for the test programs).
function(zelk_windows_runtime Target Folder)
  set(Dlls $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>)
  foreach(Module ${ARGN})
    list(APPEND Dlls $<TARGET_FILE:Qt6::${Module}>)
  endforeach()
  zelk_compiler_runtime(Runtime)
  list(APPEND Dlls ${Runtime})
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

# Install rules that put the same files beside the installed program.
function(zelk_install_windows_runtime)
  zelk_compiler_runtime(Runtime)
  install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
                ${Runtime} DESTINATION .)
  install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
  install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
  install(FILES $<TARGET_FILE:Qt6::QICOPlugin> DESTINATION imageformats)
endfunction()
