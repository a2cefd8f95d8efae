#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets of the core with clang and runs each for SECONDS (default 60) on a
# working copy of its seed corpus. An input that breaks a property or crashes is kept in
# fuzz/regressions/<target>/, where the core tests replay it; the script then fails.
# Usage: fuzz.sh [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="$root/build-fuzz"
targets=(header names text)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELDRUN_WERROR=ON \
    -DCMAKE_CXX_COMPILER=clang++ -DKELDRUN_CORE_ONLY=ON -DKELDRUN_FUZZ=ON >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}" >&2

# Generated inputs and the targets' own files stay out of the repository, in memory if we may.
parent=/dev/shm
[ -d "$parent" ] && [ -w "$parent" ] || parent="${TMPDIR:-/tmp}"
work="$(mktemp -d "$parent/keldrun-fuzz.XXXXXX")"
trap 'rm -rf "$work"' EXIT

failed=()
for target in "${targets[@]}"; do
    corpus="$work/corpus-$target"
    regressions="$root/fuzz/regressions/$target"
    log="$work/$target.log"
    mkdir -p "$corpus" "$regressions"
    cp "$root/fuzz/corpus/$target/"* "$corpus/"
    # Names are compared in pairs and triples: short inputs are enough and keep it fast.
    options=()
    [ "$target" = names ] && options+=(-max_len=512)
    status=0
    # The kept regressions are read first: one not yet mended fails at once.
    TMPDIR="$work" "$build/fuzz/fuzz_$target" "${options[@]}" -max_total_time="$seconds" \
        -timeout=10 -print_final_stats=1 -artifact_prefix="$regressions/" \
        "$corpus" "$regressions" >"$log" 2>&1 || status=$?
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
    echo "$target : ${runs:-?} exécutions"
    if [ "$status" -ne 0 ]; then
        tail -n 40 "$log"
        echo "$target : propriété enfreinte (code $status), entrée gardée dans fuzz/regressions/$target/"
        failed+=("$target")
    fi
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "Échec du fuzzing : ${failed[*]}"
    exit 1
fi
