# SPDX-License-Identifier: MIT
# The Windows program: a window program (no console of its own) with its
# icon, version and manifest, the DLLs it needs beside it, and the release
# zip (cpack, or `cmake --build build-windows --target package`).

set_target_properties(quarrowind PROPERTIES WIN32_EXECUTABLE ON)
target_compile_definitions(qwgame PUBLIC SDL_MAIN_HANDLED WIN32_LEAN_AND_MEAN NOMINMAX)
target_link_libraries(qwgame PUBLIC winmm)

configure_file(${CMAKE_SOURCE_DIR}/cmake/quarrowind.rc.in ${CMAKE_BINARY_DIR}/quarrowind.rc @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/quarrowind.manifest.in ${CMAKE_BINARY_DIR}/quarrowind.manifest @ONLY)
target_sources(quarrowind PRIVATE ${CMAKE_BINARY_DIR}/quarrowind.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/quarrowind.rc PROPERTIES
  OBJECT_DEPENDS "${QW_ICON};${CMAKE_BINARY_DIR}/quarrowind.manifest")
if(TARGET qwicon)
  add_dependencies(quarrowind qwicon)
else()
  add_dependencies(quarrowind qddat)
endif()

# The libraries' DLLs, beside every program that needs them (on Windows a
# program finds its DLLs in its own folder). The game needs these; the
# tools and the tests take the rest of the prefix's too.
set(QW_GAME_DLLS SDL2.dll libpng16.dll libogg-0.dll libvorbis-0.dll libvorbisfile-3.dll)
function(qw_copy_dlls target)
  if(QW_WINDOWS_PREFIX)
    file(GLOB dlls ${QW_WINDOWS_PREFIX}/bin/*.dll)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dlls} $<TARGET_FILE_DIR:${target}>
      VERBATIM)
  endif()
endfunction()
qw_copy_dlls(quarrowind)
if(QW_WINDOWS_PREFIX)
  list(TRANSFORM QW_GAME_DLLS PREPEND ${QW_WINDOWS_PREFIX}/bin/)
endif()

# The release: the program, its DLLs, the data as the keyed archive, a
# README for players and the licences of the libraries it carries.
install(TARGETS quarrowind RUNTIME DESTINATION .)
install(FILES ${QW_GAME_DLLS} DESTINATION .)
# The libraries come with their debug sections; the player's copy goes
# without (CPack strips the program itself).
set(QW_GAME_DLL_NAMES ${QW_GAME_DLLS})
list(TRANSFORM QW_GAME_DLL_NAMES REPLACE ".*/" "")
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(dll ${QW_GAME_DLL_NAMES})
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${dll}\"
        RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"cannot strip \${dll}\")
      endif()
    endforeach()
  endif()")
if(QW_ARCHIVE)
  install(FILES ${QW_ARCHIVE} DESTINATION .)
else()
  install(DIRECTORY ${QD_DATA_DIR} DESTINATION .)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/cmake/README-windows.txt DESTINATION . RENAME README.txt)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION licenses/Quarrowind RENAME LICENSE.txt)
if(QW_WINDOWS_PREFIX AND EXISTS ${QW_WINDOWS_PREFIX}/share/licenses)
  install(DIRECTORY ${QW_WINDOWS_PREFIX}/share/licenses/ DESTINATION licenses)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quarrowind)
set(CPACK_PACKAGE_VENDOR "Quarrowind")
set(QW_RELEASE_NAME quarrowind-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_FILE_NAME ${QW_RELEASE_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
include(CPack)
