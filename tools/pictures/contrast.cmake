# SPDX-License-Identifier: MIT
# contrast.cmake -- the contact sheet of every sprite over the floors it
# meets: make -C build contrast-sheet writes build/contrast-sheet.png.
add_executable(contrastsheet ${CMAKE_SOURCE_DIR}/tools/pictures/contrastsheet.cpp)
target_link_libraries(contrastsheet PRIVATE qwgame)
add_custom_target(contrast-sheet
  COMMAND contrastsheet --scale 2 ${CMAKE_BINARY_DIR}/contrast-sheet.png
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS contrastsheet qddat
  COMMENT "Drawing the contrast sheet build/contrast-sheet.png"
  VERBATIM)
