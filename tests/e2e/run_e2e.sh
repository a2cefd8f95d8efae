#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The built program in temporary game folders on a real X server with a window manager.
# Usage: run_e2e.sh PROGRAM DEMO_GENERATOR ARTEFACT_FOLDER   (run it under with-desktop.sh)
set -uo pipefail
# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
program="$1"
generator="$2"
artefacts="$3"
mkdir -p "$artefacts"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# No trash, whatever the machine's home holds: old bytes go to Archives/Anciennes versions.
export XDG_DATA_HOME="$work/sans-corbeille"
failures=0
lock_name=".keldrun-archive.verrou" # the lock a running program holds in the archive folder
fail() { echo "ÉCHEC : $*"; failures=$((failures + 1)); }
# The program into a game folder, with the print module that sits beside it.
put_program() { cp "$program" "$(dirname "$program")/keldrun-archive-print.so" "$1/"; }
# Whether the program that shows window $1 has Qt's print system loaded.
print_system_loaded() { grep -q libQt6PrintSupport "/proc/$(xdotool getwindowpid "$1")/maps"; }

wait_window() { # NAME-REGEX [SECONDS] -> window id
    timeout "${2:-20}" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

wait_exit() { # PID [KEYS WINDOW] -> its exit code, or 124 after 30 s; the keys are sent again
    # every second, since a key sent while the window manager is still busy can be lost.
    for i in $(seq 1 300); do
        kill -0 "$1" 2>/dev/null || { wait "$1"; return $?; }
        if [ -n "${2:-}" ] && [ $((i % 10)) -eq 0 ]; then
            xdotool windowactivate --sync "$3" key --clearmodifiers "$2" 2>/dev/null || true
        fi
        sleep 0.1
    done
    kill "$1" 2>/dev/null
    return 124
}

answer() { # TITLE-REGEX KEY [SCREENSHOT]: presses KEY in the window of that title, after
    # keeping a screenshot of it when asked; fails when the window does not come
    local window
    window="$(wait_window "$1" 60)"
    if [ -z "$window" ]; then
        fail "pas de fenêtre « $1 »"
        return 1
    fi
    if [ -n "${3:-}" ]; then
        sleep 0.5
        import -window root "$artefacts/$3"
    fi
    xdotool windowactivate --sync "$window" key --clearmodifiers "$2"
    sleep 0.3
}


open_reindex_by_hand() { # MAIN-WINDOW: "Réindexer les archives", Yes to the first question
    # (by hand) and to the warning; sets reindex to the reindex window, empty when it does not come
    xdotool mousemove --window "$1" 464 302 click 1
    answer '^Confirmation$' Return
    answer '^Avertissement$' Return
    reindex="$(wait_window '^Réindexage des archives$')"
}

open_print_dialog() { # MAIN-WINDOW: "Fichier", then its item's access key; a key can be lost
    local _         # while the menu is still opening
    for _ in 1 2 3; do
        xdotool mousemove --window "$1" 16 8 click 1 sleep 1 key --clearmodifiers i
        [ -n "$(wait_window '^Imprimer$' 15)" ] && break
        xdotool key Escape
    done
}
# Once the program handles a click on its menu again, as its About box coming shows, it has
# finished what it was doing and said what it had to say. A click while the game runs is
# dropped, as it should be: it is made again. Fails when the box does not come.
about_comes_and_goes() { # MAIN-WINDOW
    local box="" _
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        timeout 10 xdotool windowactivate --sync "$1" mousemove --window "$1" 231 8 click 1
        box="$(wait_window '^A propos$' 3)"
        [ -n "$box" ] && break
    done
    [ -n "$box" ] || return 1
    xdotool windowactivate --sync "$box" key --clearmodifiers Return
    sleep 0.3
}
header_number() { # FILE: the save number in its header (bytes 75-76, low byte first)
    od -An -tu2 -j75 -N2 "$1" | tr -d ' '
}

# 1. A game folder without Archives: the folder is made and the main window opens.
game="$work/jeu"
"$generator" "$game" >/dev/null
rm -rf "$game/Archives"
put_program "$game"
(cd / && "$game/keldrun-archive") &
pid=$!
wid="$(wait_window '^KELDRUN ARCHIVE')"
if [ -z "$wid" ]; then
    fail "la fenêtre principale ne s'ouvre pas"
else
    sleep 0.5
    import -window root "$artefacts/fenetre-principale.png"
    [ -d "$game/Archives" ] || fail "le dossier Archives n'a pas été créé"
    title="$(xdotool getwindowname "$wid")"
    case "$title" in
        "KELDRUN ARCHIVE 3.0  -  décembre 2026  -  l'équipe Keldrun Archive") ;;
        *) fail "titre inattendu : $title" ;;
    esac
    xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4
