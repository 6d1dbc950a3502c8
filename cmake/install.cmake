# SPDX-License-Identifier: MIT
# Installing the game as a Linux program. `cmake --install build --prefix P`
# puts the program in P/bin, its data in P/share/quarrowind (the folder
# qddat/, or with QW_INSTALL_ARCHIVE the keyed archive qddat.dat), and the
# desktop entry, the icons and the AppStream metadata where desktops look
# for them. The installed program plays in the player's own folder
# (platform/home.cpp). `cpack -G DEB` in the build folder (./package) makes
# the Debian package from the same rules.
include(GNUInstallDirs)

set(QW_APP_ID "org.quarrowind.Quarrowind" CACHE STRING
  "Desktop and AppStream id: the names of the desktop entry, the icon and the metadata")
option(QW_INSTALL_ARCHIVE "Install the data as the keyed archive qddat.dat rather than the folder qddat/" OFF)
set(QW_PACKAGE_CONTACT "Quarrowind developers <quarrowind@localhost>" CACHE STRING
  "Maintainer of the Debian package")
if(PROJECT_VERSION)
  set(QW_PACKAGE_VERSION ${PROJECT_VERSION})
else()
  set(QW_PACKAGE_VERSION 0.1.0)
endif()

set(QW_INSTALL_DATA ${CMAKE_INSTALL_DATADIR}/quarrowind)
# The program finds its data from where it lies, so the whole install can
# be moved and `--prefix` chosen at install time.
file(RELATIVE_PATH QW_DATA_FROM_BIN /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${QW_INSTALL_DATA})
set_property(SOURCE platform/home.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  QW_INSTALL_DATA_FROM_BIN="${QW_DATA_FROM_BIN}")

# The icon, from the tile sheet's hero, at the usual sizes of an icon theme
# (mkicons is built by tools/icon.cmake).
set(QW_ICON_DIR ${CMAKE_BINARY_DIR}/icons/hicolor)
set(QW_ICONS "")
foreach(size 16 32 48 64 128 256 512)
  list(APPEND QW_ICONS ${QW_ICON_DIR}/${size}x${size}/apps/${QW_APP_ID}.png)
endforeach()
add_custom_command(
  OUTPUT ${QW_ICONS}
  COMMAND mkicons ${QD_DATA_DIR}/qd_col.png ${QW_ICON_DIR} ${QW_APP_ID}
  DEPENDS mkicons ${QD_DATA_DIR}/qd_col.png
  COMMENT "Drawing the desktop icons from the tile sheet"
  VERBATIM)
add_custom_target(qwicons ALL DEPENDS ${QW_ICONS})
# After the data, or the two targets would each draw the tile sheet at once.
add_dependencies(qwicons qddat)

configure_file(${CMAKE_SOURCE_DIR}/cmake/quarrowind.desktop.in
  ${CMAKE_BINARY_DIR}/${QW_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/quarrowind.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/${QW_APP_ID}.metainfo.xml @ONLY)

install(TARGETS quarrowind RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(QW_INSTALL_ARCHIVE)
  add_custom_target(qwinstallarchive ALL)
  add_dependencies(qwinstallarchive qddat-archive)
  install(FILES ${CMAKE_BINARY_DIR}/qddat.dat DESTINATION ${QW_INSTALL_DATA})
else()
  # The files the build makes, by name: nothing else that lies in qddat/.
  get_property(QW_INSTALL_DATA_FILES GLOBAL PROPERTY QW_DATA_FILES)
  install(FILES ${QW_INSTALL_DATA_FILES} DESTINATION ${QW_INSTALL_DATA}/qddat)
endif()
install(FILES ${CMAKE_BINARY_DIR}/${QW_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/${QW_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${QW_ICON_DIR} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# The tests install into a scratch prefix and pack a package of their own.
if(QW_INSTALL_ARCHIVE)
  set(QW_ARCHIVE_INSTALLED 1)
else()
  set(QW_ARCHIVE_INSTALLED 0)
endif()
set_property(SOURCE tests/test_install.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  QW_CMAKE="${CMAKE_COMMAND}" QW_CPACK="${CMAKE_CPACK_COMMAND}" QW_APP_ID="${QW_APP_ID}"
  QW_ARCHIVE_INSTALLED=${QW_ARCHIVE_INSTALLED})

# The Debian package: dpkg-shlibdeps finds the libraries it needs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarrowind)
set(CPACK_PACKAGE_VERSION ${QW_PACKAGE_VERSION})
set(CPACK_PACKAGE_CONTACT ${QW_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "top-down action-adventure with four elements and forty spells")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "A hero, seen from above, walks through the rooms of a world map and of\neight levels below it, jumps over chasms and holes, shoots with one of\nfour elements, and casts spells by entering sequences of directions.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
include(CPack)
