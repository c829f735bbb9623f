# Installing Zephra on Linux: the program, its menu entry, icons, AppStream
# metainfo and man page, and a Debian package of all of it made by CPack
# (cpack -G DEB in the build folder, or bash tools/package.sh linux).
include(GNUInstallDirs)

# Two packages: zephra, the game, and zephra-board, the server of the board
# of best games (what the game installs is the game's unless said).
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME game)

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

# The board: the server, its manual page, its service and the nginx site to
# put in front of it; the browser build of the game when one is given
# (-DZEPHRA_BOARD_WEB=dist/web, after tools/web.sh), to watch games in.
set(ZEPHRA_BOARD_WEB "" CACHE PATH "The browser build the board serves at /play/")
if(TARGET zephra-board)
  install(TARGETS zephra-board RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT board)
  set(BOARD_MAN_PAGE ${CMAKE_BINARY_DIR}/zephra-board.1.gz)
  add_custom_command(OUTPUT ${BOARD_MAN_PAGE}
    COMMAND gzip -9nc ${PACKAGING_DIR}/zephra-board.1 > ${BOARD_MAN_PAGE}
    DEPENDS ${PACKAGING_DIR}/zephra-board.1
    VERBATIM)
  add_custom_target(board_man_page ALL DEPENDS ${BOARD_MAN_PAGE})
  install(FILES ${BOARD_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT board)
  install(FILES ${PACKAGING_DIR}/zephra-board.service DESTINATION /lib/systemd/system COMPONENT board)
  install(FILES ${PACKAGING_DIR}/zephra-board.nginx DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zephra-board/examples
          COMPONENT board)
  install(FILES ${PACKAGING_DIR}/copyright ${CHANGELOG} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zephra-board
          COMPONENT board)
  if(ZEPHRA_BOARD_WEB)
    install(DIRECTORY ${ZEPHRA_BOARD_WEB}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zephra-board/web COMPONENT board)
  endif()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zephra)
set(CPACK_PACKAGE_VENDOR "Zephra developers")
# Each package's description: its first line the summary.
set(CPACK_DEBIAN_GAME_DESCRIPTION
  "vertically scrolling shoot-'em-up\n"
  "Fly a small fighter up over a city seen from above and shoot down waves of\n"
  "enemy craft, missile rains and two bosses, with the keyboard or a joystick.")
string(JOIN "" CPACK_DEBIAN_GAME_DESCRIPTION ${CPACK_DEBIAN_GAME_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zephra developers <developers@zephra.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The libraries (SDL2 and its companions, fontconfig, the C and C++ runtimes)
# come from dpkg-shlibdeps with the versions the program was linked against;
# the font is opened at run time, so no linker sees it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS fonts-ipafont-gothic)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS OFF)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME zephra)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_COMPONENTS_ALL game)
if(TARGET zephra-board)
  list(APPEND CPACK_COMPONENTS_ALL board)
  set(CPACK_DEBIAN_BOARD_PACKAGE_NAME zephra-board)
  set(CPACK_DEBIAN_BOARD_PACKAGE_SECTION net)
  string(JOIN "" CPACK_DEBIAN_BOARD_DESCRIPTION
    "server of the board of best Zephra games\n"
    "Keeps the best games from every player of Zephra. Each game is sent as\n"
    "its replay and played through with the game's own code, and entered with\n"
    "the score the replay plays to; every entry can be watched in the browser\n"
    "build of the game. Its table is kept in SQLite, or in PostgreSQL for\n"
    "several servers.")
endif()
include(CPack)
