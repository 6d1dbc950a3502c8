# SPDX-License-Identifier: MIT
# The archive packer; `make qddat-archive` packs build/qddat into build/qddat.dat.
add_executable(mkarchive ${CMAKE_SOURCE_DIR}/tools/data/mkarchive.cpp ${CMAKE_SOURCE_DIR}/platform/files.cpp
  ${CMAKE_SOURCE_DIR}/platform/process.cpp)
target_include_directories(mkarchive PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(mkarchive PRIVATE QW_ARCHIVE_KEY=${QW_ARCHIVE_KEY})
target_link_libraries(mkarchive PRIVATE ZLIB::ZLIB)
add_custom_target(qddat-archive
  COMMAND mkarchive ${QD_DATA_DIR} ${CMAKE_BINARY_DIR}/qddat.dat
  DEPENDS mkarchive qddat
  COMMENT "Packing qddat.dat")
