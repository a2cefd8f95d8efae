#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs with apt-get whatever is needed and is not there yet.
# Usage: install-deps.sh                   everything: the build, the tests and the demo
#        install-deps.sh --program         building and running the program alone
#        install-deps.sh --program --xvfb  the same, with a virtual X server to show it on
set -euo pipefail

program=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-translations-l10n libxkbcommon-dev libxxhash-dev
    fonts-liberation
)
desktop=(xvfb openbox x11-utils)
tests=(
    clang libclang-rt-14-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xdotool imagemagick
    g++-mingw-w64-x86-64-posix wine64
    poppler-utils cups printer-driver-cups-pdf
    desktop-file-utils dbus
    libfuse3-dev fuse3
)

packages=("${program[@]}")
if [ "${1:-}" = "--program" ]; then
    [ "${2:-}" = "--xvfb" ] && packages+=("${desktop[@]}")
else
    packages+=("${desktop[@]}" "${tests[@]}")
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
echo "Installation de : ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
