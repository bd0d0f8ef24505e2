#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets everything up, builds Zentrim and what it loads at run time (the module library and the
# simulated carrier drivers; not the tests), and starts it on the simulated carrier, with an
# installation directory of its own (default bitstreams under examples/) and settings kept beside
# the build.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
tools/build.sh default Zentrim

root=$(pwd)
demo=$root/build/default/demo
install=$demo/install
mkdir -p "$install"

# A small bitstream for each page's default path: a header, then configuration data from the
# first 0xFF byte on.
for bitstream in \
    Ryn412/Firmware/RYN412_AD9510_RYN224VP30_CP.app \
    Ryn427/Firmware/RYN427VP7_CPin_CP.app \
    Ryn448/Firmware/RYN448_RYN224VP30_CP.app \
    Ryn455/Firmware/RYN455_RYN224VP30_CP_chAB.app \
    Ryn479/Firmware/RYN479_RYN239SX35_CP_chI.app; do
    file=$install/examples/$bitstream
    mkdir -p "$(dirname "$file")"
    if [ -f "examples/$bitstream" ]; then
        # The configuration shipped with the repository, already in raw form.
        cp "examples/$bitstream" "$file"
    elif [ ! -f "$file" ]; then
        { printf 'demo bitstream\0'; printf '\377'; head -c 4096 /dev/urandom; } >"$file"
    fi
done

# The settings: the installation directory as the package's installer would record it. Settings
# that Zentrim saved on earlier runs are kept.
export ZENTRIM_REGISTRY=$demo/RYN7712.reg
if ! grep -qs '"InstallDir"' "$ZENTRIM_REGISTRY"; then
    escaped=${install//\\/\\\\}
    escaped=${escaped//\"/\\\"}
    printf 'Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\RYN7712]\n"InstallDir"="%s/"\n' \
        "$escaped" >"$ZENTRIM_REGISTRY"
fi

# The simulated carrier of the demonstration (drivers/sim/example.conf shows every setting).
export RYNSIM_CONFIG="${RYNSIM_CONFIG:-$root/tools/demo.conf}"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display: run it under one (for instance: xvfb-run tools/run-demo.sh), or set" >&2
    echo "QT_QPA_PLATFORM=offscreen to start it without showing the window." >&2
    exit 1
fi
cd "$demo"
exec "$root/build/default/bin/Zentrim" "$@"
