#!/usr/bin/env bash
# Installs the program into a game folder. Usage: install.sh GAME_FOLDER
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
game="${1:?usage: install.sh DOSSIER_DU_JEU}"
[ -d "$game" ] || { echo "Pas de dossier $game" >&2; exit 1; }
"$root/scripts/install-deps.sh"
build="$("$root/scripts/build.sh" | tail -n 1)"
install -m 0755 "$build/src/mainwindow/keldrun-archive" "$game/keldrun-archive"
echo "Installé : $game/keldrun-archive"
