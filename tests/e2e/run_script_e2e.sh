#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A newcomer's first command on a fresh clone: scripts/run.sh builds the program and the demo
# folder's maker, nothing of the tests, and opens the window. Run it under with-desktop.sh.
# Usage: run_script_e2e.sh
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "ÉCHEC : $*"; failures=$((failures + 1)); }

# The checkout's own files, as a clone has them: no build folder, no demo folder.
clone="$work/clone"
mkdir -p "$clone"
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 tar cf - --no-recursion) | tar xf - -C "$clone" || fail "copie de l'arbre"

"$clone/scripts/run.sh" >"$work/run.log" 2>&1 &
pid=$!
wid="$(timeout 900 xdotool search --sync --onlyvisible --name '^KELDRUN ARCHIVE' 2>/dev/null | head -n 1)"
if [ -z "$wid" ]; then
    fail "la fenêtre ne s'ouvre pas"
    tail -n 20 "$work/run.log"
else
    xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
fi

# What was built: the program's own sources only.
built="$(cut -f 4 "$clone/build/.ninja_log" 2>/dev/null | grep -v '^#')"
[ -n "$built" ] || fail "rien n'a été construit"
others="$(printf '%s\n' "$built" | grep -E '(^|/)(tests|bench|fuzz)/|_test$|_bench$|core_tests' |
    head -n 5)"
[ -z "$others" ] || fail "construit en plus du programme : $others"
[ -d "$clone/demo" ] || fail "pas de dossier de démonstration"

[ "$failures" -eq 0 ] && echo "run.sh : le programme seul, construit et ouvert"
exit $((failures > 0))
