# SPDX-License-Identifier: MIT
# The tile sheet qd_col.png, drawn as text in assets/tiles/ and packed by
# mktiles at build time.

add_executable(mktiles ${CMAKE_SOURCE_DIR}/tools/data/mktiles.cpp)
target_link_libraries(mktiles PRIVATE PNG::PNG)

file(GLOB QW_TILE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/tiles/*.txt)

add_custom_command(
  OUTPUT ${QD_DATA_DIR}/qd_col.png
  COMMAND mktiles ${CMAKE_SOURCE_DIR}/assets/tiles ${QD_DATA_DIR}/qd_col.png
  DEPENDS mktiles ${QW_TILE_SOURCES}
  COMMENT "Drawing the tile sheet qd_col.png"
  VERBATIM)

set_property(GLOBAL APPEND PROPERTY QW_DATA_FILES ${QD_DATA_DIR}/qd_col.png)
