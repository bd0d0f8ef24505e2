# SPDX-License-Identifier: GPL-3.0-or-later
# Every test starts from the simulator's defaults with a configured module; ryn runs in a folder of
# its own with the same world from a configuration file, so that the words it sends can be set
# beside the module's.
import os
import re
import struct
import subprocess

import pytest

import rynsim

RYN = os.path.join(os.environ.get("RYN_BIN_DIR", ""), "ryn")


@pytest.fixture(autouse=True)
def world():
    rynsim.reset_world(configured=True)
    yield
    rynsim.reset_world(configured=True)


@pytest.fixture
def run_ryn(tmp_path):
    """Runs ryn in tmp_path on a configured simulated module; returns (status, command words)."""
    config = tmp_path / "sim.conf"
    config.write_text("[pci 0]\nconfigured = yes\n")

    def run(*args):
        log = tmp_path / "words.log"
        env = dict(os.environ, RYNSIM_STATE="off", RYNSIM_CONFIG=str(config))
        done = subprocess.run([RYN, "-q", "--log", str(log), *args], cwd=tmp_path, env=env,
                              capture_output=True, text=True, timeout=60)
        words = [int(m, 16) for m in re.findall(r" word (0x[0-9a-f]+)", log.read_text())] \
            if log.exists() else []
        return done.returncode, words

    return run


@pytest.fixture
def bitstream(tmp_path):
    """A raw configuration: the start word, some data, the end word."""
    path = tmp_path / "design.raw"
    path.write_bytes(struct.pack("<I", 0xBCBCBCBC) + bytes(range(256)) * 64 +
                     struct.pack("<I", 0xBCBCBC00))
    return path
