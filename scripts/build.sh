#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the program, the tests and the benchmarks. Prints the build folder on its last line.
# Usage: build.sh               everything, in build/
#        build.sh --sanitize    everything under the sanitizers, in build-sanitize/
#        build.sh --program     the program and the demo folder's maker alone, in build/; a
#                               folder not configured yet is configured without the tests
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
esac
cmake -S "$root" -B "$build" -G Ninja "${options[@]}" >/dev/null
cmake --build "$build" "${targets[@]}" >&2
echo "$build"
