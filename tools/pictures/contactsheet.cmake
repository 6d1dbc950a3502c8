# SPDX-License-Identifier: MIT
# contactsheet.cmake -- the contact sheet of every room, drawn by the
# game's renderer: make -C build contact-sheet writes build/contact/.
add_executable(contactsheet EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tools/pictures/contactsheet.cpp)
target_link_libraries(contactsheet PRIVATE qwgame)

add_custom_target(contact-sheet
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/contact
  COMMAND contactsheet ${CMAKE_BINARY_DIR}/contact
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/contact/final
  COMMAND contactsheet ${CMAKE_BINARY_DIR}/contact/final --final
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS contactsheet qddat
  COMMENT "Drawing every room into build/contact/world.png and level.png"
  VERBATIM)
