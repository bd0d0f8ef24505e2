# SPDX-License-Identifier: GPL-3.0-or-later
# Every model operation sends the words that ryn sends for the same options, and the keywords'
# defaults are the page's (which ryn's option defaults come from too).
import numpy as np
import pytest

import ryn
import rynsim

# (model, operation, keywords, ryn's arguments)
OPERATIONS = [
    ("Ryn412", "control", {}, ["Ryn412", "control"]),
    ("Ryn412", "start", {"channels": "B", "external_trigger": True},
     ["Ryn412", "start", "--channels", "B", "--external-trigger"]),
    ("Ryn412", "configure", {"clock_chip": "ad9510", "vcxo": "245.76", "gain": 100, "offset": 7},
     ["Ryn412", "configure", "--clock-chip", "ad9510", "--vcxo", "245.76", "--gain", "100",
      "--offset", "7"]),
    ("Ryn455", "configure", {"clock_divider": 6, "data_format": "twos", "test": True},
     ["Ryn455", "configure", "--clock-divider", "6", "--data-format", "twos", "--test"]),
    ("Ryn455", "start", {"bytes": 8192}, ["Ryn455", "start", "--bytes", "8192"]),
    ("Ryn479", "configure", {"sampling_frequency": 200, "analog_gain": 9, "drda": 3},
     ["Ryn479", "configure", "--sampling-frequency", "200", "--analog-gain", "9", "--drda", "3"]),
    ("Ryn479", "clock", {"external_clock": True}, ["Ryn479", "clock", "--external-clock"]),
    ("Ryn479", "stop", {"link": "qlk"}, ["Ryn479", "stop", "--link", "qlk"]),
    ("Ryn448", "configure", {"data": "memory", "signal": "square"},
     ["Ryn448", "configure", "--data", "memory", "--signal", "square"]),
    ("Ryn448", "output", {"on": False}, ["Ryn448", "output", "off"]),
    ("Ryn427", "play", {"signal": "triangle", "bytes": 4096},
     ["Ryn427", "play", "--signal", "triangle", "--bytes", "4096"]),
]


@pytest.mark.parametrize("model, operation, keywords, args", OPERATIONS,
                         ids=[f"{m}.{o}" for m, o, *_ in OPERATIONS])
def test_operation_sends_what_ryn_sends(run_ryn, model, operation, keywords, args):
    status, expected = run_ryn(*args)
    assert status == 0 and expected
    with ryn.open(model) as module:
        rynsim.clear_trace()
        getattr(module, operation)(**keywords)
    assert rynsim.command_words() == expected


def test_ryn586_operations_reach_the_module():
    rynsim.set_model("Ryn586")
    with ryn.open("Ryn586") as module:
        module.reset_devices()
        assert module.configure(output_select=2) == 0
        assert module.status_text(0)
        a, b = module.read_channels(pair="CD", bytes=4096)
    assert a.dtype == b.dtype == np.int16 and len(a) == len(b) == 1024
    words = rynsim.command_words()
    assert 0x10010008 in words and 0x10010000 in words


def test_a_blocked_ryn586_pair_read_is_cancelled():
    import threading
    rynsim.set_model("Ryn586")
    with ryn.open("Ryn586") as module:
        rynsim.set_never_answers("comport")
        outcome = []

        def read():
            try:
                module.read_channels(bytes=1 << 16)
            except ryn.Cancelled:
                outcome.append("cancelled")

        reader = threading.Thread(target=read)
        reader.start()
        assert rynsim.wait_until_blocked("comport", 5000)
        module.cancel()
        reader.join(timeout=10)
        assert outcome == ["cancelled"]


@pytest.mark.parametrize("model, operations", [
    ("Ryn412", ["configure", "control", "start", "capture", "capture_files"]),
    ("Ryn455", ["configure", "control", "start", "capture", "capture_files"]),
    ("Ryn479", ["clock", "configure", "start", "stop", "capture", "capture_files"]),
    ("Ryn427", ["play", "capture", "capture_files"]),
    ("Ryn448", ["configure", "clock", "output"]),
])
def test_defaults_are_ryns_option_defaults(model, operations):
    cls = getattr(ryn, model)
    for operation in operations:
        defaults = cls.defaults(operation)
        assert defaults and all(isinstance(name, str) for name in defaults)
    # The page's Default Values as ryn shows them in its help (--gain 4095, --channels AB).
    if model == "Ryn412":
        assert cls.defaults("configure")["gain"] == 4095
        assert cls.defaults("configure")["channels"] == "AB"


def test_the_stub_states_the_modules_defaults():
    import ast
    import os
    stub = os.path.join(os.environ["RYN_SOURCE_DIR"], "program", "python", "ryn.pyi")
    checked = 0
    for cls in ast.parse(open(stub).read()).body:
        if not isinstance(cls, ast.ClassDef) or not hasattr(getattr(ryn, cls.name), "defaults"):
            continue
        for method in cls.body:
            if not isinstance(method, ast.FunctionDef) or method.name in ("defaults", "status_text"):
                continue
            actual = getattr(ryn, cls.name).defaults(method.name)
            for arg, default in zip(method.args.kwonlyargs, method.args.kw_defaults):
                if default is not None:
                    assert actual[arg.arg] == ast.literal_eval(default), (cls.name, method.name, arg.arg)
                    checked += 1
    assert checked > 50
