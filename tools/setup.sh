#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the build and the tests need on a Debian machine, when it is missing.
set -euo pipefail
packages=(build-essential cmake libgtest-dev libgmock-dev libbenchmark-dev clang-format binutils
          qt6-base-dev fonts-dejavu-core libcli11-dev nlohmann-json3-dev zlib1g-dev
          # the Python module and its tests
          pybind11-dev python3-dev python3-numpy python3-pytest python3-matplotlib
          # the capture analysis's spectra
          libfftw3-dev
          # ryn-server and the network carrier driver
          libgrpc++-dev libprotobuf-dev protobuf-compiler protobuf-compiler-grpc
          # the certificates of the TLS test
          openssl
          # the clang build of CI, with its sanitizer runtimes
          clang libclang-rt-14-dev
          # the capture view's plots and its SVG export
          libqcustomplot-dev qt6-svg-dev
          # the user guide, the man page, the desktop files' checks and the packages
          pandoc help2man desktop-file-utils appstream pkg-config file dpkg-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=""
    [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
