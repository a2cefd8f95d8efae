#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds Qt for 64-bit Windows from Debian's own source package, once per machine: the
# modules the program uses (Core, Gui, Widgets, PrintSupport) and the Windows platform plugin,
# static, so that the program is one .exe. The result goes to a cache folder outside the
# checkout, named by Qt's version and a key of the options and toolchain; a folder without its
# completion mark (a build that was stopped) is built again.
# Prints the folder to give CMake as CMAKE_PREFIX_PATH.
# Usage: build-qt-windows.sh [--check]   --check: only say whether the cache is ready
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

version=6.4.2
options=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    # What the program does not use.
    -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_testlib=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF
    # Debian's source drops the tablet header the Windows plugin would include.
    -DFEATURE_tabletevent=OFF
)
key="$( (printf '%s\n' "$version" "${options[@]}"; cat "$root/cmake/mingw-w64.cmake") |
    sha256sum | cut -c1-12)"
cache="${KELDRUN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/keldrun-archive}"
prefix="$cache/qt-$version-mingw-static-$key"
mark="$prefix/.complete"

if [ -f "$mark" ] && [ -f "$prefix/lib/cmake/Qt6/Qt6Config.cmake" ]; then
    echo "$prefix"
    exit 0
fi
if [ "${1:-}" = "--check" ]; then
    exit 1
fi

bash "$root/scripts/install-deps.sh" >&2
work="$cache/qt-$version-work-$key"
rm -rf "$prefix" "$work"
mkdir -p "$work"
cd "$work"

# The source as Debian ships it, its checksums checked by apt against the signed index.
sources=/etc/apt/sources.list.d/keldrun-qt-source.sources
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ /etc/apt/sources.list; then
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed -n '1,/^$/p' /etc/apt/sources.list.d/debian.sources |
            sed 's/^Types: deb$/Types: deb-src/' | "${sudo_cmd[@]}" tee "$sources" >/dev/null
    else
        grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
            "${sudo_cmd[@]}" tee "${sources%.sources}.list" >/dev/null
    fi
    "${sudo_cmd[@]}" apt-get update -qq >&2
fi
apt-get source --download-only "qt6-base=$version*" >&2 2>/dev/null ||
    apt-get source --download-only qt6-base >&2
tar -xf qt6-base_"$version"*.orig.tar.xz
src="$(find . -maxdepth 1 -type d -name 'qtbase-everywhere-src-*' | head -n 1)"

start=$SECONDS
cmake -S "$src" -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQt6HostInfo_DIR=/usr/lib/x86_64-linux-gnu/cmake/Qt6HostInfo \
    "${options[@]}" >&2
cmake --build build --parallel >&2
cmake --install build >&2
echo "Qt $version pour Windows construit en $(((SECONDS - start) / 60)) min" >&2
touch "$mark"
cd "$cache"
rm -rf "$work"
echo "$prefix"
