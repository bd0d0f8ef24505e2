# SPDX-License-Identifier: GPL-3.0-or-later
# Captures into numpy arrays: the arrays hold what the page flow's files hold, the raw words what
# `ryn capture --format raw` writes, and a capture moves no byte more over the link than asked.
import numpy as np
import pytest

import ryn
import rynsim

# (model, keywords, dtype, channel files)
CAPTURES = [
    ("Ryn412", {"channels": "AB"}, np.int16, ["dataA.txt", "dataB.txt"]),
    ("Ryn412", {"channels": "A", "avoid": 12}, np.int16, ["data.txt"]),
    ("Ryn455", {"channels": "AB", "avoid": 8}, np.int16, ["dataA.txt", "dataB.txt"]),
    ("Ryn479", {"test": True}, np.uint8, ["dataA.txt", "dataB.txt"]),
    ("Ryn479", {}, np.uint8, ["data.txt"]),
]


def read_file(path):
    return np.array([int(line) for line in path.read_text().split()], dtype=np.int64)


@pytest.mark.parametrize("model, keywords, dtype, files", CAPTURES,
                         ids=[f"{c[0]}-{i}" for i, c in enumerate(CAPTURES)])
def test_capture_equals_the_page_flows_files(tmp_path, model, keywords, dtype, files):
    with ryn.open(model) as module:
        stored = module.capture_files(output=tmp_path / "data.txt", bytes=8190, **keywords)
        arrays = module.capture(bytes=8190, **keywords)
    assert len(stored) == len(arrays) == len(files)
    for array, again, name in zip(stored, arrays, files):
        assert array.dtype == dtype and array.flags.owndata is False
        np.testing.assert_array_equal(array, read_file(tmp_path / name))
        np.testing.assert_array_equal(again, array)


def test_ryn427_capture_holds_the_played_samples(tmp_path):
    with ryn.open("Ryn427") as module:
        (samples,) = module.capture_files(output=tmp_path / "data.txt", bytes=4096)
    assert samples.dtype == np.int32 and len(samples) == 1024
    np.testing.assert_array_equal(samples, read_file(tmp_path / "data.txt"))
    assert samples.max() > samples.min()


def test_raw_capture_equals_ryns_raw_file(tmp_path, run_ryn):
    status, _ = run_ryn("capture", "Ryn412", "--format", "raw", "--bytes", "65536", "--avoid", "40",
                        "-o", "capture.raw")
    assert status == 0
    with ryn.open("Ryn412") as module:
        rynsim.clear_trace()
        words = module.capture(bytes=65536, avoid=40, raw=True)
    assert words.dtype == np.uint32 and words.tobytes() == (tmp_path / "capture.raw").read_bytes()
    assert sum(b for kind, _, b, _ in rynsim.trace() if kind == "read") == 65536 + 40


def test_capture_reports_progress_up_to_the_total():
    seen = []
    with ryn.open("Ryn455") as module:
        module.capture(bytes=3 << 20, progress=lambda done, total: seen.append((done, total)))
    assert seen[-1] == (3 << 20, 3 << 20)
    assert [d for d, _ in seen] == sorted(d for d, _ in seen)


def test_a_refused_capture_raises_the_flows_line_and_sends_nothing():
    with ryn.open("Ryn455") as module:
        rynsim.clear_trace()
        with pytest.raises(ryn.Error, match="2147483647") as error:
            module.capture(bytes=0x7FFFFFF0, avoid=0x100)
    assert error.value.code == 0 and error.value.text.startswith("ERROR")
    assert rynsim.trace() == []
