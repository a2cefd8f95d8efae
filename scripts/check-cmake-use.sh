#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The tree as others build on it: a packager's `cmake --install --prefix` of a built tree
# installs the program, its print module beside it, the desktop entry, the icons and the
# licence, and nothing else; and a parent project takes the tree with add_subdirectory and
# builds the program, its print module beside it.
# Usage: check-cmake-use.sh BUILD_FOLDER   (a Linux build of the tree)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:?usage: check-cmake-use.sh DOSSIER_DE_CONSTRUCTION}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "ÉCHEC : $*" >&2; failures=$((failures + 1)); }

prefix="$work/prefixe"
cmake --install "$build" --prefix "$prefix" >/dev/null
expected="bin/keldrun-archive
bin/keldrun-archive-print.so
share/applications/keldrun-archive.desktop
share/doc/KeldrunArchive/LICENSE"
for size in 16 32 48 64 128; do
    expected+=$'\n'"share/icons/hicolor/${size}x$size/apps/keldrun-archive.png"
done
installed="$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)"
[ "$installed" = "$(sort <<<"$expected")" ] || {
    fail "cmake --install n'installe pas ce qu'il faut"
    diff <(sort <<<"$expected") <(echo "$installed") >&2
}
[ -x "$prefix/bin/keldrun-archive" ] || fail "le programme installé n'est pas exécutable"
desktop-file-validate "$prefix/share/applications/keldrun-archive.desktop" ||
    fail "l'entrée de menu installée n'est pas valide"
cmp -s "$root/LICENSE" "$prefix/share/doc/KeldrunArchive/LICENSE" || fail "la licence diffère"

parent="$work/parent"
mkdir -p "$parent"
cat >"$parent/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(Parent LANGUAGES CXX)
add_subdirectory("$root" keldrun)
CMAKE
cmake -S "$parent" -B "$parent/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELDRUN_TESTS=OFF \
    -DKELDRUN_WERROR=ON >/dev/null
cmake --build "$parent/build" --target keldrun-archive >&2
[ -x "$parent/build/keldrun/src/mainwindow/keldrun-archive" ] ||
    fail "le programme n'est pas construit dans un projet parent"
[ -f "$parent/build/keldrun/src/mainwindow/keldrun-archive-print.so" ] ||
    fail "le module d'impression n'est pas à côté du programme dans un projet parent"

[ "$failures" -eq 0 ] || exit 1
echo "L'arbre CMake s'installe et se construit dans un projet parent."
