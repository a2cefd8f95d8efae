#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up of the program in a demo game folder against a bare Qt window, and the same window
# with a menu bar and a label, the reference of the time goal, all timed from outside up to
# their window mapped, on a private X display with a window manager and, as on a desktop, a
# print server (a private one, when cupsd is installed).
# Usage: startup.sh [BUILD_FOLDER [RUNS]]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-15}"
if [ ! -x "$build/bench/startup_bench" ]; then
    echo "startup.sh: startup_bench absent (no X11 headers at build time): not measured" >&2
    exit 0
fi
demo="$(mktemp -d)"
trap 'rm -rf "$demo"' EXIT
"$build/scripts/demo/make_demo_folder" "$demo" >/dev/null
cp "$build/src/mainwindow/keldrun-archive" "$build/src/mainwindow/keldrun-archive-print.so" "$demo/"
printer=()
if command -v cupsd >/dev/null; then
    printer=("$root/scripts/with-printer.sh" "$demo/printed.pdf")
fi
"${printer[@]}" "$root/scripts/with-desktop.sh" "$build/bench/startup_bench" \
    "$demo/keldrun-archive" "$build/bench/bare_window" "$runs" "$build/bench/bare_window_menu"
