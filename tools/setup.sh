# SPDX-License-Identifier: MIT
# Shared by ./run and ./test: install what the build needs, then configure
# and build. Sourced, not run; sets BUILD_DIR.
set -e
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
# How many jobs the builds and the tests run side by side: QW_JOBS, or one
# per core.
QW_JOBS=${QW_JOBS:-$(nproc 2>/dev/null || echo 2)}
export QW_JOBS

QW_PACKAGES="g++ cmake make pkg-config libsdl2-dev libpng-dev zlib1g-dev libogg-dev
  libvorbis-dev libgtest-dev googletest libbenchmark-dev nlohmann-json3-dev
  desktop-file-utils appstream dpkg-dev clang libclang-rt-14-dev xvfb xauth lintian"
# The Windows build (./test --windows, ./release) also needs these: the
# cross compiler, Wine and Xvfb for its tests, and what unpacks Debian's
# sources.
QW_WINDOWS_PACKAGES="g++-mingw-w64-x86-64 mingw-w64 wine64 dpkg-dev xz-utils bzip2 xvfb xauth"
WINDOWS_DIR=${WINDOWS_DIR:-$ROOT/build-windows}
# The libraries' prefix; QW_WINDOWS_CACHE moves it (and the sources) out of
# the tree, to be kept between fresh clones.
WINDOWS_PREFIX=${QW_WINDOWS_CACHE:-$WINDOWS_DIR}/prefix

# The web build (./test --web, ./release --web): Debian's Emscripten with
# the acorn its optimiser needs, autotools-dev's config.sub, what unpacks
# Debian's sources, and Chromium with node's npm for its tests.
QW_WEB_PACKAGES="emscripten node-acorn autotools-dev dpkg-dev xz-utils bzip2 chromium nodejs"
WEB_DIR=${WEB_DIR:-$ROOT/build-web}
# QW_WEB_CACHE moves the libraries' prefix (and the sources) out of the tree.
WEB_PREFIX=${QW_WEB_CACHE:-$WEB_DIR}/prefix

# qw_install_missing [windows|web]
qw_install_missing() {
    local missing="" wanted=$QW_PACKAGES
    [ "${1:-}" = windows ] && wanted="$wanted $QW_WINDOWS_PACKAGES"
    [ "${1:-}" = web ] && wanted="$wanted $QW_WEB_PACKAGES"
    # Debian's own nodejs comes without npm; other builds of node carry it.
    [ "${1:-}" = web ] && ! command -v npm >/dev/null && wanted="$wanted npm"
    for p in $wanted; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    echo "Installing:$missing"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
}

qw_build() {
    cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$BUILD_DIR" -j "$QW_JOBS"
}

# The Windows program from the same tree: the libraries from Debian's
# sources (once, cached in build-windows/prefix), then the game, its tests
# and benchmarks, and the release zip. Needs the native build (qw_build)
# first: its tools make the data.
qw_build_windows() {
    "$ROOT/tools/windows/windows-deps.sh" "$WINDOWS_DIR"
    cmake -S "$ROOT" -B "$WINDOWS_DIR" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQW_HOST_BUILD="$BUILD_DIR" -DQW_WINDOWS_PREFIX="$WINDOWS_PREFIX" "$@" >/dev/null
    cmake --build "$WINDOWS_DIR" -j "$QW_JOBS"
    (cd "$WINDOWS_DIR" && cpack -G ZIP >/dev/null)
    echo "Release: $(ls "$WINDOWS_DIR"/quarrowind-*-win64.zip)"
}

# The web program from the same tree: the libraries from Debian's sources
# (once, cached in build-web/prefix), then the game and its page in
# build-web/site/. Needs the native build (qw_build) first: its tools make
# the data.
qw_build_web() {
    local jobs
    jobs=$(nproc 2>/dev/null || echo 2)
    QW_JOBS=$jobs "$ROOT/tools/web/web-deps.sh" "$WEB_DIR"
    cmake -S "$ROOT" -B "$WEB_DIR" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/emscripten.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQW_HOST_BUILD="$BUILD_DIR" \
        -DQW_WEB_PREFIX="$WEB_PREFIX" "$@" >/dev/null
    cmake --build "$WEB_DIR" -j "$jobs"
    echo "Web page: $WEB_DIR/site/index.html"
}

# What the web tests drive Chromium with: puppeteer-core from the npm
# registry, at the version tests/web/package.json names, in build-web/node;
# and the tests' environment (tests/web/harness.mjs).
qw_web_test_tools() {
    local dir=$WEB_DIR/node
    mkdir -p "$dir"
    if ! cmp -s "$ROOT/tests/web/package.json" "$dir/package.json" || [ ! -d "$dir/node_modules/puppeteer-core" ]; then
        cp "$ROOT/tests/web/package.json" "$dir/package.json"
        (cd "$dir" && npm install --no-audit --no-fund --loglevel=error)
    fi
    export QW_SITE=$WEB_DIR/site QW_LINUX=$BUILD_DIR/quarrowind QW_DATA=$BUILD_DIR/qddat \
        QW_WORK=$WEB_DIR/webtest QW_NODE_MODULES=$dir/node_modules
}
