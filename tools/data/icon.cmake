# SPDX-License-Identifier: MIT
# The hero's icon from the tile sheet: mkicons draws the desktop icons
# (cmake/install.cmake) and the Windows program's quarrowind.ico.
add_executable(mkicons ${CMAKE_SOURCE_DIR}/tools/data/mkicons.cpp)
target_link_libraries(mkicons PRIVATE PNG::PNG)

set(QW_ICON ${CMAKE_BINARY_DIR}/quarrowind.ico)
add_custom_command(
  OUTPUT ${QW_ICON}
  COMMAND mkicons ${QD_DATA_DIR}/qd_col.png --ico ${QW_ICON}
  DEPENDS mkicons ${QD_DATA_DIR}/qd_col.png
  COMMENT "Making the Windows icon from the tile sheet"
  VERBATIM)
