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
# A home in use: a menu folder that was there before the install stays after the uninstall.
mkdir -p "$HOME/.local/share/applications"
echo "alias ll='ls -l'" >"$HOME/.bashrc"
home_before="$(cd "$HOME" && find . | sort)"
game="$work/Mes jeux/Keldrun \$4 %u 100%"   # a blank, a dollar, per cents: Exec must quote them
"$generator" "$game" >/dev/null
before="$(cd "$game" && find . | sort)"

KELDRUN_PROGRAM="$program" "$root/scripts/install.sh" "$game" >/dev/null || fail "l'installation a échoué"
entry="$HOME/.local/share/applications/keldrun-archive.desktop"
[ -x "$game/keldrun-archive" ] || fail "le programme n'est pas dans le dossier du jeu"
[ -f "$game/keldrun-archive-print.so" ] || fail "le module d'impression n'est pas à côté du programme"
said="$(desktop-file-validate "$entry" 2>&1)"
[ -z "$said" ] || fail "desktop-file-validate : $said"
grep -qx 'Categories=Game;' "$entry" || fail "catégories de l'entrée"
for size in 16 32 48 64 128; do
    [ -f "$HOME/.local/share/icons/hicolor/${size}x$size/apps/keldrun-archive.png" ] ||
        fail "icône $size absente"
done

# Start the program as the menu does: Exec, in the folder of Path.
exec_line="$(sed -n 's/^Exec=//p' "$entry" | sed -e 's/\\\\/\\/g')"
path_line="$(sed -n 's/^Path=//p' "$entry" | sed -e 's/\\\\/\\/g')"
[ "$path_line" = "$game" ] || fail "Path=$path_line"
eval "set -- $exec_line"
set -- "${1//%%/%}"   # a field code's escape, undone as the desktop does after the quotes
[ "$1" = "$game/keldrun-archive" ] || fail "Exec lance « $1 »"
# Under a session bus of its own, as a desktop session has: no bus is started on the side.
(cd "$path_line" && exec dbus-run-session -- "$@") &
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
home_after="$(cd "$HOME" && find . | sort)"
[ "$home_before" = "$home_after" ] ||
    fail "HOME a changé : $(diff <(echo "$home_before") <(echo "$home_after") | tr '\n' ' ')"
after="$(cd "$game" && find . | sort)"
[ "$before" = "$after" ] || fail "le dossier du jeu a changé : $(diff <(echo "$before") <(echo "$after") | tr '\n' ' ')"

[ "$failures" -eq 0 ] && echo "installation : entrée de menu valide, lancement, désinstallation propre"
exit $((failures > 0))
