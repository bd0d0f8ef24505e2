# SPDX-License-Identifier: GPL-3.0-or-later
# The module through the network driver: a ryn-server in a process of its own serves a simulated
# carrier, and a Python process that names it in RYN_REMOTE works as it would on a local board.
# Both the server and the local run take the same world from one configuration file, so their
# captures must be equal sample for sample.
import os
import re
import subprocess
import sys
import time

import numpy
import pytest

SERVER = os.path.join(os.environ.get("RYN_BIN_DIR", ""), "ryn-server")

# Run in a process of its own: the library picks its driver when it first opens a board.
SCRIPT = """
import sys, numpy, ryn
try:
    with ryn.open("Ryn412") as module:
        module.write_register(0x1C, 0x0300)
        print("register", hex(module.read_register(0x1C)))
        words = module.capture(bytes=65536, avoid=40, raw=True)
        numpy.save(sys.argv[1], words)
        if len(sys.argv) > 2:
            input()  # the test stops the server meanwhile
            module.reset()
except ryn.Error as error:
    print("code", hex(error.code))
"""


@pytest.fixture
def world_file(tmp_path):
    config = tmp_path / "sim.conf"
    config.write_text("[pci 0]\nmodel = Ryn412\nconfigured = yes\n")
    return config


@pytest.fixture
def server(tmp_path, world_file):
    """A ryn-server on any free loopback port; gives (address, token file, log file)."""
    if not os.path.exists(SERVER):
        pytest.skip("built without the network driver")
    token = tmp_path / "token"
    token.write_text("a token for the Python tests\n")
    token.chmod(0o600)
    log = tmp_path / "server.log"
    env = dict(os.environ, RYNSIM_STATE="off", RYNSIM_CONFIG=str(world_file))
    with open(log, "w") as out:
        process = subprocess.Popen(
            [SERVER, "--listen", "127.0.0.1:0", "--token-file", str(token)],
            stdout=out, stderr=subprocess.STDOUT, env=env)
    try:
        address = None
        for _ in range(1000):
            said = re.search(r"listening on (\S+)", log.read_text())
            if said:
                address = said.group(1)
                break
            if process.poll() is not None:
                break
            time.sleep(0.01)
        assert address, "the server did not listen: " + log.read_text()
        yield address, token, log, process
    finally:
        process.kill()
        process.wait(timeout=10)


def python(tmp_path, world_file, args, remote=None, stdin=None):
    env = dict(os.environ, RYNSIM_STATE="off", RYNSIM_CONFIG=str(world_file))
    for name in ("RYN_REMOTE", "RYN_REMOTE_TOKEN_FILE"):
        env.pop(name, None)
    if remote:
        env["RYN_REMOTE"], env["RYN_REMOTE_TOKEN_FILE"] = remote
    return subprocess.Popen([sys.executable, "-c", SCRIPT, *args], cwd=tmp_path, env=env,
                            stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True)


def test_a_capture_through_the_server_equals_the_local_one(tmp_path, world_file, server):
    address, token, log, _ = server
    local = python(tmp_path, world_file, ["local.npy"])
    out, err = local.communicate(timeout=60)
    assert local.returncode == 0 and out == "register 0x300\n", err
    remote = python(tmp_path, world_file, ["remote.npy"], remote=(address, str(token)))
    out, err = remote.communicate(timeout=60)
    assert remote.returncode == 0 and out == "register 0x300\n", err

    assert "connected to the PCI carrier" in log.read_text()
    local_words = numpy.load(tmp_path / "local.npy")
    remote_words = numpy.load(tmp_path / "remote.npy")
    assert local_words.dtype == remote_words.dtype == numpy.uint32
    assert len(remote_words) == 65536 // 4
    assert numpy.array_equal(local_words, remote_words)


def test_a_server_that_goes_raises_the_board_gone_record(tmp_path, world_file, server):
    address, token, _, process = server
    client = python(tmp_path, world_file, ["remote.npy", "wait"], remote=(address, str(token)),
                    stdin=subprocess.PIPE)
    for _ in range(1000):
        if (tmp_path / "remote.npy").exists():
            break
        time.sleep(0.01)
    process.kill()
    process.wait(timeout=10)
    out, err = client.communicate("\n", timeout=30)
    assert client.returncode == 0, err
    assert out.splitlines() == ["register 0x300", "code 0xb0003"], err
