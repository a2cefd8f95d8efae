#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the program and opens it in a demo game folder (demo/ at the top of the checkout),
# made of generated savegames and archives and a stand-in for the game.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Only what the program needs: the tests' packages and targets wait for scripts/test.sh.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    "$root/scripts/install-deps.sh" --program --xvfb
else
    "$root/scripts/install-deps.sh" --program
fi
build="$("$root/scripts/build.sh" --program | tail -n 1)"
demo="$root/demo"
"$build/scripts/demo/make_demo_folder" "$demo" >/dev/null
# Replaced, not written over: a demo still open keeps the files it has mapped.
cp --remove-destination "$build/src/mainwindow/keldrun-archive" \
    "$build/src/mainwindow/keldrun-archive-print.so" "$demo/"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    # The display is known once the virtual server runs: it is said from inside.
    # shellcheck disable=SC2016 # expanded by the inner shell
    exec "$root/scripts/with-desktop.sh" bash -c \
        'printf "%s %s (Xvfb). %s\n" "$1" "$DISPLAY" "$2" >&2 && exec "$3"' run \
        "Pas d'écran : le programme s'ouvre sur l'écran virtuel" \
        "Fermez sa fenêtre, ou tapez Ctrl+C ici, pour finir." "$demo/keldrun-archive"
fi
exec "$demo/keldrun-archive"