fi
wait_exit "$pid" alt+F4 "$wid"
code=$?
[ "$code" -eq 0 ] || fail "fin du programme avec le code $code"

# 2. A file named Archives in the way: the error, then the end, without the main window.
blocked="$work/bloque"
mkdir -p "$blocked"
echo "pas un dossier" >"$blocked/Archives"
put_program "$blocked"
"$blocked/keldrun-archive" &
pid=$!
wid="$(wait_window '^Erreur$')"
if [ -z "$wid" ]; then
    fail "le message d'erreur ne s'affiche pas"
else
    import -window root "$artefacts/archives-impossible.png"
    if xdotool search --onlyvisible --name '^KELDRUN ARCHIVE' >/dev/null 2>&1; then
        fail "la fenêtre principale s'est ouverte"
    fi
    xdotool windowactivate --sync "$wid" key Return
fi
wait_exit "$pid" Return "$wid"
code=$?
[ "$code" -eq 1 ] || fail "code de fin $code au lieu de 1"

# 3. The demo folder: two savegames marked with the mouse are archived byte for byte, then
# two archives marked with the mouse are exported as savegames.
demo="$work/demo"
"$generator" "$demo" >/dev/null
put_program "$demo"
"$demo/keldrun-archive" &
pid=$!
wid="$(wait_window '^KELDRUN ARCHIVE')"
if [ -z "$wid" ]; then
    fail "la fenêtre principale ne s'ouvre pas sur le dossier de démonstration"
else
    sleep 0.5
    # Window coordinates: rows 1 and 2 of the savegame table, then "Archiver =>>".
    xdotool windowactivate --sync "$wid"
    xdotool mousemove --window "$wid" 150 60 click 1 sleep 0.3
    xdotool mousemove --window "$wid" 150 76 click 1 sleep 0.3
    import -window root "$artefacts/sauvegardes-marquees.png"
    xdotool mousemove --window "$wid" 285 248 click 1
    archived() {
        cmp -s "$demo/savegame.0" "$demo/Archives/Le pont de Keldrun.003" &&
            cmp -s "$demo/savegame.1" "$demo/Archives/La crypte des rois.012"
    }
    wait_until 30 archived
    sleep 0.5
    import -window root "$artefacts/sauvegardes-archivees.png"
    cmp -s "$demo/savegame.0" "$demo/Archives/Le pont de Keldrun.003" ||
        fail "savegame.0 n'est pas archivé à l'identique"
    cmp -s "$demo/savegame.1" "$demo/Archives/La crypte des rois.012" ||
        fail "savegame.1 n'est pas archivé à l'identique"
    count="$(find "$demo/Archives" -maxdepth 1 -type f ! -name "$lock_name" | wc -l)"
    [ "$count" -eq 6 ] || fail "$count fichiers dans Archives au lieu de 6"

    # Rows 1 and 2 of the archive list (001 Le village, 003 Le pont de Keldrun) exported as
    # savegame.0 and savegame.1.
    cp "$demo/savegame.0" "$work/pont"
    cp "$demo/savegame.1" "$work/crypte"
    xdotool mousemove --window "$wid" 459 58 click 1 sleep 0.3
    xdotool mousemove --window "$wid" 459 74 click 1 sleep 0.3
    import -window root "$artefacts/archives-marquees.png"
    xdotool mousemove --window "$wid" 464 270 click 1
    exported() {
        cmp -s "$demo/Archives/Le village.001" "$demo/savegame.0" &&
            cmp -s "$work/pont" "$demo/savegame.1"
    }
    wait_until 30 exported
    sleep 0.5
    import -window root "$artefacts/archives-exportees.png"
    cmp -s "$demo/Archives/Le village.001" "$demo/savegame.0" ||
        fail "l'archive de la ligne 1 n'est pas devenue savegame.0"
    cmp -s "$work/pont" "$demo/savegame.1" ||
        fail "l'archive de la ligne 2 n'est pas devenue savegame.1"

    # Automatic reindexing: Escape on the first question (No), Return on the warning (Yes).
    # Its record takes the export's place, which held the only copy of the savegame.1 the
    # export replaced (its archive is renumbered now): it is kept aside, and said. The old
    # savegame.0 is the new savegame.1.
    xdotool mousemove --window "$wid" 464 302 click 1
    answer '^Confirmation$' Escape
    answer '^Avertissement$' Return
    answer '^Information$' Return
    expected="Anciennes versions|Chateau de la resistance.005|La crypte des rois.003|"
    expected+="La crypte des rois.004|Le pont de Keldrun.002|Le village.001|St. Jean des marais.006"
    reindexed() { [ "$(ls "$demo/Archives" | paste -sd '|')" = "$expected" ]; }
    wait_until 30 reindexed ||
        fail "archives après le réindexage automatique : $(ls "$demo/Archives" | paste -sd '|')"
    import -window root "$artefacts/reindexage-automatique.png"
    [ "$(ls "$demo/Archives/Anciennes versions")" = savegame.1 ] &&
        cmp -s "$work/crypte" "$demo/Archives/Anciennes versions/savegame.1" ||
        fail "Anciennes versions ne garde pas l'ancien savegame.1 seul"
    [ "$(header_number "$demo/Archives/St. Jean des marais.006")" = 6 ] ||
        fail "l'en-tête de St. Jean des marais ne porte pas 6"

    # By hand: Return on the first question (Yes), then 9 typed in row 1 of the window.
    open_reindex_by_hand "$wid"
    if [ -z "$reindex" ]; then
        fail "la fenêtre de réindexage ne s'ouvre pas"
    else
        xdotool windowactivate --sync "$reindex"
        xdotool mousemove --window "$reindex" 30 32 click 1 sleep 0.3
        xdotool type --delay 100 9
        xdotool key Return sleep 0.3
        xdotool mousemove --window "$reindex" 149 220 click 1 sleep 0.3
        import -window root "$artefacts/reindexage-manuel.png"
        xdotool mousemove --window "$reindex" 45 220 click 1
        numbered_by_hand() {
            [ -f "$demo/Archives/Le village.009" ] &&
                [ "$(header_number "$demo/Archives/Le village.009")" = 9 ]
        }
        wait_until 30 numbered_by_hand
        [ -f "$demo/Archives/Le village.009" ] ||
            fail "Le village n'a pas reçu le numéro 9 : $(ls "$demo/Archives" | paste -sd '|')"
        [ "$(header_number "$demo/Archives/Le village.009")" = 9 ] ||
            fail "l'en-tête de Le village ne porte pas 9"
        import -window root "$artefacts/reindexage-manuel-fait.png"
    fi
    xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4
