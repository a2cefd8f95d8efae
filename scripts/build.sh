#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the program, the tests and the benchmarks. Prints the build folder on its last line.
# Usage: build.sh               everything, in build/
#        build.sh --sanitize    everything under the sanitizers, in build-sanitize/
#        build.sh --program     the program and the demo folder's maker alone, in build/; a
#                               folder not configured yet is configured without the tests
#        build.sh --windows     the program for Windows, in build-windows/, packed with all it
#                               needs as build-windows/Keldrun-Archive-windows.zip (builds Qt
#                               for Windows first, once per machine)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

build="$root/build"
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELDRUN_TESTS=ON)
targets=()
case "${1:-}" in
--sanitize)
    build="$root/build-sanitize"
    options=(-DCMAKE_BUILD_TYPE=Debug -DKELDRUN_SANITIZE=ON -DKELDRUN_TESTS=ON)
    ;;
--program)
    # A folder the tests already use keeps them: switching them off would only rebuild later.
    options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
    [ -f "$build/CMakeCache.txt" ] || options+=(-DKELDRUN_TESTS=OFF)
    targets=(--target keldrun-archive make_demo_folder)
    ;;
--windows)
    qt="$("$root/scripts/build-qt-windows.sh" | tail -n 1)"
    build="$root/build-windows"
    options=(-DCMAKE_BUILD_TYPE=Release -DKELDRUN_TESTS=OFF
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_PREFIX_PATH="$qt"
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
        -DQt6HostInfo_DIR=/usr/lib/x86_64-linux-gnu/cmake/Qt6HostInfo)
    targets=(--target keldrun-archive bare_window keldrun4)
    ;;
esac
# The project's own builds hold warnings as errors; a packager's need not.
options+=(-DKELDRUN_WERROR=ON)
cmake -S "$root" -B "$build" -G Ninja "${options[@]}" >/dev/null
cmake --build "$build" "${targets[@]}" >&2
if [ "${1:-}" = "--windows" ]; then
    # What a player unpacks into the game's folder: the program alone, Qt inside it, without the
    # symbols, which only a debugger reads.
    stage="$build/paquet"
    rm -rf "$stage" "$build/Keldrun-Archive-windows.zip"
    mkdir -p "$stage"
    x86_64-w64-mingw32-strip -o "$stage/keldrun-archive.exe" \
        "$build/src/mainwindow/keldrun-archive.exe"
    (cd "$stage" &&
        cmake -E tar cf "$build/Keldrun-Archive-windows.zip" --format=zip keldrun-archive.exe)
fi
echo "$build"
