# Shared by ./run and ./test: install what the build needs, then configure
# and build. Sourced, not run; sets BUILD_DIR.
set -e
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}

QW_PACKAGES="g++ cmake make pkg-config libsdl2-dev libpng-dev zlib1g-dev libogg-dev
  libvorbis-dev libgtest-dev googletest libbenchmark-dev nlohmann-json3-dev
  desktop-file-utils appstream dpkg-dev"

qw_install_missing() {
    local missing=""
    for p in $QW_PACKAGES; do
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
    local jobs
    jobs=$(nproc 2>/dev/null || echo 2)
    cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$BUILD_DIR" -j "$jobs"
}
