# SPDX-License-Identifier: MIT
# Installing the game as a Linux program. `cmake --install build --prefix P`
# puts the program in P/bin, its data in P/share/quarrowind (the folder
# qddat/, or with QW_INSTALL_ARCHIVE the keyed archive qddat.dat), the
# manual page, the copyright file and the changelog, and the desktop entry,
# the icons and the AppStream metadata where desktops look for them. The
# installed program plays in the player's own folder (platform/home.cpp).
# `cpack -G DEB` in the build folder (./package) makes the Debian package
# from the same rules, with the program in /usr/games as Debian's games
# have it and the Debian changelog beside the copyright file
# (cmake/debian-package.cmake).
include(GNUInstallDirs)

# Who makes and answers for the build: a distribution or a store that
# builds the game sets its own. The app id names the desktop entry, the
# icon and the metadata; a store that wants ids under a domain of its own
# (a Flatpak remote, say) gives one here.
set(QW_APP_ID "org.quarrowind.quarrowind" CACHE STRING
  "Desktop and AppStream id: the names of the desktop entry, the icon and the metadata")
set(QW_PACKAGE_CONTACT "The Quarrowind authors <authors@quarrowind.org>" CACHE STRING
  "Maintainer of the Debian package, and the contact of the copyright file and the metadata")
# Build folders made before 1.0 still hold the old defaults: an address no
# mail reaches, an id with a capital that AppStream frowns on.
if(QW_PACKAGE_CONTACT STREQUAL "Quarrowind developers <quarrowind@localhost>")
  set_property(CACHE QW_PACKAGE_CONTACT PROPERTY VALUE "The Quarrowind authors <authors@quarrowind.org>")
endif()
if(QW_APP_ID STREQUAL "org.quarrowind.Quarrowind")
  set_property(CACHE QW_APP_ID PROPERTY VALUE "org.quarrowind.quarrowind")
endif()
set(QW_PACKAGE_REVISION "1" CACHE STRING "Debian revision of the package (VERSION-REVISION)")
set(QW_DEVELOPER "The Quarrowind authors" CACHE STRING "Developer named in the AppStream metadata")
set(QW_HOMEPAGE_URL "https://quarrowind.org/" CACHE STRING "The game's homepage")
set(QW_BUGTRACKER_URL "https://quarrowind.org/bugs/" CACHE STRING "Where players report bugs")
set(QW_SCREENSHOT_URL "https://quarrowind.org/gallery/" CACHE STRING
  "Folder on the web that holds the gallery's pictures (docs/gallery/*.png) for the metadata's screenshots")
option(QW_INSTALL_ARCHIVE "Install the data as the keyed archive qddat.dat rather than the folder qddat/" OFF)
if(QW_PACKAGE_CONTACT MATCHES "<([^>]*)>")
  set(QW_CONTACT_MAIL ${CMAKE_MATCH_1})
else()
  message(FATAL_ERROR "QW_PACKAGE_CONTACT must be \"Name <address>\"")
endif()
include(${CMAKE_SOURCE_DIR}/cmake/release.cmake)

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

# The manual page and the upstream changelog, compressed as Debian wants
# them (without a time stamp, so every build makes the same bytes).
configure_file(${CMAKE_SOURCE_DIR}/docs/quarrowind.6 ${CMAKE_BINARY_DIR}/man/quarrowind.6 @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/man/quarrowind.6.gz
  COMMAND gzip -9 -n -f -k ${CMAKE_BINARY_DIR}/man/quarrowind.6
  DEPENDS ${CMAKE_BINARY_DIR}/man/quarrowind.6
  VERBATIM)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz
  COMMAND sh -c "gzip -9 -n -c \"$1\" > changelog.gz && gzip -9 -n -c changelog.Debian > changelog.Debian.gz"
          sh ${CMAKE_SOURCE_DIR}/CHANGELOG.md
  DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_BINARY_DIR}/debian/changelog.Debian
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/debian
  VERBATIM)
add_custom_target(qwdocs ALL DEPENDS ${CMAKE_BINARY_DIR}/man/quarrowind.6.gz
  ${CMAKE_BINARY_DIR}/debian/changelog.gz ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)

install(TARGETS quarrowind RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/man/quarrowind.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_BINARY_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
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
foreach(size 16 32 48 64 128 256 512)
  install(FILES ${QW_ICON_DIR}/${size}x${size}/apps/${QW_APP_ID}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The tests install into a scratch prefix and pack a package of their own.
if(QW_INSTALL_ARCHIVE)
  set(QW_ARCHIVE_INSTALLED 1)
else()
  set(QW_ARCHIVE_INSTALLED 0)
endif()
set_property(SOURCE tests/test_install.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  QW_CMAKE="${CMAKE_COMMAND}" QW_CPACK="${CMAKE_CPACK_COMMAND}" QW_APP_ID="${QW_APP_ID}"
  QW_PACKAGE_VERSION="${PROJECT_VERSION}-${QW_PACKAGE_REVISION}"
  QW_ARCHIVE_INSTALLED=${QW_ARCHIVE_INSTALLED})

# The Debian package: dpkg-shlibdeps finds the libraries it needs;
# cmake/debian-package.cmake moves the program to games/ and adds the
# Debian changelog in the staging folder, before the package is made.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarrowind)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QW_PACKAGE_REVISION})
set(CPACK_PACKAGE_CONTACT ${QW_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QW_HOMEPAGE_URL})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "top-down action-adventure with four elements and forty spells")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "A hero, seen from above, walks through the rooms of a world map and of\neight levels below it, jumps over chasms and holes, shoots with one of\nfour elements, and casts spells by entering sequences of directions.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/debian-package.cmake)
set(CPACK_QW_BIN_DIR ${CMAKE_INSTALL_BINDIR})
set(CPACK_QW_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_QW_DEBIAN_CHANGELOG ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)
include(CPack)
