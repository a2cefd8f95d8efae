#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Packs square PNG pictures into one Windows icon file, each stored as PNG (read so by every
# Windows since Vista): the picture Explorer shows for the program.
# Usage: make_ico.sh OUT.ico PICTURE.png...
set -eu
out="$1"
shift
# shellcheck disable=SC2059 # the format is the escape that writes the byte
byte() { printf "\\$(printf %03o $(($1 & 255)))"; }
le16() { byte "$1"; byte $(($1 >> 8)); }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16)); }
# A PNG's width and height are the big-endian words at bytes 16 and 20.
be32() { echo $(($1 << 24 | $2 << 16 | $3 << 8 | $4)); }
entry() { # PNG OFFSET
    # shellcheck disable=SC2046 # the eight numbers, one word each
    set -- "$1" "$2" $(od -An -tu1 -j16 -N8 "$1")
    width=$(be32 "$3" "$4" "$5" "$6")
    height=$(be32 "$7" "$8" "$9" "${10}")
    if [ "$width" -gt 256 ] || [ "$height" -gt 256 ]; then
        echo "make_ico.sh : $1 dépasse 256 pixels" >&2
        exit 1
    fi
    size=$(wc -c <"$1")
    byte "$width" # 256 is written as 0
    byte "$height"
    le16 0 # no palette, reserved
    le16 1 # planes
    le16 32 # bits per pixel
    le32 "$size"
    le32 "$2"
}
{
    le16 0
    le16 1
    le16 $#
    offset=$((6 + 16 * $#))
    for png in "$@"; do
        entry "$png" "$offset"
        offset=$((offset + $(wc -c <"$png")))
    done
    cat "$@"
} >"$out.tmp"
mv "$out.tmp" "$out"
