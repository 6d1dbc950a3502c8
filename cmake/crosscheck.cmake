# SPDX-License-Identifier: MIT
# Tests of a cross build that run on the build machine: the Windows program
# under Wine against the native build's program (tools/windows/crosscheck.sh).
set(QW_CROSS_ENV
  QW_LINUX=${QW_HOST_PROGRAM}
  QW_WINDOWS=$<TARGET_FILE:quarrowind>
  QW_DATA=${QW_HOST_DATA_DIR}
  QW_WORK=${CMAKE_BINARY_DIR}/crosscheck)
set(qw_check ${CMAKE_SOURCE_DIR}/tools/windows/crosscheck.sh)
file(GLOB QW_CROSS_REPLAYS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/crosscheck/*.replay)
foreach(replay ${QW_CROSS_REPLAYS})
  get_filename_component(name ${replay} NAME_WE)
  add_test(NAME CrossCheck.${name} COMMAND ${qw_check} replay ${replay})
  list(APPEND qw_cross_tests CrossCheck.${name})
endforeach()
# The long replays of tests/replays, each from its state file if it has one.
file(STRINGS ${CMAKE_SOURCE_DIR}/tests/replays/LIST qw_long)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/replays/LIST)
foreach(name ${qw_long})
  set(state "")
  if(EXISTS ${CMAKE_SOURCE_DIR}/tests/replays/${name}.json)
    set(state ${CMAKE_SOURCE_DIR}/tests/replays/${name}.json)
  endif()
  add_test(NAME CrossCheck.long-${name} COMMAND ${qw_check} replay ${CMAKE_SOURCE_DIR}/tests/replays/${name}.txt ${state})
  list(APPEND qw_cross_tests CrossCheck.long-${name})
endforeach()
add_test(NAME CrossCheck.LongWander COMMAND ${qw_check} wander)
add_test(NAME CrossCheck.SaveWrittenByEitherIsReadByBoth COMMAND ${qw_check} save)
add_test(NAME CrossCheck.ReleaseZipPlaysLikeLinux COMMAND ${qw_check} release
  ${CMAKE_BINARY_DIR}/${QW_RELEASE_NAME}.zip)
add_test(NAME CrossCheck.NamesBeyondAscii COMMAND ${qw_check} names)
add_test(NAME CrossCheck.PlayersFolderPortableAndMessageBox COMMAND ${qw_check} doubleclick
  ${CMAKE_BINARY_DIR}/${QW_RELEASE_NAME}.zip)
list(APPEND qw_cross_tests CrossCheck.PlayersFolderPortableAndMessageBox CrossCheck.NamesBeyondAscii CrossCheck.LongWander CrossCheck.SaveWrittenByEitherIsReadByBoth
  CrossCheck.ReleaseZipPlaysLikeLinux)
set_tests_properties(${qw_cross_tests} PROPERTIES ENVIRONMENT "${QW_CROSS_ENV}")

# The zip the release tests unpack, packed afresh first.
add_test(NAME CrossCheck.MakeReleaseZip COMMAND ${CMAKE_CPACK_COMMAND} -G ZIP
  --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
set_tests_properties(CrossCheck.MakeReleaseZip PROPERTIES FIXTURES_SETUP ReleaseZip)
set_tests_properties(CrossCheck.ReleaseZipPlaysLikeLinux CrossCheck.PlayersFolderPortableAndMessageBox
  PROPERTIES FIXTURES_REQUIRED ReleaseZip)

# The benchmarks run under Wine too (briefly: only that they run).
add_test(NAME CrossCheck.BenchmarksRun COMMAND quarrowind-bench --benchmark_min_time=0.01)
