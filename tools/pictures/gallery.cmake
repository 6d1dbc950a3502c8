# SPDX-License-Identifier: MIT
# gallery.cmake -- the gallery's screenshots, docs/gallery/*.png, taken by
# the game from the shots of tools/pictures/gallery/shots.txt: make -C build gallery
# (or tools/pictures/remake-gallery) makes them anew and rewrites the list in
# docs/gallery.md. The Gallery test runs every shot and checks the page.
add_executable(mkgallery ${CMAKE_SOURCE_DIR}/tools/pictures/mkgallery.cpp)
target_link_libraries(mkgallery PRIVATE PNG::PNG)

set(QW_GALLERY_ARGS --game $<TARGET_FILE:quarrowind>
  ${CMAKE_SOURCE_DIR}/tools/pictures/gallery/shots.txt ${CMAKE_SOURCE_DIR}/docs/gallery.md)
add_custom_target(gallery
  COMMAND mkgallery --work ${CMAKE_BINARY_DIR}/gallery-work ${QW_GALLERY_ARGS}
  DEPENDS mkgallery quarrowind qddat
  COMMENT "Taking the gallery's screenshots into docs/gallery"
  VERBATIM)
if(NOT CMAKE_CROSSCOMPILING)
  add_test(NAME Gallery.EveryShotRunsAndThePageListsIt
    COMMAND mkgallery --check --work ${CMAKE_BINARY_DIR}/gallery-check ${QW_GALLERY_ARGS})
endif()
