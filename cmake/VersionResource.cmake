# Windows shows a program's version, description and copyright from its version resource; each
# program gets one made from the project's version and LICENSE.
function(popuran_add_version_resource target description)
  set(POPURAN_RC_NAME ${target})
  set(POPURAN_RC_FILE ${target}.exe)
  set(POPURAN_RC_DESCRIPTION "${description}")
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/Version.rc.in ${resource} @ONLY)
  target_sources(${target} PRIVATE ${resource})
endfunction()
