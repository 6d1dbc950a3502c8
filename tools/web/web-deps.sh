#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libraries of the web program (SDL2, libpng with zlib, libogg,
# libvorbis) from Debian's own source packages with Debian's Emscripten,
# as static libraries, into build-web/prefix.
#
#   tools/web/web-deps.sh [BUILD-WEB-FOLDER]
#
# The prefix and the sources go into that folder (build-web/ by default),
# or into $QW_WEB_CACHE when it is set, so that several clones or fresh
# ones can share them. The sources come through apt as for the Windows
# build (tools/debian-sources.sh, with the same checks).
#
# Each library is built once: a stamp holds the hash of its recipe, of the
# toolchain file and of the libraries before it; a later run with the same
# stamps does nothing and needs no network. Remove build-web/prefix to
# start over.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
OUT=${QW_WEB_CACHE:-${1:-$ROOT/build-web}}
OUT=$(mkdir -p "$OUT" && cd "$OUT" && pwd)
DEPS=$OUT/deps
PREFIX=$OUT/prefix
TOOLCHAIN=$ROOT/cmake/emscripten.cmake
JOBS=${QW_JOBS:-$(nproc 2>/dev/null || echo 2)}
export QW_WEB_PREFIX=$PREFIX
# emcc's JavaScript optimiser needs Debian's acorn (node-acorn), which node
# does not find by itself; configure's test programs are linked too.
export NODE_PATH=/usr/share/nodejs

LIBRARIES="zlib libpng1.6 libogg libvorbis libsdl2"

say() { echo "web-deps: $*"; }

# The sources could not be reached (no network, a mirror without them):
# status 75, which .ci/run tells apart from a failed build or test.
unreachable() { say "$*"; exit 75; }

stamp_of() {   # library earlier-stamps
    { declare -f "build_$1" cmake_build cmake_install configure_build licence; cat "$TOOLCHAIN"
      emcc --version | head -1; echo "$2"; } | sha256sum | cut -c1-16
}

source "$ROOT/tools/debian-sources.sh"

# --- the recipes -----------------------------------------------------------

cmake_build() {   # source-folder build-name [cmake options...]
    local src=$1 name=$2
    shift 2
    rm -rf "$DEPS/build/$name" && mkdir -p "$DEPS/build/$name"
    cmake -S "$src" -B "$DEPS/build/$name" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" "$@" >"$DEPS/build/$name.log" 2>&1 ||
        { tail -30 "$DEPS/build/$name.log"; exit 1; }
}

cmake_install() {   # build-name
    { cmake --build "$DEPS/build/$1" -j "$JOBS" && cmake --install "$DEPS/build/$1"; } >>"$DEPS/build/$1.log" 2>&1 ||
        { tail -30 "$DEPS/build/$1.log"; exit 1; }
}

# Autotools builds for wasm32-unknown-emscripten. The config.sub and
# config.guess that libogg and libvorbis ship predate Emscripten; Debian's
# own builds take autotools-dev's newer ones, and so does this.
configure_build() {   # source-folder build-name [configure options...]
    local src=$1 b=$DEPS/build/$2
    shift 2
    cp /usr/share/misc/config.sub /usr/share/misc/config.guess "$src/"
    rm -rf "$b" && mkdir -p "$b"
    (cd "$b" && emconfigure "$src/configure" --host=wasm32-unknown-emscripten --prefix="$PREFIX" \
        --disable-shared --enable-static "$@" CFLAGS=-O2 \
        PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig" >"$b.log" 2>&1 &&
        emmake make -j "$JOBS" >>"$b.log" 2>&1 && make install >>"$b.log" 2>&1) ||
        { tail -30 "$b.log"; exit 1; }
}

licence() {   # source-folder name files...
    local src=$1 name=$2
    shift 2
    mkdir -p "$PREFIX/share/licenses/$name"
    local f
    for f in "$@"; do cp "$src/$f" "$PREFIX/share/licenses/$name/"; done
    cp "$src/debian/copyright" "$PREFIX/share/licenses/$name/debian-copyright"
    cp "$src/.version" "$PREFIX/share/licenses/$name/debian-source-version"
}

# zlib by its own configure: its CMake build needs win32/, which Debian's
# source leaves out. It builds in the folder it is configured in, so in a
# copy.
build_zlib() {
    fetch_source zlib
    local src=$SRC b=$DEPS/build/zlib
    rm -rf "$b" && mkdir -p "$DEPS/build" && cp -r "$src" "$b"
    (cd "$b" && emconfigure ./configure --static --prefix="$PREFIX" >"$b.log" 2>&1 &&
        emmake make -j "$JOBS" libz.a >>"$b.log" 2>&1 && make install >>"$b.log" 2>&1) ||
        { tail -30 "$b.log"; exit 1; }
    licence "$src" zlib LICENSE
}

build_libpng1.6() {
    fetch_source libpng1.6
    local src=$SRC
    cmake_build "$src" libpng -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_ROOT="$PREFIX" -DZLIB_LIBRARY="$PREFIX/lib/libz.a" \
        -DZLIB_INCLUDE_DIR="$PREFIX/include"
    cmake_install libpng
    licence "$src" libpng LICENSE
}

build_libogg() {
    fetch_source libogg
    local src=$SRC
    configure_build "$src" libogg
    licence "$src" libogg COPYING
}

build_libvorbis() {
    fetch_source libvorbis
    local src=$SRC
    configure_build "$src" libvorbis --with-ogg="$PREFIX" --disable-docs --disable-examples --disable-oggtest
    licence "$src" libvorbis COPYING
}

# SDL's Emscripten backend with its defaults: video, audio, no threads.
build_libsdl2() {
    fetch_source libsdl2
    local src=$SRC
    cmake_build "$src" sdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF
    cmake_install sdl2
    licence "$src" SDL2 LICENSE.txt
}

# --- main --------------------------------------------------------------------

command -v emcc >/dev/null || { say "emcc is not installed (Debian's emscripten)"; exit 1; }
[ -f /usr/share/misc/config.sub ] || { say "autotools-dev is not installed"; exit 1; }
mkdir -p "$PREFIX/stamps"
start=$(date +%s)
built=""
chain=""
for lib in $LIBRARIES; do
    stamp=$(stamp_of "$lib" "$chain")
    chain="$chain $stamp"
    [ -f "$PREFIX/stamps/$lib" ] && [ "$(cat "$PREFIX/stamps/$lib")" = "$stamp" ] && continue
    say "building $lib"
    "build_$lib"
    echo "$stamp" >"$PREFIX/stamps/$lib"
    built="$built $lib"
done
if [ -z "$built" ]; then
    say "all libraries cached in $PREFIX"
else
    say "built$built in $(($(date +%s) - start)) s"
fi
