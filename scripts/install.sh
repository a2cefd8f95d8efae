#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the program into a game folder and gives it a place in the desktop's menu.
# Usage: install.sh GAME_FOLDER            builds, installs, writes the menu entry and icons
#        install.sh --uninstall GAME_FOLDER removes exactly what the install wrote
# KELDRUN_PROGRAM=FILE installs that program, and the print module beside it, instead of
# building one (tests).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
uninstall=false
if [ "${1:-}" = "--uninstall" ]; then
    uninstall=true
    shift
fi
game="${1:?usage: install.sh [--uninstall] DOSSIER_DU_JEU}"
[ -d "$game" ] || { echo "Pas de dossier $game" >&2; exit 1; }
game="$(cd "$game" && pwd)"
program="$game/keldrun-archive"
module="$game/keldrun-archive-print.so" # the print system, loaded when the user prints
data="${XDG_DATA_HOME:-$HOME/.local/share}"
entry="$data/applications/keldrun-archive.desktop"
sizes=(16 32 48 64 128)

icon_path() { echo "$data/icons/hicolor/$1x$1/apps/keldrun-archive.png"; }

# A desktop entry's string: "\" doubled; Exec's argument also quoted, with ", `, $ and \
# escaped inside the quotes, then "%" doubled, as Exec reads it as a field code (the rules
# apply in that order).
desktop_string() { printf '%s' "$1" | sed -e 's/\\/\\\\/g'; }
exec_argument() {
    local quoted
    quoted="$(printf '%s' "$1" | sed -e 's/[\\"`$]/\\&/g')"
    desktop_string "\"$quoted\"" | sed -e 's/%/%%/g'
}

# The folders the install makes, parents first, so that the uninstall removes just those. The
# entry keeps their list (X-Keldrun-Folders), a ";" in a name written "\;".
folders_to_make() {
    local needed=("$(dirname "$entry")") size dir
    for size in "${sizes[@]}"; do
        needed+=("$(dirname "$(icon_path "$size")")")
    done
    for dir in "${needed[@]}"; do
        local missing=()
        while [ ! -e "$dir" ]; do
            missing=("$dir" "${missing[@]}")
            dir="$(dirname "$dir")"
        done
        if [ ${#missing[@]} -gt 0 ]; then
            printf '%s\n' "${missing[@]}"
        fi
    done | awk '!seen[$0]++'
}
folder_list() { sed -e 's/;/\\;/g' | tr '\n' ';'; }
made_folders() {
    [ -f "$entry" ] || return 0
    sed -n 's/^X-Keldrun-Folders=//p' "$entry" | head -n 1 | sed -e 's/\\\\/\\/g' |
        sed -e 's/\\;/\x01/g' | tr ';' '\n' | tr '\001' ';'
}

# Where the menu entry points, or nothing.
entry_folder() { [ -f "$entry" ] && sed -n 's/^Path=//p' "$entry" | head -n 1 | sed -e 's/\\\\/\\/g'; }

if $uninstall; then
    # Only what the install wrote: never a savegame, an archive or another folder's entry.
    if [ "$(entry_folder)" = "$game" ]; then
        made="$(made_folders)"
        rm -f "$entry"
        for size in "${sizes[@]}"; do
            rm -f "$(icon_path "$size")"
        done
        # Children before parents; a folder that holds anything else stays.
        printf '%s\n' "$made" | tac | while IFS= read -r dir; do
            [ -n "$dir" ] && rmdir "$dir" 2>/dev/null || true
        done
    fi
    [ -f "$program" ] && rm -f "$program"
    [ -f "$module" ] && rm -f "$module"
    echo "Désinstallé de $game"
    exit 0
fi

if [ -n "${KELDRUN_PROGRAM:-}" ]; then
    built="$KELDRUN_PROGRAM"
else
    "$root/scripts/install-deps.sh" --program
    built="$("$root/scripts/build.sh" --program | tail -n 1)/src/mainwindow/keldrun-archive"
fi
install -m 0755 "$built" "$program"
install -m 0644 "$(dirname "$built")/keldrun-archive-print.so" "$module"
made="$(folders_to_make)"
for size in "${sizes[@]}"; do
    install -D -m 0644 "$root/resources/icons/keldrun-archive-$size.png" "$(icon_path "$size")"
done
mkdir -p "$(dirname "$entry")"
# The packaged entry, pointed at this game folder.
{
    grep -v '^Exec=' "$root/resources/keldrun-archive.desktop"
    printf 'Exec=%s\n' "$(exec_argument "$program")"
    printf 'Path=%s\n' "$(desktop_string "$game")"
    printf 'X-Keldrun-Folders=%s\n' "$(printf '%s' "$made" | folder_list | desktop_string "$(cat)")"
} >"$entry"
# Desktops watch these folders: no cache is written, so an uninstall leaves nothing behind.
echo "Installé : $program, et dans le menu du bureau"