fi
wait_exit "$pid" alt+F4 "$wid"
code=$?
[ "$code" -eq 0 ] || fail "fin du programme avec le code $code"

# 4. Another demo folder, with a printer that writes PDF: print the list, open help and about,
# play the stand-in game, which saves in slot 3.
scripts="$(cd "$(dirname "$0")/../../scripts" && pwd)"
play="$work/partie"
"$generator" "$play" >/dev/null
put_program "$play"
pdf="$work/liste.pdf"
"$scripts/with-printer.sh" "$pdf" "$play/keldrun-archive" &
pid=$!
wid="$(wait_window '^KELDRUN ARCHIVE')"
if [ -z "$wid" ]; then
    fail "la fenêtre principale ne s'ouvre pas avec l'imprimante"
else
    sleep 0.5
    # Loaded when the user prints, not at each start-up.
    print_system_loaded "$wid" && fail "le système d'impression est chargé dès le démarrage"
    xdotool windowactivate --sync "$wid"
    open_print_dialog "$wid"
    if answer '^Imprimer$' Return impression.png; then
        print_system_loaded "$wid" || fail "le système d'impression n'est pas chargé pour imprimer"
        printed() { pdftotext -layout "$pdf" - 2>/dev/null | grep -q 'St. Jean'; }
        wait_until 20 printed
        text="$(pdftotext -layout "$pdf" - 2>/dev/null)"
        for expected in "Liste des archives contenues dans le répertoire" \
            "Nom de fichier" "St. Jean des marais.200" "Chateau de la resistance.044"; do
            grep -qF "$expected" <<<"$text" || fail "« $expected » manque dans la liste imprimée"
        done
        echo "$text" >"$artefacts/liste-imprimee.txt"
    fi

    xdotool mousemove --window "$wid" 66 8 click 1
    answer '^KELDRUN ARCHIVE   - Mode d.emploi -$' alt+F4 aide.png

    xdotool windowactivate --sync "$wid"
    xdotool mousemove --window "$wid" 231 8 click 1
    answer '^A propos$' Return a-propos.png

    xdotool windowactivate --sync "$wid"
    xdotool mousemove --window "$wid" 90 299 click 1
    wait_until 30 test -f "$play/savegame.3" || fail "le jeu de remplacement n'a pas sauvegardé"
    import -window root "$artefacts/apres-partie.png"
    xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4
