# Manual pages are installed compressed, as man finds them and as Debian wants them: gzip -n
# keeps the build's time and the file's name out of the archive, so it is the same each build.
find_program(POPURAN_GZIP gzip)

# Compresses PAGE (a file the build makes or a source file) and installs it into section 1.
function(popuran_install_manual_page target page)
  if(NOT POPURAN_GZIP)
    message(STATUS "gzip missing: the manual page ${page} is not installed")
    return()
  endif()
  get_filename_component(name ${page} NAME)
  set(compressed ${PROJECT_BINARY_DIR}/man/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
                     COMMAND ${POPURAN_GZIP} -9 -n -c ${page} > ${compressed}
                     DEPENDS ${page} VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
