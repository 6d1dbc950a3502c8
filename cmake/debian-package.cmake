# SPDX-License-Identifier: MIT
# Run by CPack in the staging folder of the Debian package, after the
# install rules and before the package is made: Debian keeps games in
# /usr/games, and a package's changelog as changelog.Debian.gz. The
# program finds its data as ../share/quarrowind either way.
set(usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr)
if(NOT EXISTS ${usr}/${CPACK_QW_BIN_DIR}/quarrowind)
  message(FATAL_ERROR "no ${usr}/${CPACK_QW_BIN_DIR}/quarrowind to move to games/")
endif()
file(MAKE_DIRECTORY ${usr}/games)
file(RENAME ${usr}/${CPACK_QW_BIN_DIR}/quarrowind ${usr}/games/quarrowind)
file(GLOB left ${usr}/${CPACK_QW_BIN_DIR}/*)
if(NOT left)
  file(REMOVE_RECURSE ${usr}/${CPACK_QW_BIN_DIR})
endif()
file(COPY ${CPACK_QW_DEBIAN_CHANGELOG} DESTINATION ${usr}/${CPACK_QW_DOC_DIR})
