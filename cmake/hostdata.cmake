# SPDX-License-Identifier: MIT
# A cross build takes the data folder, the keyed archive, the generated
# sources and the icon from a native build of the same tree (QW_HOST_BUILD,
# by default build/), whose tools run on this machine. Building here first
# brings that build's data up to date.
set(QW_HOST_BUILD ${CMAKE_SOURCE_DIR}/build CACHE PATH "Native build of this tree that makes the data")
if(NOT EXISTS ${QW_HOST_BUILD}/qw-host.cmake)
  message(FATAL_ERROR "A cross build needs a native build of this tree in QW_HOST_BUILD "
    "(${QW_HOST_BUILD}): configure one first (./test does).")
endif()
include(${QW_HOST_BUILD}/qw-host.cmake)
get_filename_component(qw_here ${CMAKE_SOURCE_DIR} REALPATH)
get_filename_component(qw_there ${QW_HOST_SOURCE_DIR} REALPATH)
if(NOT qw_here STREQUAL qw_there)
  message(FATAL_ERROR "${QW_HOST_BUILD} is a build of ${QW_HOST_SOURCE_DIR}, not of this tree")
endif()

set(QW_GENERATED ${QW_HOST_GENERATED})
set(QW_ICON ${QW_HOST_ICON})
set(QW_ARCHIVE ${QW_HOST_ARCHIVE})
set_source_files_properties(${QW_GENERATED} PROPERTIES GENERATED TRUE)

# A build of its own, not a part of this one's make (whose job slots it
# cannot share).
cmake_host_system_information(RESULT qw_cores QUERY NUMBER_OF_LOGICAL_CORES)
add_custom_target(qwgenerated
  COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS --unset=MAKELEVEL
    ${CMAKE_COMMAND} --build ${QW_HOST_BUILD} --parallel ${qw_cores} --target qddat qwgenerated qwicon qddat-archive
  COMMENT "Bringing the data of the native build in ${QW_HOST_BUILD} up to date"
  VERBATIM)
# The data folder, and beside it what the tools made for the tests alone.
add_custom_target(qddat ALL
  COMMAND ${CMAKE_COMMAND} -DFROM=${QW_HOST_DATA_DIR} -DTO=${QD_DATA_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/copytree.cmake
  COMMAND ${CMAKE_COMMAND} -DFROM=${QW_HOST_BUILD}/music-check -DTO=${CMAKE_BINARY_DIR}/music-check
    -P ${CMAKE_SOURCE_DIR}/cmake/copytree.cmake
  COMMENT "Copying the data folder from ${QW_HOST_BUILD}"
  VERBATIM)
add_dependencies(qddat qwgenerated)
