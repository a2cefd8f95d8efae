#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on a private X server with a window manager, so windows activate as on a
# desktop. Usage: with-desktop.sh COMMAND [ARGS...]
set -euo pipefail

export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
work="$(mktemp -d)"

# The server picks a free display itself and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
wm_pid=""
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

for _ in $(seq 1 600); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "with-desktop: Xvfb ne démarre pas" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

# A loaded machine can be slow to bring the window manager up; wait for it, starting it again
# if it gave up, and never run the command without it.
wm_ready=false
for _ in 1 2 3; do
    openbox >/dev/null 2>&1 &
    wm_pid=$!
    for _ in $(seq 1 300); do
        if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
            wm_ready=true
            break 2
        fi
        kill -0 "$wm_pid" 2>/dev/null || break
        sleep 0.05
    done
    kill "$wm_pid" 2>/dev/null || true
done
$wm_ready || { echo "with-desktop: le gestionnaire de fenêtres ne démarre pas" >&2; exit 1; }

unset QT_QPA_PLATFORM
"$@"
