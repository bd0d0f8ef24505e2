# SPDX-License-Identifier: GPL-3.0-or-later
# ryn.analyse gives the figures `ryn analyse` gives for the page flow's files of the same capture.
import json
import subprocess

import numpy as np
import pytest

import ryn
from conftest import RYN


def same(ours, theirs):
    """Every figure ryn states, equal to ours (floats to their last digits)."""
    if isinstance(theirs, dict):
        for key, value in theirs.items():
            same(ours[key], value)
    elif isinstance(theirs, list):
        assert len(ours) == len(theirs)
        for a, b in zip(ours, theirs):
            same(a, b)
    elif isinstance(theirs, float):
        assert ours == pytest.approx(theirs, rel=1e-9, abs=1e-9)
    else:
        assert ours == theirs


@pytest.mark.parametrize("model, keywords, options", [
    ("Ryn412", {"channels": "AB"}, {}),
    ("Ryn479", {"test": True}, {"window": "hann", "harmonics": 4}),
    ("Ryn455", {"channels": "A"}, {"full_scale": 2.0, "sample_rate": 245.76e6, "fft_size": 1024,
                                   "averages": 0}),
])
def test_analyse_gives_ryns_figures_of_the_same_capture(tmp_path, model, keywords, options):
    with ryn.open(model) as module:
        arrays = module.capture_files(output=tmp_path / "data.txt", bytes=65536, **keywords)
    files = ["dataA.txt", "dataB.txt"] if len(arrays) == 2 else ["data.txt"]
    args = []
    for name, value in options.items():
        args += ["--" + name.replace("_", "-"), str(value)]
    bits = {np.int16: 14, np.uint8: 8}[arrays[0].dtype.type]
    for array, name in zip(arrays, files):
        out = subprocess.run([RYN, "analyse", "--json", "--bits", str(bits), *args,
                              str(tmp_path / name)], capture_output=True, text=True, check=True,
                             timeout=60).stdout
        theirs = json.loads(out)[0]["channels"][0]
        theirs.pop("channel")
        ours = ryn.analyse(array, **options)
        assert ours["sine"] is not None
        same(ours, theirs)


def test_analyse_refuses_what_is_not_one_channel_of_integers():
    with pytest.raises(TypeError):
        ryn.analyse(np.zeros((2, 8), dtype=np.int16))
    with pytest.raises(TypeError):
        ryn.analyse(np.zeros(64))
    with pytest.raises(ValueError):
        ryn.analyse(np.zeros(64, dtype=np.int16), window="kaiser")


def test_a_constant_has_no_sine():
    figures = ryn.analyse(np.full(4096, 8192, dtype=np.int16))
    assert figures["sine"] is None and figures["min"] == figures["max"] == 0