fi
wait_exit "$pid" alt+F4 "$wid"
code=$?
[ "$code" -eq 0 ] || fail "fin du programme avec le code $code après la partie"

# 5. A game folder copied from Windows: SAVEGAME.0, an "archives" folder, Keldrun4.EXE. The
# savegame is archived into that folder, an archive is exported back, and the game is played;
# no error box at any step.
win="$work/windows"
"$generator" "$win" >/dev/null
find "$win" -maxdepth 1 -name 'savegame.*' ! -name savegame.0 -delete
mv "$win/savegame.0" "$win/SAVEGAME.0"
mv "$win/Archives" "$win/archives"
find "$win/archives" -type f ! -name 'Le village.001' -delete
mv "$win/keldrun4.exe" "$win/Keldrun4.EXE"
put_program "$win"
no_error_box() { # STEP: the program goes on without a box
    about_comes_and_goes "$wid" && return
    if xdotool search --onlyvisible --name '^(Erreur|Confirmation|Information)$' >/dev/null 2>&1; then
        fail "une boîte de message est apparue : $1"
        import -window root "$artefacts/windows-$1.png"
        xdotool key Return
    else
        fail "le programme ne répond plus : $1"
    fi
}
"$win/keldrun-archive" &
pid=$!
wid="$(wait_window '^KELDRUN ARCHIVE')"
if [ -z "$wid" ]; then
    fail "la fenêtre principale ne s'ouvre pas sur un dossier copié de Windows"
else
    sleep 0.5
    xdotool windowactivate --sync "$wid"
    xdotool mousemove --window "$wid" 150 60 click 1 sleep 0.3
    xdotool mousemove --window "$wid" 285 248 click 1
    wait_until 30 cmp -s "$win/SAVEGAME.0" "$win/archives/Le pont de Keldrun.003"
    no_error_box archivage
    cmp -s "$win/SAVEGAME.0" "$win/archives/Le pont de Keldrun.003" ||
        fail "SAVEGAME.0 n'est pas archivé à l'identique dans archives"
    [ -e "$win/Archives" ] && fail "un second dossier Archives a été créé"

    # Row 1 of the archive list, 001 Le village, becomes savegame.0 in place of SAVEGAME.0.
    xdotool mousemove --window "$wid" 459 58 click 1 sleep 0.3
    xdotool mousemove --window "$wid" 464 270 click 1
    replaced() { cmp -s "$win/archives/Le village.001" "$win/savegame.0" && [ ! -e "$win/SAVEGAME.0" ]; }
    wait_until 30 replaced
    no_error_box export
    cmp -s "$win/archives/Le village.001" "$win/savegame.0" ||
        fail "Le village.001 n'est pas devenu savegame.0"
    [ -e "$win/SAVEGAME.0" ] && fail "SAVEGAME.0 est resté à côté de savegame.0"

    # The game, under its own name Keldrun4.EXE, saves in slot 1.
    xdotool mousemove --window "$wid" 90 299 click 1
    wait_until 30 test -f "$win/savegame.1" || fail "Keldrun4.EXE n'a pas été lancé"
    no_error_box partie
    import -window root "$artefacts/dossier-windows.png"
    xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4
fi
wait_exit "$pid" alt+F4 "$wid"
code=$?
[ "$code" -eq 0 ] || fail "fin du programme avec le code $code sur le dossier copié de Windows"


