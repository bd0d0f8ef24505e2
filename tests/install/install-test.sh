#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# cmake --install into a scratch prefix, then everything from the prefix alone: no build folder in
# any installed file, RUNPATHs relative to the files, ryn, Zentrim and the Python module starting
# on the installed library and simulated drivers, and a program of someone else's that finds the library with
# find_package(RynFPGA) and with pkg-config, links it and opens a simulated module.
# Usage: install-test.sh BUILD_DIR SOURCE_DIR CXX [SANITIZER_FLAGS]
set -euo pipefail
build=$1 source=$2 cxx=$3 sanitize=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
export RYNSIM_STATE=off
unset RYN_DRIVER_PATH RYN_REMOTE LD_LIBRARY_PATH

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null

# Nothing installed names the folders it was built in.
# A sanitizer's own source locations keep their folders (only a packager's build is checked).
if [ -z "$sanitize" ] && grep -rlF -e "$build" -e "$source" "$prefix"; then
    fail "the files above name the build or source folder"
fi
while IFS= read -r file; do
    if runpath=$(readelf -d "$file" 2>/dev/null | grep -E 'R(UN)?PATH'); then
        [[ $runpath == *'[$ORIGIN'* ]] || fail "$file has a RUNPATH that is not relative: $runpath"
    fi
done < <(find "$prefix" -type f \( -name '*.so*' -o -perm -u+x \))

library=$(find "$prefix" -name 'libRynFPGA.so.*.*.*')
soname=$(readelf -d "$library" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
[[ $soname =~ ^libRynFPGA\.so\.[0-9]+$ ]] || fail "the library's SONAME is '$soname'"

# The programs, from the prefix alone.
version=$("$prefix/bin/ryn" --version)
[[ $version =~ ^ryn\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "ryn --version says '$version'"
cd "$work"
"$prefix/bin/ryn" boards | grep -q "PCI" || fail "ryn boards found no PCI board"
status=0
said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ZENTRIM_REGISTRY="$work/RYN7712.reg" \
    "$prefix/bin/Zentrim" 2>&1) || status=$?
# It started (library, drivers, board) and ended because there is no display to show it on.
[[ $status == 1 && $said == *"Zentrim: no display"* ]] ||
    fail "Zentrim without a display ended with $status: $said"

# ryn-server from the prefix finds the installed simulated drivers; ryn, with RYN_REMOTE, the
# installed network driver, and reaches the server's board through it.
if [ -x "$prefix/bin/ryn-server" ]; then
    (umask 077 && echo "install-test-token" >"$work/token")
    "$prefix/bin/ryn-server" --listen 127.0.0.1:0 --token-file "$work/token" 2>"$work/server.log" &
    server=$!
    for _ in $(seq 100); do grep -q listening "$work/server.log" && break; sleep 0.1; done
    address=$(sed -n 's/.*listening on \([^ ]*\) .*/\1/p' "$work/server.log")
    remote=$(RYN_REMOTE=$address RYN_REMOTE_TOKEN_FILE=$work/token "$prefix/bin/ryn" boards 2>&1) ||
        true
    kill -TERM "$server"
    wait "$server" || fail "ryn-server did not end cleanly: $(cat "$work/server.log")"
    [[ $remote == *"Simulated PCI carrier 0"* ]] || fail "ryn through ryn-server said: $remote"
    grep -q "client 127.0.0.1:.* connected to the PCI carrier" "$work/server.log" ||
        fail "ryn-server logged no connection: $(cat "$work/server.log")"
fi

# The Python module, from the prefix alone, when the build made it.
pydir=$prefix/lib/python3/dist-packages
if compgen -G "$pydir/ryn.*.so" >/dev/null; then
    PYTHONPATH=$pydir "${RYN_PYTHON:-python3}" -c '
import ryn, sys
assert ryn.__file__.startswith(sys.argv[1]), ryn.__file__
with ryn.open("Ryn412") as adc:
    adc.write_register(0x10, 1)
' "$prefix" || fail "the Python module did not open a module from the prefix"
fi

# A program of someone else's, with the library's CMake package and with pkg-config.
cp "$source/tests/install/consumer/"* "$work/"
cmake -S "$work" -B "$work/consumer-build" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="$sanitize" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitize" >/dev/null
cmake --build "$work/consumer-build" >/dev/null
libdir=$(dirname "$library")
LD_LIBRARY_PATH=$libdir "$work/consumer-build/consumer" | grep -q "opened, reset and closed" ||
    fail "the CMake consumer did not open a module"
pcdir=$(find "$prefix" -name RynFPGA.pc -printf '%h')
# shellcheck disable=SC2046,SC2086
"$cxx" -std=c++17 $sanitize "$work/main.cpp" -o "$work/consumer-pc" \
    $(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs RynFPGA)
LD_LIBRARY_PATH=$libdir "$work/consumer-pc" | grep -q "opened, reset and closed" ||
    fail "the pkg-config consumer did not open a module"
echo "installed into a prefix: no build folder named, ryn and Zentrim start, both consumers open a module"
