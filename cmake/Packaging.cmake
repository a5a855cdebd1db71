# The packages, made with CPack from what the install rules lay out: a Debian package of the Linux
# build, and a zip of the Windows build's two programs with their documents. scripts/package.sh
# configures the builds for them and writes both into dist/.
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${POPURAN_AUTHORS}")
set(CPACK_PACKAGE_CONTACT "${POPURAN_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "character sets for the desktop companion 窓辺のこびと from ToHeart2")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win64)
  # Unpacked, the programs stand in a folder of that name.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries the programs link come from the programs themselves. Besides them: the xcb
  # platform plugin Qt loads to show the window, and a Japanese font that the window's font
  # stands for (InstallFontSubstitutes: IPAPGothic first, Noto Sans CJK JP next). Qt's own
  # dialogs speak Japanese with Qt's translations.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-ipafont-gothic | fonts-noto-cjk")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
  # The extended description; CPack puts the summary above it.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "popuran makes a character set for the desktop companion program 窓辺のこびと
out of the four pictures of one character that the game ToHeart2 keeps in
its archive: three 160x160 pictures and the character file 000.NAD, written
into the folder B beside the companion program. It reads the archive in
place and never changes it.

The package holds the window program, popuran, and the command-line tool,
popuran-cli, which can also make a character file from a picture of one's
own, check one, and draw a contact sheet of a set.")
endif()

include(CPack)
