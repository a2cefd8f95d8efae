#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and runs every test: a plain build, the fuzz targets of the core for a minute each, then
# a build under AddressSanitizer and UndefinedBehaviorSanitizer.
# Usage: test.sh [--quick]   (--quick: without the sanitizer build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"

run_suite() {
    local build
    build="$("$root/scripts/build.sh" "$@" | tail -n 1)"
    (cd "$build" && ctest --output-on-failure -j2 --timeout 600)
}

echo "== Construction normale"
run_suite
echo "== Fuzzing du noyau"
"$root/scripts/fuzz.sh" 60
echo "== Noyau construit pour Windows, sous wine"
"$root/scripts/test-windows.sh"
echo "== Mesures"
(cd "$root/build/bench" && ./copier_bench && ./archive_list_bench && ./savegame_table_bench &&
    ./archive_check_bench)
"$root/bench/startup.sh" "$root/build"
if [ "${1:-}" != "--quick" ]; then
    echo "== Construction avec AddressSanitizer et UndefinedBehaviorSanitizer"
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
    export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    run_suite --sanitize
fi
