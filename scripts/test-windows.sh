#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds the core and its tests for 64-bit Windows and runs them under wine, so the
# Windows file access is built and tried on every change. With --program, then builds the whole
# program for Windows (and Qt for Windows first, once per machine) and tries it under wine on a
# private X server: the end-to-end run by the keyboard, and its start-up against a bare window.
# Usage: test-windows.sh [--program [LINUX_BUILD_FOLDER]]
#   LINUX_BUILD_FOLDER (default build/): where the demo folder's maker and the start-up
#   benchmark are, and where the screenshots go (artefacts/).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-windows-core"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELDRUN_CORE_ONLY=ON -DKELDRUN_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
cmake --build "$build" >&2

# A wine of its own, without a display, ended with everything it started.
WINEPREFIX="$(mktemp -d)"
# No menu entries of wine's own in the machine's home.
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
cleanup() {
    /usr/lib/wine/wineserver64 -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
(unset DISPLAY && cd "$build" && ctest --output-on-failure --timeout 600)
[ "${1:-}" = "--program" ] || exit 0

linux="${2:-$root/build}"
windows="$("$root/scripts/build.sh" --windows | tail -n 1)"
zip="$windows/Keldrun-Archive-windows.zip"
echo "Archive pour les joueurs : $zip ($(($(stat -c %s "$zip") / 1024)) Kio)"
# What is tried is what a player unpacks.
unpacked="$WINEPREFIX/paquet"
mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$zip")
exe="$unpacked/keldrun-archive.exe"
# Explorer shows the program by its icon and properties: the resource types ICON (3), GROUP_ICON
# (14) and VERSION (16) of the exe.
types="$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n '/\.rsrc Resource Directory/,$p' |
    sed -nE 's/^[0-9a-f]{3}   Entry: ID: 0x0*([0-9a-f]+),.*/\1/p' | tr '\n' ' ')"
[ "$types" = "3 e 10 " ] || {
    echo "ÉCHEC : keldrun-archive.exe n'a pas son icône et ses propriétés ($types)" >&2
    exit 1
}
printed="$linux/artefacts/windows-liste-imprimee.pdf"
mkdir -p "$linux/artefacts"
rm -f "$printed"
KELDRUN_PRINTED="$printed" "$root/scripts/with-printer.sh" "$printed" \
    "$root/scripts/with-desktop.sh" "$root/tests/e2e/windows_e2e.sh" "$exe" \
    "$linux/scripts/demo/make_demo_folder" "$linux/artefacts" \
    "$windows/scripts/demo/keldrun4.exe"

# Start-up under wine, the program in a demo folder against a bare window built the same way,
# each through the same wine, whose prefix is made once beforehand.
if [ -x "$linux/bench/startup_bench" ]; then
    demo="$WINEPREFIX/demo"
    "$linux/scripts/demo/make_demo_folder" "$demo" >/dev/null
    cp "$exe" "$windows/bare_window.exe" "$demo/"
    for name in keldrun-archive bare_window; do
        printf '#!/bin/bash\nexec /usr/lib/wine/wine64 %q\n' "$demo/$name.exe" >"$demo/$name.sh"
        chmod +x "$demo/$name.sh"
    done
    # The prefix is made on the display the programs then use: made without one, wine's first
    # window there takes longer than the measure waits.
    KELDRUN_STARTUP_GOAL=1.3 "$root/scripts/with-desktop.sh" bash -c \
        '/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 && exec "$@"' startup \
        "$linux/bench/startup_bench" "$demo/keldrun-archive.sh" "$demo/bare_window.sh" 9
fi
