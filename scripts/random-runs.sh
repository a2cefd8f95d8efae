#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the long random run of the main window with many seeds. A failure prints the seed and the
# step that replay it. Usage: random-runs.sh [FIRST_SEED [COUNT [STEPS]]]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
first="${1:-1}"
count="${2:-20}"
steps="${3:-2000}"
build="$("$root/scripts/build.sh" | tail -n 1)"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$build/xdg-runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
failed=0
for seed in $(seq "$first" $((first + count - 1))); do
    if ! KELDRUN_SEED="$seed" KELDRUN_STEPS="$steps" \
        "$build/tests/mainwindow/random_run_test" -silent >"$build/random-run-$seed.log" 2>&1; then
        grep -E "FAIL|Rejouer" "$build/random-run-$seed.log"
        failed=$((failed + 1))
    fi
done
echo "$((count - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
