# Windows shows a program's icon, version, description and copyright from its resources; each
# program gets them from one template, with the project's version and LICENSE, and the icon made
# at build time from the window's icon (src/qt/popuran.xpm), the picture every front end shows.
if(WIN32)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(POPURAN_WINDOWS_ICON ${PROJECT_BINARY_DIR}/icons/popuran.ico)
  add_custom_command(OUTPUT ${POPURAN_WINDOWS_ICON}
                     COMMAND Python3::Interpreter -B ${PROJECT_SOURCE_DIR}/cmake/scripts/make-ico.py
                             ${PROJECT_SOURCE_DIR}/src/qt/popuran.xpm ${POPURAN_WINDOWS_ICON}
                     DEPENDS ${PROJECT_SOURCE_DIR}/cmake/scripts/make-ico.py
                             ${PROJECT_SOURCE_DIR}/cmake/scripts/xpm.py ${PROJECT_SOURCE_DIR}/src/qt/popuran.xpm
                     VERBATIM)
  add_custom_target(popuran-windows-icon DEPENDS ${POPURAN_WINDOWS_ICON})
endif()

function(popuran_add_version_resource target description)
  set(POPURAN_RC_NAME ${target})
  set(POPURAN_RC_FILE ${target}.exe)
  set(POPURAN_RC_DESCRIPTION "${description}")
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/Version.rc.in ${resource} @ONLY)
  target_sources(${target} PRIVATE ${resource})
  # The icon's identifier comes from the window program's resource header.
  set_property(SOURCE ${resource} APPEND PROPERTY INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}/src)
  set_property(SOURCE ${resource} APPEND PROPERTY OBJECT_DEPENDS ${POPURAN_WINDOWS_ICON}
                                                                ${PROJECT_SOURCE_DIR}/src/win32/Resource.h)
  add_dependencies(${target} popuran-windows-icon)
endfunction()
