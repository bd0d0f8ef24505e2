#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds one preset (default, asan or tsan): every target, or only the targets named
# after the preset and what they need.
set -euo pipefail
preset=${1:-default}
shift $(($# > 0 ? 1 : 0))
cd "$(dirname "$0")/.."
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)" "${targets[@]}"
