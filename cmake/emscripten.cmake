# SPDX-License-Identifier: MIT
# The web build with Debian's Emscripten, whose library cache comes prebuilt
# and frozen (nothing is fetched while building), finding libraries only in
# QW_WEB_PREFIX, where tools/web/web-deps.sh builds them. Its own ports
# (-sUSE_SDL=2 and the like) would download, so none is used.
set(QW_EMSCRIPTEN_ROOT /usr/share/emscripten)

# Node 20 rejects the emulator flag Emscripten's file would pass, and wants
# fetch off to run what emcc makes.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/node --no-experimental-fetch)
include(${QW_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

# emcc's JavaScript optimiser needs acorn, which Debian's node-acorn puts in
# node's own module folder; node does not look there by itself.
set(QW_NODE_PATH /usr/share/nodejs)
set(ENV{NODE_PATH} ${QW_NODE_PATH})
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${QW_NODE_PATH})
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${QW_NODE_PATH})

if(NOT QW_WEB_PREFIX)
  if(DEFINED ENV{QW_WEB_PREFIX})
    set(QW_WEB_PREFIX $ENV{QW_WEB_PREFIX})
  else()
    get_filename_component(QW_WEB_PREFIX ${CMAKE_CURRENT_LIST_DIR}/../build-web/prefix ABSOLUTE)
  endif()
endif()
# try_compile projects read this file again and need the same prefix.
set(ENV{QW_WEB_PREFIX} ${QW_WEB_PREFIX})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QW_WEB_PREFIX)

# Our prefix and Emscripten's own system root, nothing of the machine's.
list(APPEND CMAKE_FIND_ROOT_PATH ${QW_WEB_PREFIX})
set(CMAKE_PREFIX_PATH ${QW_WEB_PREFIX})
set(ENV{PKG_CONFIG_LIBDIR} ${QW_WEB_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
