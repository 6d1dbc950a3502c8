# The program's icon for Windows, quarrowind.ico, made from the tile sheet.
add_executable(mkicon ${CMAKE_SOURCE_DIR}/tools/mkicon.cpp)
target_link_libraries(mkicon PRIVATE PNG::PNG)

set(QW_ICON ${CMAKE_BINARY_DIR}/quarrowind.ico)
add_custom_command(
  OUTPUT ${QW_ICON}
  COMMAND mkicon ${QD_DATA_DIR}/qd_col.png ${QW_ICON}
  DEPENDS mkicon ${QD_DATA_DIR}/qd_col.png
  COMMENT "Making the icon from the tile sheet"
  VERBATIM)
