#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole `ryn capture` runs on the simulated carrier, each beside what it cannot beat, interleaved
# over several rounds: the simulated delivery alone (a raw capture into /dev/null) and dd writing
# the same number of output bytes to the same file system, into a new file as the captures write
# theirs. Prints one line per run: what, the capture bytes, the output bytes, seconds, MB/s of
# capture bytes, and the peak resident memory.
#
#   bench/capture-end-to-end.sh [BYTES] [ROUNDS]      (default 1 GiB, 3 rounds)
#
# Uses the default preset's build (RYN_BIN: the folder of another build's ryn); the output goes to
# a scratch folder under build/.
set -euo pipefail
cd "$(dirname "$0")/.."
bytes=${1:-1073741824}
rounds=${2:-3}
bin=${RYN_BIN:-$(pwd)/build/default/bin}
work=$(mktemp -d "$(pwd)/build/capture-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
export RYNSIM_STATE="$work/sim.state"
printf '[pci 0]\nmodel = Ryn412\nconfigured = yes\n' >ryn412.conf
printf '[pci 0]\nmodel = Ryn479\nconfigured = yes\n' >ryn479.conf

# One timed run: label, capture bytes, output file (or -), command...
run() {
    local label=$1 capture=$2 output=$3
    shift 3
    local stats
    /usr/bin/time -o time.txt -f '%e %M' "$@" >/dev/null 2>/dev/null
    stats=$(tail -1 time.txt)
    local seconds=${stats% *} rss=${stats#* }
    local out=0
    if [ "$output" != - ] && [ -e "$output" ]; then
        out=$(stat -c %s "$output")
    fi
    awk -v l="$label" -v c="$capture" -v o="$out" -v s="$seconds" -v r="$rss" \
        'BEGIN { printf "%-24s %12.0f %13.0f %8.2f s %8.1f MB/s %8.1f MiB\n", l, c, o, s, c / s / 1e6, r / 1024 }'
}

idle_rss() {
    /usr/bin/time -o time.txt -f '%M' "$bin/ryn" --help >/dev/null 2>/dev/null
    tail -1 time.txt
}

printf '%-24s %12s %13s %10s %13s %12s\n' run capture output time rate "peak RSS"
printf 'idle ryn (--help): %.1f MiB\n' "$(awk -v k="$(idle_rss)" 'BEGIN { print k / 1024 }')"
for round in $(seq "$rounds"); do
    RYNSIM_CONFIG=ryn412.conf run "delivery alone" "$bytes" - \
        "$bin/ryn" capture Ryn412 --bytes "$bytes" --format raw -o /dev/null
    RYNSIM_CONFIG=ryn412.conf run "Ryn412 raw" "$bytes" raw.bin \
        "$bin/ryn" capture Ryn412 --bytes "$bytes" --format raw -o raw.bin
    rm -f dd.bin
    run "dd, raw's bytes" "$bytes" dd.bin \
        dd if=/dev/zero of=dd.bin bs=1M count=$((bytes / 1048576)) conv=fsync
    RYNSIM_CONFIG=ryn412.conf run "Ryn412 text" "$bytes" textA.txt \
        "$bin/ryn" capture Ryn412 --bytes "$bytes" -o text.txt
    text_bytes=$(($(stat -c %s textA.txt) + $(stat -c %s textB.txt)))
    rm -f dd.bin
    run "dd, text's bytes" "$bytes" dd.bin \
        dd if=/dev/zero of=dd.bin bs=1M count=$((text_bytes / 1048576)) conv=fsync
    RYNSIM_CONFIG=ryn479.conf run "Ryn479 text" "$bytes" r479.txt \
        "$bin/ryn" capture Ryn479 --bytes "$bytes" -o r479.txt
    rm -f dd.bin
    run "dd, Ryn479 text's bytes" "$bytes" dd.bin \
        dd if=/dev/zero of=dd.bin bs=1M count=$(($(stat -c %s r479.txt) / 1048576)) conv=fsync
    rm -f raw.bin dd.bin text*.txt r479*.txt ./*.json
done
