#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The order in which the module library looks for the carrier drivers, seen through ryn in a
# folder of its own: a driver lacking a different export at each place tells which place it was
# loaded from (RYN_DRIVER_PATH, the network driver's folder when RYN_REMOTE is set, the system's
# library path, and last the simulated drivers' folder).
# Usage: driver-order-test.sh BIN_DIR
set -uo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export RYNSIM_STATE=off
unset RYN_DRIVER_PATH RYN_REMOTE LD_LIBRARY_PATH

mkdir -p "$work/bin/rynfpga/sim" "$work/bin/rynfpga/remote" "$work/env" "$work/system" "$work/empty"
cp "$bin/ryn" "$work/bin/"
cp -L "$bin"/libRynFPGA.so.? "$work/bin/"
cp "$bin/rynfpga/sim/libRynDrv.so" "$bin/rynfpga/sim/libRynDrvUsb.so" "$work/bin/rynfpga/sim/"
fake() { cp "$bin/fakes/libFakeRynDrv_without_$1.so" "$2/libRynDrv.so"; }
fake RynGetFactory "$work/env"
fake RynGetDLLVer "$work/bin/rynfpga/remote"
fake RynGetPluginVersion "$work/system"

failures=0
# expect WHAT ENV... -- EXPECTED: EXPECTED is "simulated" (ryn boards works) or the export that
# the loaded driver lacks.
expect() {
    local what=$1
    shift
    local -a environment=()
    while [[ $1 != -- ]]; do
        environment+=("$1")
        shift
    done
    local expected=$2 said status=0
    said=$(cd "$work" && env "${environment[@]}" "$work/bin/ryn" boards 2>&1) || status=$?
    if [[ $expected == simulated ]]; then
        [[ $status == 0 ]] && return
    elif [[ $status == 4 && $said == *"Could not locate $expected() function."* ]]; then
        return
    fi
    echo "FAILED: $what: expected $expected, ryn ended with $status: $said"
    failures=$((failures + 1))
}

expect "nothing set: the simulated drivers" -- simulated
expect "RYN_DRIVER_PATH before the simulated drivers" RYN_DRIVER_PATH="$work/env" -- RynGetFactory
expect "RYN_DRIVER_PATH without a trailing slash" RYN_DRIVER_PATH="$work/env/" -- RynGetFactory
expect "an empty RYN_DRIVER_PATH folder falls through" RYN_DRIVER_PATH="$work/empty" -- simulated
expect "the network driver's folder when RYN_REMOTE is set" RYN_REMOTE=bench7 -- RynGetDLLVer
expect "the system's library path before the simulated drivers" \
    LD_LIBRARY_PATH="$work/system" -- RynGetPluginVersion
expect "the network driver's folder before the system's library path" \
    RYN_REMOTE=bench7 LD_LIBRARY_PATH="$work/system" -- RynGetDLLVer
expect "RYN_DRIVER_PATH before all others" \
    RYN_DRIVER_PATH="$work/env" RYN_REMOTE=bench7 LD_LIBRARY_PATH="$work/system" -- RynGetFactory
rm "$work/bin/rynfpga/remote/libRynDrv.so"
expect "RYN_REMOTE without a network driver: the next places" RYN_REMOTE=bench7 -- simulated

if ((failures > 0)); then
    exit 1
fi
echo "driver search order: every place in its turn"
