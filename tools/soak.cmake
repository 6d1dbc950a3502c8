# SPDX-License-Identifier: MIT
# soak.cmake -- the soak (tools/soak.cpp): the real program for many frames
# of steered random input. CTest runs a short one (label soak); docs/DEVELOPING.md
# gives the long one.
# A tool of the machine that builds: not in a cross build.
if(CMAKE_CROSSCOMPILING OR WIN32)
  return()
endif()
find_package(nlohmann_json 3 REQUIRED)
add_executable(soak ${CMAKE_SOURCE_DIR}/tools/soak.cpp)
target_link_libraries(soak PRIVATE qwgame nlohmann_json::nlohmann_json)
target_compile_definitions(soak PRIVATE QW_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QW_BUILD_DIR="${CMAKE_BINARY_DIR}"
  QW_GAME="$<TARGET_FILE:quarrowind>")
add_dependencies(soak quarrowind qddat)
add_test(NAME Soak.ShortRun COMMAND soak --frames 50000 --jobs 2)
set_tests_properties(Soak.ShortRun PROPERTIES LABELS soak TIMEOUT 900)