# 6. Reindexing by hand from the keyboard alone: Alt+R opens it, the indexes are typed into two
# rows (Tab goes from one to the next), Alt+R checks them; a move of the current cell with an
# arrow key must disable "Valider" again, so Return then renumbers nothing; after another check
# Alt+V renumbers as typed.
keyboard_reindexing() {
    local folder="$work/clavier" wid reindex names
    "$generator" "$folder" >/dev/null
    put_program "$folder"
    "$folder/keldrun-archive" &
    local pid=$!
    wid="$(wait_window '^KELDRUN ARCHIVE')"
    if [ -z "$wid" ]; then
        fail "la fenêtre principale ne s'ouvre pas pour le réindexage au clavier"
        kill "$pid" 2>/dev/null
        return
    fi
    sleep 0.5
    xdotool windowactivate --sync "$wid" key --clearmodifiers alt+r
    answer '^Confirmation$' Return
    answer '^Avertissement$' Return
    reindex="$(wait_window '^Réindexage des archives$')"
    if [ -z "$reindex" ]; then
        fail "la fenêtre de réindexage ne s'ouvre pas pour le clavier"
    else
        local before
        before="$(ls "$folder/Archives" | paste -sd '|')"
        keys() { xdotool windowactivate --sync "$reindex" key --clearmodifiers --delay 150 "$@"; }
        # The window opens with the keyboard in the first index: 7 there, Tab, 5 in row 2.
        keys 7 Tab 5 alt+r
        sleep 0.3
        import -window root "$artefacts/clavier-verifie.png"
        keys Up
        sleep 0.3
        import -window root "$artefacts/clavier-deplace.png"
        keys Return
        sleep 1
        names="$(ls "$folder/Archives" | paste -sd '|')"
        [ "$names" = "$before" ] || fail "Valider restait actif après une flèche : $names"
        if xdotool search --onlyvisible --name '^Réindexage des archives$' >/dev/null 2>&1; then
            keys alt+r
            sleep 0.3
            keys alt+v
            local expected="Chateau de la resistance.044|La crypte des rois.005|"
            expected+="Le village.007|St. Jean des marais.200"
            got() { [ "$(ls "$folder/Archives" | paste -sd '|')" = "$expected" ]; }
            wait_until 30 got ||
                fail "archives après le réindexage au clavier : $(ls "$folder/Archives" | paste -sd '|')"
            [ "$(header_number "$folder/Archives/La crypte des rois.005")" = 5 ] ||
                fail "l'en-tête de La crypte des rois ne porte pas 5"
            import -window root "$artefacts/clavier-reindexe.png"
        else
            fail "la fenêtre de réindexage s'est fermée sur Entrée sans vérification"
        fi
    fi
    xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4
    wait_exit "$pid" alt+F4 "$wid"
    local code=$?
    [ "$code" -eq 0 ] || fail "fin du programme avec le code $code après le réindexage au clavier"
}
keyboard_reindexing

# 7. An export over a savegame that was never archived: the question says so, "Remplacer"
# (Alt+R) exports, then Ctrl+Z: the savegame is back byte for byte.
undo="$work/annulation"
"$generator" "$undo" >/dev/null
cp "$undo/savegame.0" "$work/jamais-archivee"
put_program "$undo"
"$undo/keldrun-archive" &
pid=$!
wid="$(wait_window '^KELDRUN ARCHIVE')"
if [ -z "$wid" ]; then
    fail "la fenêtre principale ne s'ouvre pas pour l'annulation"
else
    sleep 0.5
    # Row 1 of the archive list, 001 Le village, exported over savegame.0.
    xdotool windowactivate --sync "$wid"
    xdotool mousemove --window "$wid" 459 58 click 1 sleep 0.3
    xdotool mousemove --window "$wid" 464 270 click 1
    answer '^Confirmation$' alt+r question-export.png
    wait_until 30 cmp -s "$undo/Archives/Le village.001" "$undo/savegame.0" ||
        fail "Le village.001 n'a pas été exporté avant l'annulation"
    about_comes_and_goes "$wid" || fail "le programme ne répond plus après l'export"
    xdotool windowactivate --sync "$wid" key --clearmodifiers ctrl+z
    wait_until 30 cmp -s "$work/jamais-archivee" "$undo/savegame.0" ||
        fail "Ctrl+Z n'a pas rendu savegame.0 à l'identique"
    sleep 0.5
    import -window root "$artefacts/export-annule.png"
    xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4
fi
wait_exit "$pid" alt+F4 "$wid"
code=$?
[ "$code" -eq 0 ] || fail "fin du programme avec le code $code après l'annulation"

# 8. Two programs on one game folder: the second says so and ends without touching a file, the
# first goes on. Killed, the first leaves its lock behind, and that does not stop the next start.
twice="$work/deux"
"$generator" "$twice" >/dev/null
put_program "$twice"
lock="$twice/Archives/$lock_name"
files_of() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 md5sum); }
"$twice/keldrun-archive" &
first=$!
wid="$(wait_window '^KELDRUN ARCHIVE')"
if [ -z "$wid" ]; then
    fail "la fenêtre principale ne s'ouvre pas pour le verrou"
    kill "$first" 2>/dev/null
