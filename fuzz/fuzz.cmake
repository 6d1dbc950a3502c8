# SPDX-License-Identifier: MIT
# fuzz.cmake -- the fuzz targets of fuzz/, built by clang with libFuzzer as
# a project of their own in build/fuzz, and run by CTest for a few seconds
# each (label "fuzz"; ctest -LE fuzz leaves them out). fuzz/run runs
# them for as long as asked. Not in cross builds, nor in the sanitizer
# build: the targets are sanitized themselves.
find_program(QW_CLANGXX NAMES clang++-14 clang++)
if(QW_CLANGXX AND NOT CMAKE_CROSSCOMPILING AND NOT WIN32 AND NOT QW_SANITIZE)
  include(ExternalProject)
  set(QW_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz)
  set(QW_FUZZ_TARGETS tilesheet wav ogg archive save replay state)
  ExternalProject_Add(fuzz-targets
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/fuzz
    BINARY_DIR ${QW_FUZZ_DIR}
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${QW_CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
      -DQW_SOURCE_DIR=${CMAKE_SOURCE_DIR} -DQW_ROOM_DATA=${QW_ROOM_DATA}
      -DQW_ARCHIVE_KEY=${QW_ARCHIVE_KEY}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    DEPENDS qwgame)
  foreach(target ${QW_FUZZ_TARGETS})
    set(work ${QW_FUZZ_DIR}/ctest/${target})   # fuzz/run works in work/, beside it
    file(MAKE_DIRECTORY ${work}/found)
    # New inputs go to found/, never into the committed seeds.
    add_test(NAME Fuzz.${target}
      COMMAND ${QW_FUZZ_DIR}/fuzz_${target} -max_total_time=4 -rss_limit_mb=2048 -timeout=20
        -artifact_prefix=${work}/ ${work}/found ${CMAKE_SOURCE_DIR}/fuzz/corpus/${target}
      WORKING_DIRECTORY ${work})
    # The same run on a desktop as without a display: SDL's dummy drivers,
    # and the system libraries' own leaks left to them.
    set_tests_properties(Fuzz.${target} PROPERTIES LABELS fuzz ENVIRONMENT
      "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tools/lsan.supp:print_suppressions=0")
  endforeach()
endif()
