#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installation as a desktop user meets it: the program in a game folder, its entry in the
# menu, started from that entry, then uninstalled without a trace. Run it under with-desktop.sh.
# Usage: install_e2e.sh PROGRAM DEMO_GENERATOR
set -uo pipefail
program="$1"
generator="$2"
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "ÉCHEC : $*"; failures=$((failures + 1)); }

export HOME="$work/maison"
unset XDG_DATA_HOME
mkdir -p "$HOME"
game="$work/Mes jeux/Keldrun \$4"   # a blank, a dollar: the entry must quote them
"$generator" "$game" >/dev/null
before="$(cd "$game" && find . | sort)"

KELDRUN_PROGRAM="$program" "$root/scripts/install.sh" "$game" >/dev/null || fail "l'installation a échoué"
entry="$HOME/.local/share/applications/keldrun-archive.desktop"
[ -x "$game/keldrun-archive" ] || fail "le programme n'est pas dans le dossier du jeu"
desktop-file-validate "$entry" || fail "l'entrée de menu n'est pas valide"
grep -qx 'Categories=Game;Utility;' "$entry" || fail "catégories de l'entrée"
for size in 16 32 48 64 128; do
    [ -f "$HOME/.local/share/icons/hicolor/${size}x$size/apps/keldrun-archive.png" ] ||
        fail "icône $size absente"
done

# Start the program as the menu does: Exec, in the folder of Path.
exec_line="$(sed -n 's/^Exec=//p' "$entry" | sed -e 's/\\\\/\\/g')"
path_line="$(sed -n 's/^Path=//p' "$entry" | sed -e 's/\\\\/\\/g')"
[ "$path_line" = "$game" ] || fail "Path=$path_line"
eval "set -- $exec_line"
[ "$1" = "$game/keldrun-archive" ] || fail "Exec lance « $1 »"
(cd "$path_line" && exec "$@") &
pid=$!
wid="$(timeout 20 xdotool search --sync --onlyvisible --name '^KELDRUN ARCHIVE' 2>/dev/null | head -n 1)"
if [ -z "$wid" ]; then
    fail "le programme ne s'ouvre pas depuis l'entrée de menu"
else
    xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4
fi
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill "$pid" 2>/dev/null && fail "le programme ne s'est pas fermé"
wait "$pid" 2>/dev/null

"$root/scripts/install.sh" --uninstall "$game" >/dev/null || fail "la désinstallation a échoué"
left="$(find "$HOME" -type f)"
[ -z "$left" ] || fail "restes dans HOME : $left"
after="$(cd "$game" && find . | sort)"
[ "$before" = "$after" ] || fail "le dossier du jeu a changé : $(diff <(echo "$before") <(echo "$after") | tr '\n' ' ')"

[ "$failures" -eq 0 ] && echo "installation : entrée de menu valide, lancement, désinstallation propre"
exit $((failures > 0))
