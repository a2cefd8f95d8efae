# SPDX-License-Identifier: GPL-3.0-or-later
# What the end-to-end scripts share; sourced, never run.

wait_until() { # SECONDS COMMAND...: until the command succeeds or the time is up
    local tries=$(($1 * 10))
    shift
    for _ in $(seq 1 "$tries"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
