# SPDX-License-Identifier: MIT
# layers.cmake -- the include graph against the house's layers
# (tools/check-layers; docs/DEVELOPING.md names the layers).
if(NOT BUILD_TESTING)
  return()
endif()
find_program(QW_BASH bash)
if(QW_BASH)
  add_test(NAME Layers.IncludesFollowTheHouse COMMAND ${QW_BASH} ${CMAKE_SOURCE_DIR}/tools/check-layers ${CMAKE_SOURCE_DIR})
endif()
