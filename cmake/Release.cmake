# Facts of the release that live in the project's documents.
#
# The release's date, from the latest entry of CHANGELOG.md ("## VERSION — YYYY-MM-DD"), which
# must be the project's version: a new version is not built before its changes are written down.
# Sets POPURAN_RELEASE_DATE.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md POPURAN_CHANGELOG_HEADINGS REGEX "^## "
     ENCODING UTF-8)
list(GET POPURAN_CHANGELOG_HEADINGS 0 POPURAN_LATEST_CHANGE)
if(NOT POPURAN_LATEST_CHANGE MATCHES "^## ([0-9.]+) — ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
  message(FATAL_ERROR "CHANGELOG.md: the latest entry '${POPURAN_LATEST_CHANGE}' is not "
                      "'## VERSION — YYYY-MM-DD'")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md's latest entry is ${CMAKE_MATCH_1}, the project's version "
                      "${PROJECT_VERSION}: write down the changes of ${PROJECT_VERSION} first")
endif()
set(POPURAN_RELEASE_DATE ${CMAKE_MATCH_2})

# The copyright holders, from LICENSE ("Copyright (c) YEAR HOLDERS"). Sets POPURAN_COPYRIGHT
# ("YEAR HOLDERS") and POPURAN_AUTHORS ("HOLDERS").
file(READ ${PROJECT_SOURCE_DIR}/LICENSE POPURAN_LICENSE_TEXT)
if(NOT POPURAN_LICENSE_TEXT MATCHES "Copyright \\(c\\) (([0-9, -]+) ([^\n]*))")
  message(FATAL_ERROR "LICENSE: no line 'Copyright (c) YEAR HOLDERS'")
endif()
set(POPURAN_COPYRIGHT "${CMAKE_MATCH_1}")
set(POPURAN_AUTHORS "${CMAKE_MATCH_3}")
