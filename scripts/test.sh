#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and runs every test: a plain build, its install and a build as a subproject, the fuzz
# targets of the core for a minute each, the core for Windows under wine, a build under
# AddressSanitizer and UndefinedBehaviorSanitizer, the benchmarks, then the whole program for
# Windows under wine.
# Usage: test.sh [--quick]   (--quick: without the sanitizer build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"

# Qt for Windows takes long to build the first time on a machine: it builds meanwhile, at the
# lowest priority, in the time the tests leave the processors idle.
qt_log="$(mktemp)"
qt_pid=""
if ! "$root/scripts/build-qt-windows.sh" --check >/dev/null; then
    echo "== Qt pour Windows : construit en arrière-plan"
    nice -n 19 "$root/scripts/build-qt-windows.sh" >"$qt_log" 2>&1 &
    qt_pid=$!
fi

run_suite() {
    local build
    build="$("$root/scripts/build.sh" "$@" | tail -n 1)"
    (cd "$build" && ctest --output-on-failure -j2 --timeout 600)
}

echo "== Construction normale"
run_suite
echo "== L'arbre CMake installé et pris par un projet parent"
"$root/scripts/check-cmake-use.sh" "$root/build"
echo "== Fuzzing du noyau"
"$root/scripts/fuzz.sh" 60
echo "== Noyau construit pour Windows, sous wine"
"$root/scripts/test-windows.sh"
if [ "${1:-}" != "--quick" ]; then
    echo "== Construction avec AddressSanitizer et UndefinedBehaviorSanitizer"
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
    export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    run_suite --sanitize
fi

if [ -n "$qt_pid" ]; then
    wait "$qt_pid" || { tail -n 40 "$qt_log"; exit 1; }
    grep '^Qt .* construit en' "$qt_log" || true
fi
# Measured on a machine left to them.
echo "== Mesures"
(cd "$root/build/bench" && ./copier_bench && ./after_game_bench && ./archive_list_bench &&
    ./savegame_table_bench && ./archive_check_bench && ./renumber_bench)
"$root/bench/startup.sh" "$root/build"
echo "== Le programme construit pour Windows, sous wine"
"$root/scripts/test-windows.sh" --program "$root/build"
