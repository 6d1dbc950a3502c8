# SPDX-License-Identifier: MIT
# playthrough.cmake -- the replays of tests/replays that a pilot plays from
# the title as a new player would (firstlevel, playthrough, gameover);
# tools/rerecord-replays (or make -C build playthrough-replays) rewrites them.
add_executable(mkplaythrough ${CMAKE_SOURCE_DIR}/tools/pilots/mkplaythrough.cpp)
target_link_libraries(mkplaythrough PRIVATE qwgame)

set(QW_PLAYTHROUGH_WORK ${CMAKE_BINARY_DIR}/playthroughwork)
file(MAKE_DIRECTORY ${QW_PLAYTHROUGH_WORK})
file(CREATE_LINK ${QD_DATA_DIR} ${QW_PLAYTHROUGH_WORK}/qddat SYMBOLIC)
add_custom_target(playthrough-replays
  COMMAND ${CMAKE_COMMAND} -E rm -f qdww.sav
  COMMAND mkplaythrough firstlevel ${CMAKE_SOURCE_DIR}/tests/replays
  COMMAND ${CMAKE_COMMAND} -E rm -f qdww.sav
  COMMAND mkplaythrough playthrough ${CMAKE_SOURCE_DIR}/tests/replays
  COMMAND ${CMAKE_COMMAND} -E rm -f qdww.sav
  COMMAND mkplaythrough gameover ${CMAKE_SOURCE_DIR}/tests/replays
  WORKING_DIRECTORY ${QW_PLAYTHROUGH_WORK}
  DEPENDS mkplaythrough qddat
  COMMENT "Playing the playthrough replays anew into tests/replays"
  VERBATIM)
