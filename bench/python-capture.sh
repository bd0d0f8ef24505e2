#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A capture into numpy beside `ryn capture --format raw` of the same size, interleaved over several
# rounds, each a whole process on the simulated carrier: the raw words (uint32) and the two
# channels (int16) of a Ryn412 from the Python module, and ryn writing the raw bytes to a file.
# Prints one line per run: what, the capture bytes, seconds, MB/s and the peak resident memory of
# the whole process, and for the Python runs the seconds of the capture call alone (the rest is
# the interpreter's start and the import of numpy).
#
#   bench/python-capture.sh [BYTES] [ROUNDS]      (default 256 MiB, 3 rounds)
#
# Uses the default preset's build and the system's python3; scratch files go under build/.
set -euo pipefail
cd "$(dirname "$0")/.."
bytes=${1:-268435456}
rounds=${2:-3}
build=$(pwd)/build/default
work=$(mktemp -d "$(pwd)/build/python-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
export RYNSIM_STATE="$work/sim.state" RYNSIM_CONFIG="$work/ryn412.conf"
export PYTHONPATH="$build/python"
printf '[pci 0]\nmodel = Ryn412\nconfigured = yes\n' >ryn412.conf

# A capture from Python that keeps the arrays until the process ends, as a script would.
cat >capture.py <<'PY'
import sys
import time
import ryn
with ryn.open("Ryn412") as adc:
    start = time.perf_counter()
    arrays = adc.capture(bytes=int(sys.argv[1]), raw=sys.argv[2] == "raw")
    print("%.3f" % (time.perf_counter() - start))
assert sum(a.nbytes for a in ([arrays] if sys.argv[2] == "raw" else arrays)) >= int(sys.argv[1])
PY

run() {
    local label=$1
    shift
    /usr/bin/time -o time.txt -f '%e %M' "$@" >call.txt
    local stats call
    stats=$(tail -1 time.txt)
    call=$(cat call.txt)
    awk -v l="$label" -v c="$bytes" -v s="${stats% *}" -v r="${stats#* }" -v k="${call:--}" \
        'BEGIN { printf "%-26s %12.0f %8.2f s %8.1f MB/s %8.1f MiB %9s s\n", l, c, s, c / s / 1e6, r / 1024, k }'
}

printf '%-26s %12s %10s %13s %12s %11s\n' run capture time rate "peak RSS" "call"
for round in $(seq "$rounds"); do
    run "ryn capture --format raw" "$build/bin/ryn" -q capture Ryn412 --bytes "$bytes" \
        --format raw -o raw.bin
    run "python raw (uint32)" /usr/bin/python3 capture.py "$bytes" raw
    run "python channels (int16)" /usr/bin/python3 capture.py "$bytes" channels
    rm -f raw.bin raw.bin.json
done