else
    before="$(files_of "$twice")"
    "$twice/keldrun-archive" &
    second=$!
    box="$(wait_window '^Erreur$')"
    if [ -z "$box" ]; then
        fail "le second programme ne dit pas que le dossier de jeu est déjà ouvert"
    else
        import -window root "$artefacts/deja-ouvert.png"
        [ "$(xdotool search --onlyvisible --name '^KELDRUN ARCHIVE' | wc -l)" -eq 1 ] ||
            fail "le second programme a ouvert sa fenêtre"
        xdotool windowactivate --sync "$box" key Return
    fi
    wait_exit "$second" Return "$box"
    code=$?
    [ "$code" -eq 1 ] || fail "code de fin $code au lieu de 1 pour le second programme"
    [ "$(files_of "$twice")" = "$before" ] || fail "le second programme a touché aux fichiers"
    kill -0 "$first" 2>/dev/null || fail "le premier programme s'est arrêté"
    kill -KILL "$first"
    wait "$first" 2>/dev/null
    [ -f "$lock" ] || fail "pas de verrou resté après l'arrêt brutal"
    "$twice/keldrun-archive" &
    pid=$!
    wid="$(wait_window '^KELDRUN ARCHIVE')"
    if [ -z "$wid" ]; then
        fail "le verrou d'un programme arrêté brutalement empêche le démarrage"
    else
        xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4
    fi
    wait_exit "$pid" alt+F4 "$wid"
    code=$?
    [ "$code" -eq 0 ] || fail "fin du programme avec le code $code après la reprise du verrou"
    [ ! -e "$lock" ] || fail "le verrou reste après la fin du programme"
fi

# 9. One game at a time: clicks, a key and the close key while the game runs are thrown away,
# and so are clicks still on their way to the program when the game ends. The stand-in notes
# each of its starts and ends. Its first start plays until told to end. Its second holds the
# program still, as a busy machine would, clicks "Executer KELDRUN" twice, and ends; the program
# goes on only once the game has ended, with the clicks waiting for it. Later starts end at once.
one_game_at_a_time() {
    local folder="$work/une-partie" wid pid code
    "$generator" "$folder" >/dev/null
    put_program "$folder"
    cat >"$folder/keldrun4.exe" <<'GAME'
#!/bin/sh
echo depart >>departs
n=$(wc -l <departs)
if [ "$n" -eq 1 ]; then
    i=0
    while [ ! -f fin ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i + 1)); done
elif [ "$n" -eq 2 ]; then
    program=$PPID
    kill -STOP "$program"
    xdotool mousemove --window "$(cat fenetre)" 90 299 click 1 sleep 0.3 click 1
    sleep 0.2
    (sleep 0.3; kill -CONT "$program") &
fi
echo fin >>arrets
GAME
    lines() { [ -f "$folder/$1" ] && wc -l <"$folder/$1" || echo 0; }
    starts() { lines departs; }
    ended() { [ "$(lines arrets)" -eq "$(starts)" ]; }
    # Once the game has ended and the about box has come and gone, every earlier click has
    # been handled.
    settle() {
        wait_until 30 ended || fail "le jeu ne s'arrête pas"
        about_comes_and_goes "$wid" || fail "pas de fenêtre « A propos » après la partie"
    }
    "$folder/keldrun-archive" &
    pid=$!
    wid="$(wait_window '^KELDRUN ARCHIVE')"
    if [ -z "$wid" ]; then
        fail "la fenêtre principale ne s'ouvre pas pour une partie à la fois"
        kill "$pid" 2>/dev/null
        return
    fi
    echo "$wid" >"$folder/fenetre"
    sleep 0.5
    xdotool windowactivate --sync "$wid"
    xdotool mousemove --window "$wid" 90 299 click 1
    started() { [ "$(starts)" -ge "$1" ]; }
    if ! wait_until 30 started 1; then
        fail "le jeu ne démarre pas"
    else
        xdotool mousemove --window "$wid" 90 299 click --repeat 2 --delay 300 1
        xdotool key space
        xdotool key --clearmodifiers alt+F4
        sleep 0.5
        import -window root "$artefacts/partie-en-cours.png"
        touch "$folder/fin"
        settle
        xdotool search --onlyvisible --name '^KELDRUN ARCHIVE' >/dev/null 2>&1 ||
            fail "la fenêtre principale s'est fermée sur Alt+F4 pendant la partie"
        [ "$(starts)" -eq 1 ] || fail "$(starts) départs du jeu au lieu de 1 après des clics pendant la partie"

        xdotool mousemove --window "$wid" 90 299 click 1
        wait_until 30 started 2 || fail "le jeu ne démarre pas une seconde fois"
        settle
        [ "$(starts)" -eq 2 ] ||
            fail "$(starts) départs du jeu au lieu de 2 après des clics juste avant sa fin"
    fi
    xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4
    wait_exit "$pid" alt+F4 "$wid"
    code=$?
    [ "$code" -eq 0 ] || fail "fin du programme avec le code $code après une partie à la fois"
}
one_game_at_a_time

