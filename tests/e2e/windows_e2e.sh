#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows program under wine, in a demo game folder, driven by the keyboard alone: archive,
# export over another slot, delete, each command taken back with Ctrl+Z, and the archive list
# printed to a file; every byte below the game folder checked after each step. Then the game
# started and waited for, input dropped meanwhile, and a second program on the same folder
# refused.
# Usage: windows_e2e.sh PROGRAM.exe DEMO_GENERATOR ARTEFACT_FOLDER GAME.exe   (under
# with-desktop.sh, and with-printer.sh for the printing; GAME.exe stands in for the game)
set -uo pipefail
# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
program="$1"
generator="$2"
artefacts="$3"
standin="$4"
mkdir -p "$artefacts"
work="$(mktemp -d)"
wine=/usr/lib/wine/wine64
# A home of its own: wine's Recycle Bin is the desktop's trash of the home, and nothing of the
# machine's home is touched. No menu entries.
export HOME="$work/maison" XDG_DATA_HOME="$work/maison/.local/share"
mkdir -p "$XDG_DATA_HOME"
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
cleanup() {
    /usr/lib/wine/wineserver64 -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
lock_name=".keldrun-archive.verrou"
fail() { echo "ÉCHEC : $*"; failures=$((failures + 1)); }

wait_window() { # NAME-REGEX [SECONDS] -> window id; polled, since wine's windows that come
    # and go while it starts end a waiting search
    local found
    for _ in $(seq 1 $((${2:-30} * 5))); do
        found="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)"
        [ -n "$found" ] && { echo "$found"; return 0; }
        sleep 0.2
    done
}
keys() { # WINDOW KEY...: the keys, one by one, to that window made active
    xdotool windowactivate --sync "$1" >/dev/null 2>&1
    shift
    for key in "$@"; do
        xdotool key --clearmodifiers "$key"
        sleep 0.3
    done
}
answer() { # TITLE-REGEX KEY [SCREENSHOT]: KEY in the box of that title
    local box
    box="$(wait_window "$1" 30)"
    if [ -z "$box" ]; then
        fail "pas de fenêtre « $1 »"
        return 1
    fi
    sleep 0.5
    [ -n "${3:-}" ] && import -window root "$artefacts/$3"
    keys "$box" "$2"
}
shot() { sleep 0.7; import -window root "$artefacts/$1"; }

# Every file below the game folder with its bytes, but for the lock and the undo's record.
snapshot() {
    (cd "$demo" && find . -path ./Archives/.annulation -prune -o -type f ! -name "$lock_name" \
        -print0 | sort -z | xargs -0 sha256sum)
}
expect_same() { # WHAT BEFORE: the folder holds exactly BEFORE
    [ "$(snapshot)" = "$2" ] || {
        fail "$1 : le dossier du jeu n'est pas revenu à l'identique"
        diff <(echo "$2") <(snapshot) | head -n 20
    }
}

demo="$work/demo"
"$generator" "$demo" >/dev/null
cp "$program" "$demo/"
cp "$standin" "$demo/keldrun4.exe"
"$wine" wineboot --init >/dev/null 2>&1
# Wine stands a CFF font in for Courier New, which its PostScript driver cannot send to the
# printer (it faults); Windows' own Courier New is TrueType, as Liberation Mono is.
"$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Courier New' /t REG_SZ \
    /d 'Liberation Mono' /f >/dev/null 2>&1
(cd / && "$wine" "$demo/$(basename "$program")" >"$work/program.log" 2>&1) &
pid=$!
wid="$(wait_window '^KELDRUN ARCHIVE' 90)"
if [ -z "$wid" ]; then
    fail "la fenêtre principale ne s'ouvre pas sous wine"
    cat "$work/program.log"
    exit 1
fi
shot windows-fenetre-principale.png
[ -d "$demo/Archives" ] || fail "pas de dossier Archives"
start="$(snapshot)"

# 1. Archiving savegame.0 with the keyboard: the archives have the focus at start, three Tabs
# reach the savegames, Space marks the first row, and Alt+C is "Archiver".
keys "$wid" Tab Tab Tab space alt+c
wait_until 10 test -f "$demo/Archives/Le pont de Keldrun.003" ||
    fail "savegame.0 n'est pas archivé"
shot windows-archive.png
cmp -s "$demo/savegame.0" "$demo/Archives/Le pont de Keldrun.003" ||
    fail "l'archive n'a pas les octets de savegame.0"
archived="$(snapshot)"
keys "$wid" ctrl+z
wait_until 10 test ! -e "$demo/Archives/Le pont de Keldrun.003" ||
    fail "Ctrl+Z ne reprend pas l'archivage"
expect_same "archivage annulé" "$start"
keys "$wid" space alt+c
wait_until 10 test -f "$demo/Archives/Le pont de Keldrun.003"
expect_same "archivage refait" "$archived"
shot windows-archive-refaite.png

# 2. Export: three Shift+Tabs back to the archives, Space on the first (Le village.001), Alt+X
# over savegame.0, which is archived now: no question.
keys "$wid" shift+Tab shift+Tab shift+Tab space alt+x
wait_until 10 cmp -s "$demo/Archives/Le village.001" "$demo/savegame.0" ||
    fail "Le village.001 n'est pas exporté en savegame.0"
shot windows-export.png
keys "$wid" ctrl+z
sleep 1
expect_same "export annulé" "$archived"

# 3. Deleting savegame.1: the export left the focus on the first savegame; Alt+E clears the
# marks, Down and Space mark savegame.1, the menu key opens the savegames' menu, S deletes.
before="$(snapshot)"
keys "$wid" alt+e Down space Menu s
answer '^Confirmation$' Return windows-suppression-question.png
wait_until 10 test ! -e "$demo/savegame.1" || fail "savegame.1 n'est pas supprimé"
shot windows-suppression.png
keys "$wid" ctrl+z
wait_until 10 test -f "$demo/savegame.1" || fail "Ctrl+Z ne remet pas savegame.1"
expect_same "suppression annulée" "$before"

# 4. Printing the archive list: Fichier > Imprimer archives, Windows' print dialog (wine's) on
# the private spooler's PDF printer, answered with Return; the list is read back from the PDF.
keys "$wid" alt+f i
dialog="$(wait_window '^(Imprimer|Print)$' 30)"
if [ -z "$dialog" ]; then
    fail "la boîte d'impression ne s'ouvre pas"
elif [ -n "${KELDRUN_PRINTED:-}" ]; then
    shot windows-impression.png
    keys "$dialog" Return
    wait_until 30 test -s "$KELDRUN_PRINTED" || fail "rien n'est imprimé dans $KELDRUN_PRINTED"
    sleep 1
    listed="$(pdftotext -layout "$KELDRUN_PRINTED" - 2>/dev/null)"
    for name in "Le village.001" "Le pont de Keldrun.003" "St. Jean des marais.200"; do
        grep -qF "$name" <<<"$listed" || fail "la liste imprimée ne nomme pas $name"
    done
    grep -qF 'Liste des archives contenues dans le répertoire' <<<"$listed" ||
        fail "la liste imprimée n'a pas son titre"
else
    keys "$dialog" Escape
fi

# 5. The help window (Alt+A), closed by Escape, and the about window (Alt+P), by Return; the
# main window shows the program's icon to the desktop.
gone() { [ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ]; }
keys "$wid" alt+a
answer "^KELDRUN ARCHIVE   - Mode d.emploi -$" Escape windows-aide.png &&
    { wait_until 10 gone "Mode d.emploi" || fail "Échap ne ferme pas l'aide"; }
keys "$wid" alt+p
answer '^A propos$' Return windows-a-propos.png &&
    { wait_until 10 gone '^A propos$' || fail "Entrée ne ferme pas « A propos »"; }
xprop -id "$wid" _NET_WM_ICON 2>/dev/null | grep -q 'Icon (' ||
    fail "la fenêtre principale n'a pas d'icône"

# 6. The game: Alt+K starts it in the game folder and the program waits for it; keys pressed
# meanwhile (Alt+K again, Alt+F4) are dropped, never handled once it has ended.
lines() { [ -f "$demo/$1" ] && wc -l <"$demo/$1" || echo 0; }
started() { [ "$(lines departs)" -ge 1 ]; }
ended() { [ "$(lines arrets)" -ge 1 ]; }
keys "$wid" alt+k
if ! wait_until 20 started; then
    fail "le jeu ne démarre pas"
else
    keys "$wid" alt+k alt+F4
    shot windows-partie-en-cours.png
    touch "$demo/fin"
    wait_until 30 ended || fail "le jeu ne s'arrête pas"
    sleep 3
    [ "$(lines departs)" -eq 1 ] || fail "$(lines departs) départs du jeu au lieu de 1"
    [ -n "$(wait_window '^KELDRUN ARCHIVE' 2)" ] ||
        fail "la fenêtre principale s'est fermée sur Alt+F4 pendant la partie"
    cmp -s "$demo/savegame.0" "$demo/savegame.3" || fail "la partie n'a pas sauvegardé en savegame.3"
fi

# 7. A second program on the same game folder says so and ends, changing nothing.
before="$(snapshot)"
(cd / && "$wine" "$demo/$(basename "$program")" >/dev/null 2>&1) &
second=$!
if answer '^Erreur$' Return windows-deja-ouvert.png; then
    wait_until 20 bash -c "! kill -0 $second 2>/dev/null" || fail "le second programme ne finit pas"
fi
expect_same "second programme" "$before"

keys "$wid" alt+F4
wait_until 20 bash -c "! kill -0 $pid 2>/dev/null" || fail "le programme ne se ferme pas"
[ "$failures" -eq 0 ] || exit 1
echo "Le programme pour Windows sous wine : tout est juste."
