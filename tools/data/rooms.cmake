# SPDX-License-Identifier: MIT
# rooms.cmake -- builds the room tables (RoomBlockData, RoomDescriptors)
# from the room pictures in assets/rooms at build time.
add_executable(mkrooms ${CMAKE_SOURCE_DIR}/tools/data/mkrooms.cpp)

file(GLOB QW_ROOM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/rooms/*.txt)
list(SORT QW_ROOM_SOURCES)
set(QW_ROOM_DATA ${CMAKE_BINARY_DIR}/generated/roomdata.cpp)

add_custom_command(
  OUTPUT ${QW_ROOM_DATA}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND mkrooms ${QW_ROOM_DATA} ${QW_ROOM_SOURCES}
  DEPENDS mkrooms ${QW_ROOM_SOURCES}
  COMMENT "Building the room tables from assets/rooms"
  VERBATIM)

set_property(GLOBAL APPEND PROPERTY QW_GENERATED_SOURCES ${QW_ROOM_DATA})
