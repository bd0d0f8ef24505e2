#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages from a build of a preset (default unless one is given) into
# build/<preset>/packages: the build is configured for the prefix /usr, as a distribution installs.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
cmake --preset "$preset" -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
rm -rf "build/$preset/packages"
(cd "build/$preset" && cpack -G DEB >/dev/null)
ls "build/$preset/packages/"*.deb
