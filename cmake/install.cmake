# What `cmake --install` puts under the prefix, and the Debian package CPack makes of it.
# The programs find their data relative to their own location (bin/../share/zavik), so
# the tree may be installed under any prefix.

include(GNUInstallDirs)

install(FILES data/FONT-LICENSE DESTINATION share/zavik)
install(FILES README.md docs/user-guide.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/images DESTINATION ${CMAKE_INSTALL_DOCDIR} OPTIONAL)

# The example applications, assembled, with their symbols (.sym, .map) and the ELF of the
# C ones (the debugger's names and source lines), and their sources (the folders of
# objects that older builds kept beside the images are left out).
install(DIRECTORY ${CMAKE_BINARY_DIR}/examples/ DESTINATION share/zavik/examples
  FILES_MATCHING PATTERN "*.bin" PATTERN "*.sym" PATTERN "*.map" PATTERN "*.elf"
  PATTERN "CMakeFiles" EXCLUDE PATTERN "*.objs" EXCLUDE)
file(GLOB ZAVIK_EXAMPLE_SOURCES ${CMAKE_SOURCE_DIR}/examples/*.asm ${CMAKE_SOURCE_DIR}/examples/*.c)
install(FILES ${ZAVIK_EXAMPLE_SOURCES} DESTINATION share/zavik/examples)

# Desktop integration: the menu entry and the type of ZAVIK images (the icon is made and
# installed by tools/).
install(FILES data/zavik.desktop DESTINATION share/applications)
install(FILES data/zavik-mime.xml DESTINATION share/mime/packages RENAME zavik.xml)

# Manual pages, with the project's version.
foreach(page zavik.1 zavik-run.1 zavik-check.1)
  set(ZAVIK_VERSION ${PROJECT_VERSION})
  configure_file(docs/man/${page} ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# cpack -G DEB
set(CPACK_PACKAGE_NAME zavik)
set(CPACK_PACKAGE_VENDOR "ZAVIK player developers")
set(CPACK_PACKAGE_CONTACT "ZAVIK player developers <zavik@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player for applications written for the ZAVIK operating system")
set(CPACK_PACKAGE_DESCRIPTION "zavik runs ZAVIK applications, 32-bit x86 images, on the desktop: it interprets
their code and carries out their system calls (windows, text and pixel boxes, keys, mouse,
timers, tones, files), with a debug console. zavik-run is the same player without a
desktop, for scripts and tests. An SDK for NASM and C and example applications are included.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Beyond the libraries the programs link (which the shared-library scan names): the plug-ins
# Qt loads at run time (the platform plug-ins; the multimedia plug-ins ship in
# libqt6multimedia6, whose tones play through a PulseAudio server), and the Japanese fonts
# the application's text is drawn in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-ipafont-gothic, fonts-ipafont-mincho")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, pulseaudio | pipewire-pulse")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "nasm, gcc-multilib")
set(CPACK_GENERATOR DEB)
include(CPack)
