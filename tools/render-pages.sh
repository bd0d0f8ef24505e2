#!/usr/bin/env bash
# Renders every page of Zentrim offscreen on the simulated carrier to docs/pages/<tab>.png, with
# fresh settings (each page shows its defaults) and the repository as installation directory.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
cmake --preset default >/dev/null
cmake --build --preset default -j3 --target ZentrimPageShots RynFPGA RynDrv RynDrvUsb
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\RYN7712]\n"InstallDir"="%s/"\n' \
    "$root" >"$work/RYN7712.reg"
mkdir -p "$root/docs/pages"
# The page's default save file lies in the current directory: show a neutral one.
cd "$work"
ZENTRIM_REGISTRY=$work/RYN7712.reg RYNSIM_CONFIG=$root/tools/demo.conf QT_QPA_PLATFORM=offscreen \
    "$root/build/default/bin/ZentrimPageShots" "$root/docs/pages"
