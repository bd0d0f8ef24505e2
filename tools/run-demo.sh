#!/usr/bin/env bash
# Sets everything up, builds, and runs the program on the simulated carrier.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
tools/build.sh default
export RYNSIM_CONFIG="${RYNSIM_CONFIG:-$PWD/tools/demo.conf}"
exec build/default/bin/RynDemo "$@"
