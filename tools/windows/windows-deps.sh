#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libraries of the Windows program (SDL2, libpng with zlib,
# libogg, libvorbis) and of its tests (GoogleTest, Google Benchmark) from
# Debian's own source packages with MinGW-w64, into build-windows/prefix.
#
#   tools/windows/windows-deps.sh [BUILD-WINDOWS-FOLDER]
#
# The prefix and the sources go into that folder (build-windows/ by
# default), or into $QW_WINDOWS_CACHE when it is set, so that several
# clones or fresh ones can share them.
#
# The sources come through apt from the deb-src twins of the machine's own
# apt sources (the same sites, with the type changed), kept in a private apt
# state under build-windows/deps/apt, so the machine's apt is not touched.
# apt checks the signed Release file against the archive keyring, the
# Sources index against the Release file, and every downloaded file of a
# source package against the Sources index (SHA-256); dpkg-source then
# checks the files against the .dsc's checksums once more (and the .dsc's
# signature when debian-keyring is installed). Nothing else is downloaded.
#
# Each library is built once: a stamp holds the hash of its recipe, of the
# toolchain file and of the libraries before it; a later run with the same
# stamps does nothing and needs no network. Remove build-windows/prefix to
# start over.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
OUT=${QW_WINDOWS_CACHE:-${1:-$ROOT/build-windows}}
OUT=$(mkdir -p "$OUT" && cd "$OUT" && pwd)
DEPS=$OUT/deps
PREFIX=$OUT/prefix
TOOLCHAIN=$ROOT/cmake/mingw-w64.cmake
JOBS=${QW_JOBS:-$(nproc 2>/dev/null || echo 2)}
export QW_WINDOWS_PREFIX=$PREFIX

# The order matters: later ones find the earlier ones in the prefix.
LIBRARIES="zlib libpng1.6 libogg libvorbis libsdl2 googletest benchmark nlohmann runtime"

say() { echo "windows-deps: $*"; }

# The sources could not be reached (no network, a mirror without them):
# status 75, which .ci/run tells apart from a failed build or test.
unreachable() { say "$*"; exit 75; }

# A library's stamp: its recipe (its own function, the shared ones, the
# toolchain) and the stamps of those built before it, which it may use.
stamp_of() {   # library earlier-stamps
    { declare -f "build_$1" cmake_build cmake_install configure_build licence; cat "$TOOLCHAIN"; echo "$2"; } |
        sha256sum | cut -c1-16
}

# --- sources through apt (shared with tools/web/web-deps.sh) -------------------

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

cmake_install() {   # build-name [target]
    cmake --build "$DEPS/build/$1" -j "$JOBS" ${2:+--target "$2"} >>"$DEPS/build/$1.log" 2>&1 ||
        { tail -30 "$DEPS/build/$1.log"; exit 1; }
    [ -n "${2:-}" ] || cmake --install "$DEPS/build/$1" >>"$DEPS/build/$1.log" 2>&1 ||
        { tail -30 "$DEPS/build/$1.log"; exit 1; }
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

# zlib goes in statically (into libpng's DLL and the game): Debian's source
# leaves out win32/, which its DLL build needs for the version resource.
build_zlib() {
    fetch_source zlib
    local src=$SRC
    cmake_build "$src" zlib
    cmake_install zlib zlibstatic
    mkdir -p "$PREFIX/include" "$PREFIX/lib"
    cp "$src/zlib.h" "$DEPS/build/zlib/zconf.h" "$PREFIX/include/"
    cp "$DEPS/build/zlib/libzlibstatic.a" "$PREFIX/lib/libz.a"
    licence "$src" zlib LICENSE
}

build_libpng1.6() {
    fetch_source libpng1.6
    local src=$SRC
    cmake_build "$src" libpng -DPNG_SHARED=ON -DPNG_STATIC=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DZLIB_ROOT="$PREFIX" -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PREFIX/include"
    cmake_install libpng
    licence "$src" libpng LICENSE
}

# libogg and libvorbis by their own configure: their CMake builds hand
# MinGW's linker .def files, which name the DLLs wrongly (ogg.dll) or cannot
# be read at all.
configure_build() {   # source-folder build-name [configure options...]
    local src=$1 b=$DEPS/build/$2
    shift 2
    rm -rf "$b" && mkdir -p "$b"
    (cd "$b" && "$src/configure" --host=x86_64-w64-mingw32 --prefix="$PREFIX" \
        --enable-shared --disable-static "$@" \
        CC=x86_64-w64-mingw32-gcc-posix CFLAGS=-O2 LDFLAGS=-static-libgcc \
        PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig" >"$b.log" 2>&1 &&
        make -j "$JOBS" >>"$b.log" 2>&1 && make install >>"$b.log" 2>&1) ||
        { tail -30 "$b.log"; exit 1; }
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

build_libsdl2() {
    fetch_source libsdl2
    local src=$SRC
    cmake_build "$src" sdl2 -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL_TESTS=OFF
    cmake_install sdl2
    licence "$src" SDL2 LICENSE.txt
}

build_googletest() {
    fetch_source googletest
    local src=$SRC
    cmake_build "$src" googletest -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -DBUILD_SHARED_LIBS=OFF
    cmake_install googletest
}

build_benchmark() {
    fetch_source benchmark
    local src=$SRC
    # Outside git it cannot find its version; Debian's rules pass it too.
    local version
    version=$(awk '{print $2}' "$src/.version")
    version=${version#*:}
    cmake_build "$src" benchmark -DGIT_VERSION="${version%%-*}" -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
        -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=ON -DBUILD_SHARED_LIBS=OFF
    cmake_install benchmark
}

# Header-only: the tests' JSON reader is taken as Debian installed it here.
build_nlohmann() {
    local inc=/usr/include/nlohmann cfg=/usr/share/cmake/nlohmann_json
    [ -d "$inc" ] && [ -d "$cfg" ] || { say "nlohmann-json3-dev is not installed"; exit 1; }
    mkdir -p "$PREFIX/include" "$PREFIX/share/cmake"
    rm -rf "$PREFIX/include/nlohmann" "$PREFIX/share/cmake/nlohmann_json"
    cp -r "$inc" "$PREFIX/include/"
    cp -r "$cfg" "$PREFIX/share/cmake/"
}

# The compiler's runtime parts that go into every program (MinGW-w64's C
# runtime and winpthreads, libgcc and libstdc++): their licences, as the
# installed toolchain's packages state them.
build_runtime() {
    local dir=$PREFIX/share/licenses
    mkdir -p "$dir/mingw-w64-runtime" "$dir/gcc-runtime"
    cp /usr/share/doc/mingw-w64-common/copyright "$dir/mingw-w64-runtime/debian-copyright"
    cp /usr/share/doc/gcc-mingw-w64-base/copyright "$dir/gcc-runtime/debian-copyright"
    dpkg-query -W -f='${Package} ${Version}\n' mingw-w64-common mingw-w64-x86-64-dev \
        >"$dir/mingw-w64-runtime/debian-package-version"
    dpkg-query -W -f='${Package} ${Version}\n' gcc-mingw-w64-base g++-mingw-w64-x86-64-posix \
        >"$dir/gcc-runtime/debian-package-version"
}

# --- main --------------------------------------------------------------------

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
