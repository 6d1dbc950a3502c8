# SPDX-License-Identifier: MIT
# sound.cmake -- builds the sound generators and makes, from assets/, the
# effects qddat/se00.wav..se17.wav and the music qddat/qdbgm00.ogg..04.ogg.

add_executable(mksfx ${CMAKE_SOURCE_DIR}/tools/data/mksfx.cpp)
add_executable(mkmusic ${CMAKE_SOURCE_DIR}/tools/data/mkmusic.cpp)
foreach(tool mksfx mkmusic)
  target_include_directories(${tool} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${tool} PRIVATE PkgConfig::VORBISENC PkgConfig::VORBIS)
endforeach()

set(QW_SFX_SOURCE ${CMAKE_SOURCE_DIR}/assets/sfx/effects.sfx)
set(QW_SFX_FILES "")
foreach(n RANGE 0 17)
  if(n LESS 10)
    set(n "0${n}")
  endif()
  list(APPEND QW_SFX_FILES ${QD_DATA_DIR}/se${n}.wav)
endforeach()
add_custom_command(OUTPUT ${QW_SFX_FILES}
  COMMAND mksfx ${QW_SFX_SOURCE} ${QD_DATA_DIR}
  DEPENDS mksfx ${QW_SFX_SOURCE}
  COMMENT "Synthesising the sound effects"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY QW_DATA_FILES ${QW_SFX_FILES})

# Beside each looping track, a check file for the tests: what the music
# would play after the body's last sample if it went on. It is made by the
# same command as the track, so it is never older.
set(QW_MUSIC_CHECK_DIR ${CMAKE_BINARY_DIR}/music-check)
file(MAKE_DIRECTORY ${QW_MUSIC_CHECK_DIR})
foreach(n RANGE 0 4)
  set(score ${CMAKE_SOURCE_DIR}/assets/music/qdbgm0${n}.score)
  set(track ${QD_DATA_DIR}/qdbgm0${n}.ogg)
  set(check "")
  set(outputs ${track})
  # Whether it loops is the score's to say; read again when it changes.
  file(STRINGS ${score} loops REGEX "^loop ")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${score})
  if(loops)
    set(check ${QW_MUSIC_CHECK_DIR}/qdbgm0${n}-past-end.wav)
    list(APPEND outputs ${check})
    set(check --past-end ${check})
  endif()
  add_custom_command(OUTPUT ${outputs}
    COMMAND mkmusic ${score} ${track} ${check}
    DEPENDS mkmusic ${score}
    COMMENT "Rendering music track ${n}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY QW_DATA_FILES ${track})
endforeach()
