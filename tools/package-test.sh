#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# CI's test of the Debian packages, as root on a Debian machine: builds them from the default
# build, installs them with apt-get, uses the installed programs and library as a user and a
# developer would (ryn, a capture, Zentrim offscreen and without a display, a program of someone
# else's found with find_package and with pkg-config), checks the desktop files, then purges the
# packages and checks that nothing of them remains.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
packages=(librynfpga2 librynfpga-dev ryn7712 ryn7712-sim-drivers ryn7712-server ryn7712-remote-driver
          python3-ryn7712)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export RYNSIM_STATE=off
unset RYN_DRIVER_PATH RYN_REMOTE

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

tools/make-packages.sh default >/dev/null
debs=("$root"/build/default/packages/*.deb)
[ ${#debs[@]} -eq ${#packages[@]} ] || fail "expected ${#packages[@]} packages: ${debs[*]}"
for deb in "${debs[@]}"; do
    echo "== $(basename "$deb")"
    dpkg-deb --field "$deb" Package Version Depends Suggests
done

snapshot() { find /usr /etc /opt /var/lib/dpkg/info -xdev 2>/dev/null | sort; }
snapshot >"$work/before"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${debs[@]}" >/dev/null
dpkg -L "${packages[@]}" | sort -u >"$work/installed"

cd "$work"
# The programs from the installed files, on the installed simulated drivers.
[ "$(ryn --version)" = "ryn $(dpkg-query -W -f='${Version}' ryn7712 | cut -d- -f1)" ] ||
    fail "ryn --version: $(ryn --version)"
ryn boards
ryn capture Ryn412 --bytes 4096 -o "$work/run.txt" \
    --bitstream /usr/share/ryn7712/examples/Ryn412/Firmware/RYN412_AD9510_RYN224VP30_CP.app
[ -s "$work/runA.txt" ] && [ -s "$work/runB.txt" ] && [ -s "$work/run.txt.json" ] ||
    fail "the capture wrote no files"
# The Python module from the installed files, with the system's interpreter.
/usr/bin/python3 -c '
import ryn
with ryn.open("Ryn412") as adc:
    a, b = adc.capture(bytes=4096,
        bitstream="/usr/share/ryn7712/examples/Ryn412/Firmware/RYN412_AD9510_RYN224VP30_CP.app")
assert len(a) == len(b) == 1024 and str(a.dtype) == "int16"
' || fail "the Python module did not capture"
man -w ryn >/dev/null || fail "no man page for ryn"
[ -f /usr/share/ryn7712/Ryn7712.html ] || fail "no user guide"
desktop-file-validate /usr/share/applications/com.vantrel.Zentrim.desktop
appstreamcli validate --no-net /usr/share/metainfo/com.vantrel.Zentrim.metainfo.xml
export ZENTRIM_REGISTRY=$work/RYN7712.reg
status=0
QT_QPA_PLATFORM=offscreen timeout 5 Zentrim 2>"$work/zentrim.err" || status=$?
[ "$status" = 124 ] || fail "Zentrim offscreen ended with $status: $(cat "$work/zentrim.err")"
status=0
said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM Zentrim 2>&1) || status=$?
[[ $status == 1 && $said == *"Zentrim: no display"* ]] ||
    fail "Zentrim without a display ended with $status: $said"

# ryn on the boards of an installed ryn-server through the installed network driver, with a
# token readable by its owner only; the server's unit is in place.
[ -f /usr/lib/systemd/system/ryn-server.service ] || [ -f /lib/systemd/system/ryn-server.service ] ||
    fail "no systemd unit for ryn-server"
(umask 077 && echo "package-test-token" >"$work/token")
ryn-server --listen 127.0.0.1:17712 --token-file "$work/token" 2>"$work/server.log" &
server=$!
for _ in $(seq 50); do grep -q listening "$work/server.log" && break; sleep 0.1; done
remote=$(RYN_REMOTE=127.0.0.1:17712 RYN_REMOTE_TOKEN_FILE="$work/token" ryn boards)
kill -TERM "$server"
wait "$server" || fail "ryn-server did not end cleanly: $(cat "$work/server.log")"
[[ $remote == *"Simulated PCI carrier 0"* ]] || fail "ryn through ryn-server: $remote"
grep -q "client 127.0.0.1:.* connected to the PCI carrier" "$work/server.log" ||
    fail "ryn-server logged no connection: $(cat "$work/server.log")"

# A program of someone else's, with the installed development files.
cp "$root/tests/install/consumer/"* "$work/"
cmake -S "$work" -B "$work/consumer-build" >/dev/null
cmake --build "$work/consumer-build" >/dev/null
"$work/consumer-build/consumer"
# shellcheck disable=SC2046
c++ -std=c++17 "$work/main.cpp" -o "$work/consumer-pc" $(pkg-config --cflags --libs RynFPGA)
"$work/consumer-pc"

# Without the simulated drivers nothing finds a carrier: Zentrim says so and ends.
apt-get purge -y -qq ryn7712-sim-drivers >/dev/null
status=0
said=$(QT_QPA_PLATFORM=offscreen Zentrim 2>&1) || status=$?
[[ $status == 1 && $said == *"Error: Could not find RynDrv.dll. This program will terminate." ]] ||
    fail "Zentrim without drivers ended with $status: $said"

apt-get purge -y -qq "${packages[@]}" >/dev/null
for package in "${packages[@]}"; do
    if dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -qv "not-installed"; then
        fail "$package is still known to dpkg"
    fi
done
snapshot >"$work/after"
# Every file of the packages is gone, and nothing else is left behind.
while IFS= read -r path; do
    if [ -e "$path" ] && ! grep -qxF "$path" "$work/before"; then
        fail "$path remains after the purge"
    fi
done <"$work/installed"
if ! diff "$work/before" "$work/after" >"$work/left"; then
    cat "$work/left"
    fail "the purge left the files above"
fi
echo "packages: built, installed, used, purged without a trace"
