# SPDX-License-Identifier: MIT
# The web program (cmake/emscripten.cmake's build): quarrowind.js and
# quarrowind.wasm, and the folder site/ that any static web server can
# host: the page (web/), the program, the keyed archive and the libraries'
# licences.

# SSE2's intrinsics become WebAssembly's 128-bit SIMD: the renderer's
# inner loops run at about twice the speed of plain code.
target_compile_options(qwgame PUBLIC -msimd128 -msse2)

set_target_properties(quarrowind PROPERTIES SUFFIX .js)
file(WRITE ${CMAKE_BINARY_DIR}/web-library-funcs.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
target_link_options(quarrowind PRIVATE
  # The game's own loop blocks; every wait in it yields to the browser.
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1
  # The page mounts the save folder on IndexedDB and reads the files
  # named in its address before main starts.
  -sFORCE_FILESYSTEM=1 -lidbfs.js -sEXPORTED_RUNTIME_METHODS=FS
  -sEXIT_RUNTIME=1
  # SDL resumes the browser's audio at the first key or click. (From a
  # file: the names' dollars would not survive the link rule's quoting.)
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/web-library-funcs.json
  # Our own page, not emcc's (whose HTML minifier fails here).
  -sENVIRONMENT=web)

set(QW_SITE ${CMAKE_BINARY_DIR}/site)
file(GLOB QW_PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*.html ${CMAKE_SOURCE_DIR}/web/*.js
  ${CMAKE_SOURCE_DIR}/web/*.css)
set(qw_site_copy
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QW_SITE}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QW_PAGE_FILES} ${QW_SITE}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:quarrowind>
    $<TARGET_FILE_DIR:quarrowind>/quarrowind.wasm ${QW_ARCHIVE} ${QW_SITE})
if(QW_WEB_PREFIX AND EXISTS ${QW_WEB_PREFIX}/share/licenses)
  list(APPEND qw_site_copy COMMAND ${CMAKE_COMMAND} -E copy_directory ${QW_WEB_PREFIX}/share/licenses
    ${QW_SITE}/licenses)
endif()
add_custom_target(site ALL ${qw_site_copy}
  DEPENDS ${QW_PAGE_FILES}
  COMMENT "Laying out the web page in ${QW_SITE}"
  VERBATIM)
add_dependencies(site quarrowind qddat)
