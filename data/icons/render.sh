#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws the program icon's PNG sizes from its SVG (needs rsvg-convert, Debian's librsvg2-bin):
# data/icons/<size>/com.vantrel.Zentrim.png. Run it after changing the SVG, and commit the result.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
    mkdir -p "$size"
    rsvg-convert -w "$size" -h "$size" com.vantrel.Zentrim.svg -o "$size/com.vantrel.Zentrim.png"
done
