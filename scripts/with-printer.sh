#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command with a private print spooler whose default printer, "PDFFILE", writes every
# job to PDF_FILE. Nothing outside a temporary folder is touched.
# Usage: with-printer.sh PDF_FILE COMMAND [ARGS...]
set -euo pipefail
pdf="$1"
shift
dir="$(mktemp -d)"
mkdir -p "$dir"/{spool,state,cache,temp,log,out}
# The filters run as an unprivileged user: they must reach the folder and its temp folder.
chmod 755 "$dir"
chmod 1777 "$dir/temp"
cat >"$dir/cupsd.conf" <<CONF
Listen $dir/cups.sock
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
CONF
cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
StateDir $dir/state
CacheDir $dir/cache
TempDir $dir/temp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
FileDevice Yes
ServerBin /usr/lib/cups
DataDir /usr/share/cups
CONF
cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" 2>"$dir/log/cupsd.out" &
cupsd_pid=$!
cleanup() {
    kill "$cupsd_pid" 2>/dev/null || true
    wait "$cupsd_pid" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
export CUPS_SERVER="$dir/cups.sock"
for _ in $(seq 1 100); do [ -S "$CUPS_SERVER" ] && break; sleep 0.1; done
[ -S "$CUPS_SERVER" ] || { cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null; exit 1; }
lpadmin -p PDFFILE -E -v "file://$pdf" -P /usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd 2>/dev/null
lpadmin -d PDFFILE
"$@"
