# SPDX-License-Identifier: MIT
# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads, so
# std::thread works), finding libraries only in QW_WINDOWS_PREFIX, where
# tools/windows/windows-deps.sh builds them. Programs built here run under Wine
# through tools/windows/wine-run (tests, discovery).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QW_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QW_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QW_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${QW_MINGW}-windres)
set(CMAKE_AR ${QW_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${QW_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT QW_WINDOWS_PREFIX)
  if(DEFINED ENV{QW_WINDOWS_PREFIX})
    set(QW_WINDOWS_PREFIX $ENV{QW_WINDOWS_PREFIX})
  else()
    get_filename_component(QW_WINDOWS_PREFIX ${CMAKE_CURRENT_LIST_DIR}/../build-windows/prefix ABSOLUTE)
  endif()
endif()
# try_compile projects read this file again and need the same prefix.
set(ENV{QW_WINDOWS_PREFIX} ${QW_WINDOWS_PREFIX})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QW_WINDOWS_PREFIX)

# Only our prefix: nothing of the build machine's own libraries can leak in.
set(CMAKE_FIND_ROOT_PATH ${QW_WINDOWS_PREFIX})
set(CMAKE_PREFIX_PATH ${QW_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${QW_WINDOWS_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# The compiler's runtimes (libgcc, libstdc++, winpthreads) go into each
# binary, so the only DLLs to ship are the libraries' own (they are named by
# their import libraries, which -static leaves alone). winpthreads is not
# taken whole: its archive carries a version resource of its own, which would
# take the place of the program's.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/windows/wine-run)
