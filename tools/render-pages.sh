#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders every page of Zentrim offscreen on the simulated carrier to docs/pages/<tab>.png, with
# fresh settings (each page shows its defaults) in a neutral installation: the installation folder
# /opt/ryn7712/ and a plain file name to save to, never the folders of the machine that draws them.
# Then the capture view after an acquisition to docs/capture-view.png.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
cmake --preset default >/dev/null
cmake --build --preset default -j3 --target ZentrimPageShots ZentrimCaptureShot RynFPGA RynDrv \
    RynDrvUsb
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
    printf 'Windows Registry Editor Version 5.00\n\n'
    printf '[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\RYN7712]\n"InstallDir"="/opt/ryn7712/"\n\n'
    for page in RYN412 RYN427 RYN455 RYN479; do
        printf '[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\RYN7712\\Zentrim\\%s]\n"SaveFile"="data.txt"\n\n' \
            "$page"
    done
} >"$work/RYN7712.reg"
mkdir -p "$root/docs/pages"
cd "$work"
ZENTRIM_REGISTRY=$work/RYN7712.reg RYNSIM_CONFIG=$root/tools/demo.conf RYNSIM_STATE=off \
    QT_QPA_PLATFORM=offscreen "$root/build/default/bin/ZentrimPageShots" "$root/docs/pages"

# The capture view after a Ryn412 acquisition of a sine: docs/capture-view.png.
cat >"$work/sine.conf" <<'CONF'
[pci 0]
model = Ryn412
configured = yes
signal = sine
frequency = 0.01234
amplitude = 0.9
noise = 0.0005
CONF
ZENTRIM_REGISTRY=$work/RYN7712.reg RYNSIM_CONFIG=$work/sine.conf RYNSIM_STATE=off \
    QT_QPA_PLATFORM=offscreen "$root/build/default/bin/ZentrimCaptureShot" "$root/docs"
