#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What ryn's bash completion offers at each point of a command line, with the built ryn.
# Usage: completion-test.sh COMPLETION_SCRIPT RYN_FOLDER
set -uo pipefail
export PATH="$2:$PATH" RYNSIM_STATE=off
# shellcheck source=/dev/null
source "$1"

failures=0
# expect "LINE" "WORD..." : completing the last word of LINE offers exactly these words.
expect() {
    local line=$1 expected=$2
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _ryn
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
    got=${got% }
    if [[ $got != "$expected" ]]; then
        echo "FAILED: '$line' offers '$got', expected '$expected'"
        failures=$((failures + 1))
    fi
}

expect "ryn ca" "capture"
expect "ryn capture Ryn4" "Ryn412 Ryn427 Ryn455 Ryn479"
expect "ryn capture Ryn412 --by" "--bytes"
expect "ryn capture Ryn412 --clock-chip " "ad9510 cdcm7005"
expect "ryn capture Ryn412 --channels A" "A AB"
expect "ryn --bo" "--board"
expect "ryn reg " "load read write"
expect "ryn reg write --ver" "--verify --version"
expect "ryn Ryn448 output " "off on"
expect "ryn capture --link " "comport qlk"
expect "ryn --vers" "--version"

if ((failures > 0)); then
    exit 1
fi
echo "bash completion: all cases offer what they should"