# 10. No print server at all: the print dialog offers the PDF file, chosen and named from the
# keyboard, and the list is read back from it in its columns.
print_without_printer() {
    local folder="$work/sans-imprimante" wid pid code
    local pdf="$work/pdf/liste des archives.pdf"
    mkdir -p "$work/pdf"
    "$generator" "$folder" >/dev/null
    put_program "$folder"
    CUPS_SERVER="$work/aucun-serveur.sock" "$folder/keldrun-archive" &
    pid=$!
    wid="$(wait_window '^KELDRUN ARCHIVE')"
    if [ -z "$wid" ]; then
        fail "la fenêtre principale ne s'ouvre pas sans serveur d'impression"
        kill "$pid" 2>/dev/null
        return
    fi
    sleep 0.5
    xdotool windowactivate --sync "$wid"
    open_print_dialog "$wid"
    local dialog
    dialog="$(wait_window '^Imprimer$' 30)"
    if [ -z "$dialog" ]; then
        fail "pas de dialogue d'impression sans serveur d'impression"
    else
        # The printer list (Alt+N), its last entry: the PDF file; the file name (Alt+F).
        xdotool windowactivate --sync "$dialog" key --clearmodifiers --delay 200 alt+n End alt+f ctrl+a
        xdotool type --delay 30 "$pdf"
        sleep 0.5
        import -window root "$artefacts/impression-pdf.png"
        xdotool key Return
        printed() { pdftotext -layout "$pdf" - 2>/dev/null | grep -q 'St. Jean'; }
        if ! wait_until 20 printed; then
            fail "la liste n'a pas été imprimée dans $pdf"
        else
            local text
            text="$(pdftotext -layout -fixed 5.4 "$pdf" - 2>/dev/null)"
            echo "$text" >"$artefacts/liste-pdf.txt"
            column_of() { # TEXT LINE: the character position of TEXT in LINE, or -1
                local before="${2%%"$1"*}"
                [ "$before" = "$2" ] && echo -1 || echo "${#before}"
            }
            local LC_ALL=C.UTF-8 heading left line
            heading="$(grep -m 1 'Numéro' <<<"$text")"
            left="$(column_of Numéro "$heading")"
            [ "$(column_of 'Dèscription de scène' "$heading")" -eq $((left + 9)) ] &&
                [ "$(column_of 'Nom de fichier' "$heading")" -eq $((left + 57)) ] ||
                fail "en-tête des colonnes du PDF : « $heading »"
            grep -qF "KELDRUN ARCHIVE 3.0" <<<"$text" || fail "le titre manque dans le PDF"
            grep -qF "Liste des archives contenues dans le répertoire  $folder/Archives/" \
                <<<"$text" || fail "la ligne du répertoire manque dans le PDF"
            for entry in "001|Le village" "010|La crypte des rois" \
                "044|Chateau de la resistance" "200|St. Jean des marais"; do
                local number="${entry%%|*}" description="${entry#*|}"
                line="$(grep -m 1 -F " $description " <<<"$text")"
                [ "$(column_of "$number" "$line")" -eq $((left + 1)) ] &&
                    [ "$(column_of "$description" "$line")" -eq $((left + 8)) ] &&
                    [ "$(column_of "--->" "$line")" -eq $((left + 49)) ] &&
                    [ "$(column_of "$description.$number" "$line")" -eq $((left + 56)) ] ||
                    fail "ligne de $description dans le PDF : « $line »"
            done
        fi
    fi
    xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4
    wait_exit "$pid" alt+F4 "$wid"
    code=$?
    [ "$code" -eq 0 ] || fail "fin du programme avec le code $code après l'impression en PDF"
}
print_without_printer

