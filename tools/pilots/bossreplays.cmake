# SPDX-License-Identifier: MIT
# bossreplays.cmake -- the boss fights of tests/replays (boss1-boss8), played
# anew by the game with a pilot at its buttons; tools/rerecord-replays (or
# make -C build boss-replays) rewrites them after a deliberate change.
add_executable(mkbossreplays ${CMAKE_SOURCE_DIR}/tools/pilots/mkbossreplays.cpp)
target_link_libraries(mkbossreplays PRIVATE qwgame)

set(QW_BOSS_REPLAY_WORK ${CMAKE_BINARY_DIR}/bossreplaywork)
file(MAKE_DIRECTORY ${QW_BOSS_REPLAY_WORK})
file(CREATE_LINK ${QD_DATA_DIR} ${QW_BOSS_REPLAY_WORK}/qddat SYMBOLIC)
set(QW_BOSS_REPLAY_COMMANDS "")
foreach(level RANGE 1 8)
  list(APPEND QW_BOSS_REPLAY_COMMANDS
    COMMAND ${CMAKE_COMMAND} -E rm -f qdww.sav
    COMMAND mkbossreplays ${level} ${CMAKE_SOURCE_DIR}/tests/replays)
endforeach()
add_custom_target(boss-replays
  ${QW_BOSS_REPLAY_COMMANDS}
  WORKING_DIRECTORY ${QW_BOSS_REPLAY_WORK}
  DEPENDS mkbossreplays qddat
  COMMENT "Playing the boss fights anew into tests/replays"
  VERBATIM)
