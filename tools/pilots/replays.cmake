# SPDX-License-Identifier: MIT
# replays.cmake -- the long replays of tests/replays, played anew by the
# game with a pilot at its buttons: tools/rerecord-replays (or make -C build
# replays) rewrites them after a deliberate change of the game or its rooms.
add_executable(mkreplays ${CMAKE_SOURCE_DIR}/tools/pilots/mkreplays.cpp)
target_link_libraries(mkreplays PRIVATE qwgame)

set(QW_REPLAY_WORK ${CMAKE_BINARY_DIR}/replaywork)
file(MAKE_DIRECTORY ${QW_REPLAY_WORK})
file(CREATE_LINK ${QD_DATA_DIR} ${QW_REPLAY_WORK}/qddat SYMBOLIC)
add_custom_target(replays
  COMMAND ${CMAKE_COMMAND} -E rm -f qdww.sav
  COMMAND mkreplays world ${CMAKE_SOURCE_DIR}/tests/replays
  COMMAND ${CMAKE_COMMAND} -E rm -f qdww.sav
  COMMAND mkreplays level ${CMAKE_SOURCE_DIR}/tests/replays
  WORKING_DIRECTORY ${QW_REPLAY_WORK}
  DEPENDS mkreplays qddat
  COMMENT "Playing the long replays anew into tests/replays"
  VERBATIM)
