# Installing Zephra on Linux: the program, its menu entry, icons, AppStream
# metainfo and man page, and a Debian package of all of it made by CPack
# (cpack -G DEB in the build folder, or bash tools/package.sh linux).
include(GNUInstallDirs)

set(ZEPHRA_APP_ID org.zephra.Zephra)
set(PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

# A game, where Debian keeps games (on the path of every user).
install(TARGETS zephra RUNTIME DESTINATION games)
install(FILES ${PACKAGING_DIR}/${ZEPHRA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PACKAGING_DIR}/${ZEPHRA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48 64 128 256)
  install(FILES ${PACKAGING_DIR}/icons/${size}x${size}/zephra.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
# Compressed as Debian keeps manual pages; man reads it either way.
set(MAN_PAGE ${CMAKE_BINARY_DIR}/zephra.6.gz)
add_custom_command(OUTPUT ${MAN_PAGE}
  COMMAND gzip -9nc ${PACKAGING_DIR}/zephra.6 > ${MAN_PAGE}
  DEPENDS ${PACKAGING_DIR}/zephra.6
  VERBATIM)
add_custom_target(man_page ALL DEPENDS ${MAN_PAGE})
install(FILES ${MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# The licence and the history, where Debian keeps a package's documents.
set(CHANGELOG ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${CHANGELOG}
  COMMAND gzip -9nc ${PACKAGING_DIR}/changelog > ${CHANGELOG}
  DEPENDS ${PACKAGING_DIR}/changelog
  VERBATIM)
add_custom_target(changelog ALL DEPENDS ${CHANGELOG})
install(FILES ${PACKAGING_DIR}/copyright ${CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zephra)
set(CPACK_PACKAGE_VENDOR "Zephra developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "vertically scrolling shoot-'em-up")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Fly a small fighter up over a city seen from above and shoot down waves of\n"
  "enemy craft, missile rains and two bosses, with the keyboard or a joystick.")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zephra developers <developers@zephra.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The libraries (SDL2 and its companions, fontconfig, the C and C++ runtimes)
# come from dpkg-shlibdeps with the versions the program was linked against;
# the font is opened at run time, so no linker sees it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-ipafont-gothic)
include(CPack)