# 11. After the game. "Archiver automatiquement après chaque partie" is turned on from the menu
# and kept over a restart: the two savegames the stand-in game writes and the one it rewrites in
# place are archived byte for byte, and the notice line names them. Turned off and kept so, the
# next game's two new savegames are archived nowhere, and the notice says so.
savegame_bytes() { # SCENE NUMBER DATA: a savegame's bytes, as the game writes them
    printf '%s' "$1"
    head -c $((75 - ${#1})) /dev/zero
    # shellcheck disable=SC2059
    printf "$(printf '\\%03o\\%03o' $(($2 % 256)) $(($2 / 256)))"
    printf '%s' "$3"
}
notice_of() { # WINDOW: the text of its notice line, selected and copied as a user would
    local height
    height="$(xdotool getwindowgeometry "$1" | awk '/Geometry/ { split($2, s, "x"); print s[2] }')"
    xdotool windowactivate --sync "$1" mousemove --window "$1" 40 $((height - 8)) click 1 \
        key --clearmodifiers ctrl+a ctrl+c
    sleep 0.5
    python3 -c 'import tkinter; t = tkinter.Tk(); t.withdraw(); print(t.clipboard_get(type="UTF8_STRING"))' \
        2>/dev/null
}
toggle_automatic_archiving() { # WINDOW: "Fichier", then up from its end to its last item but one
    xdotool windowactivate --sync "$1" mousemove --window "$1" 16 8 click 1 sleep 1 \
        key --clearmodifiers Up Up Return
    sleep 0.5
}
after_the_game() {
    local folder="$work/apres-partie" wid pid code
    "$generator" "$folder" >/dev/null
    rm -f "$folder"/savegame.*
    put_program "$folder"
    savegame_bytes Tour 3 "avant la partie" >"$folder/savegame.0"
    cp "$folder/savegame.0" "$folder/Archives/Tour.003"
    savegame_bytes Tour 4 "tour rejouee" >"$work/tour"
    savegame_bytes Pont 8 "pont" >"$work/pont"
    savegame_bytes Ville 12 "ville" >"$work/ville"
    savegame_bytes Moulin 5 "moulin" >"$work/moulin"
    savegame_bytes Crypte 6 "crypte" >"$work/crypte2"
    # The first game rewrites savegame.0 in place and writes two new ones; the next writes two
    # others.
    cat >"$folder/keldrun4.exe" <<GAME
#!/bin/sh
if [ ! -e savegame.1 ]; then
    cat "$work/tour" >savegame.0
    cp "$work/pont" savegame.1
    cp "$work/ville" savegame.2
else
    cp "$work/moulin" savegame.3
    cp "$work/crypte2" savegame.4
fi
echo fin >>arrets
GAME
    start() {
        "$folder/keldrun-archive" &
        pid=$!
        wid="$(wait_window '^KELDRUN ARCHIVE')"
        [ -n "$wid" ] && sleep 0.5
    }
    stop() {
        xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4
        wait_exit "$pid" alt+F4 "$wid"
        code=$?
        [ "$code" -eq 0 ] || fail "fin du programme avec le code $code ($1)"
    }
    games() { [ -f "$folder/arrets" ] && wc -l <"$folder/arrets" || echo 0; }
    played() { [ "$(games)" -ge "$1" ]; }
    play() { # the games played once this one has ended, and the program has said what it did
        xdotool windowactivate --sync "$wid" mousemove --window "$wid" 90 299 click 1
        wait_until 30 played "$1" || fail "le jeu de remplacement ne joue pas sa partie $1"
        about_comes_and_goes "$wid" || fail "le programme ne répond plus après la partie $1"
    }
    start
    if [ -z "$wid" ]; then
        fail "la fenêtre principale ne s'ouvre pas pour l'archivage après la partie"
        return
    fi
    toggle_automatic_archiving "$wid"
    stop "après avoir activé l'archivage automatique"
    start
    if [ -z "$wid" ]; then
        fail "la fenêtre principale ne se rouvre pas après avoir activé l'archivage automatique"
        return
    fi
    play 1
    import -window root "$artefacts/archivage-apres-partie.png"
    local name
    for name in tour:Tour.004 pont:Pont.008 ville:Ville.012; do
        cmp -s "$work/${name%%:*}" "$folder/Archives/${name#*:}" ||
            fail "${name#*:} n'est pas archivé à l'identique après la partie"
    done
    cmp -s "$folder/savegame.0" "$folder/Archives/Tour.004" ||
        fail "savegame.0 réécrite n'est pas archivée à l'identique"
    local notice expected
    notice="$(notice_of "$wid")"
    expected="Après la partie : 3 sauvegardes archivées (Tour 004, Pont 008, Ville 012)"
    [ "$notice" = "$expected" ] || fail "avis après la partie : « $notice » au lieu de « $expected »"
    toggle_automatic_archiving "$wid"
    stop "après la partie archivée"

    start
    if [ -z "$wid" ]; then
        fail "la fenêtre principale ne se rouvre pas après avoir désactivé l'archivage automatique"
        return
    fi
    local before
    before="$(ls -a "$folder/Archives" | paste -sd '|')"
    play 2
    import -window root "$artefacts/sans-archivage-apres-partie.png"
    [ "$(ls -a "$folder/Archives" | paste -sd '|')" = "$before" ] ||
        fail "l'archivage désactivé a écrit dans Archives : $(ls -a "$folder/Archives" | paste -sd '|')"
    notice="$(notice_of "$wid")"
    expected="Après la partie : 2 sauvegardes ne sont dans aucune archive"
    [ "$notice" = "$expected" ] || fail "avis après la partie : « $notice » au lieu de « $expected »"
    stop "après la partie sans archivage"
}
after_the_game

[ "$failures" -eq 0 ] && echo "e2e: 11 scénarios réussis; captures dans $artefacts"
exit $((failures > 0))
