# SPDX-License-Identifier: GPL-3.0-or-later
# The generic operations of ryn.Module against the simulated carrier, witnessed by the simulator.
import gc
import signal
import threading
import tracemalloc
import zlib

import pytest

import ryn
import rynsim

TIMEOUT_CODE = 0x000C000A


def status_field(name):
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    raise AssertionError("no " + name)


def test_boards_lists_both_carriers_with_their_records():
    rynsim.set_board_count("USB", 1)
    boards = ryn.boards()
    assert [(b["carrier"], b["index"], b["type"]) for b in boards] == [("PCI", 0, 1), ("USB", 0, 8)]
    assert all(not b["gone"] and b["name"] for b in boards)


@pytest.mark.parametrize("model, cls", [(None, ryn.Module), ("ryn412", ryn.Ryn412),
                                        ("Ryn436", ryn.Ryn436), ("Ryn586", ryn.Ryn586)])
def test_open_gives_the_model_class_and_closes_as_context_manager(model, cls):
    with ryn.open(model) as module:
        assert type(module) is cls and not module.closed
    assert module.closed
    with pytest.raises(ryn.Error, match="closed"):
        module.read_register(0)


def test_open_refuses_an_unknown_model_and_a_missing_board():
    with pytest.raises(ValueError):
        ryn.open("Ryn999")
    with pytest.raises(ryn.Error) as error:
        ryn.open(None, board=7)
    assert error.value.code != 0 and error.value.text and isinstance(error.value.line, int)


def test_register_words_reach_the_module():
    with ryn.open() as module:
        module.write_register(0x10, 0x1234)
        assert rynsim.register(0x10) == 0x1234
        rynsim.set_register(0x11, 0xBEEF)
        assert module.read_register(0x11) == 0xBEEF
    assert rynsim.command_words()[-2:] == [0x10101234, 0x20110000]
    with ryn.open() as module, pytest.raises(ValueError):
        module.write_register(0x1000, 0)


@pytest.mark.parametrize("quick", [False, True])
def test_configure_fpga_sends_the_file_with_progress(bitstream, quick):
    rynsim.set_configured(False)
    seen = []
    with ryn.open() as module:
        if quick:
            module.configure_fpga(bitstream)
        module.configure_fpga(bitstream, quick=quick, progress=lambda d, t: seen.append((d, t)))
    last = rynsim.last_configuration()
    data = bitstream.read_bytes()
    assert last["configured"] and last["quick"] == quick
    if quick:
        # The end word alone brings back the configuration sent before.
        assert last["loads"] == 2 and last["byte_count"] == 0
    else:
        assert last["checksum"] == zlib.crc32(data[:-4]) and last["byte_count"] == len(data) - 4
    assert seen and seen[0][1] == len(data)


def test_configure_fpga_refuses_a_missing_file_with_the_record(tmp_path):
    with ryn.open() as module, pytest.raises(ryn.Error) as error:
        module.configure_fpga(tmp_path / "none.raw")
    assert error.value.code == 0x000C0001 and error.value.source and error.value.line > 0


def test_timeouts_are_kept():
    with ryn.open() as module:
        module.timeout = 250
        assert module.timeout == 250
        module.read_timeout = (40, 5)
        assert module.read_timeout == (40, 5)


def test_a_read_that_times_out_raises_the_record_and_the_module_goes_on():
    rynsim.set_never_answers("comport")
    with ryn.open() as module:
        module.read_timeout = (50, 1)
        with pytest.raises(ryn.Error) as error:
            module.read(64)
        assert error.value.code == TIMEOUT_CODE
        assert error.value.source.endswith(".cpp") and error.value.line > 0
        assert "timed out" in error.value.text and str(error.value).startswith("0x000C000A")
        rynsim.set_never_answers("comport", False)
        module.write_register(0x12, 7)
    assert rynsim.register(0x12) == 7


@pytest.mark.parametrize("stop", ["cancel", "close"])
def test_cancel_or_close_from_another_thread_ends_a_blocked_read(stop):
    rynsim.set_never_answers("comport")
    module = ryn.open()
    outcome = []

    def read():
        try:
            module.read(4096)
        except ryn.Cancelled as cancelled:
            outcome.append(cancelled)

    reader = threading.Thread(target=read)
    reader.start()
    assert rynsim.wait_until_blocked("comport", 5000)
    getattr(module, stop)()
    reader.join(timeout=10)
    assert not reader.is_alive() and len(outcome) == 1
    assert any(kind == "cancel" for kind, *_ in rynsim.trace())
    module.close()
    assert module.closed


def test_ctrl_c_stops_a_blocked_read_with_keyboard_interrupt():
    rynsim.set_never_answers("comport")
    with ryn.open("Ryn412") as module:
        def interrupt():
            if rynsim.wait_until_blocked("comport", 5000):
                signal.raise_signal(signal.SIGINT)

        interrupter = threading.Thread(target=interrupt)
        interrupter.start()
        with pytest.raises(KeyboardInterrupt):
            module.capture(bytes=1 << 20)
        interrupter.join(timeout=10)
        rynsim.set_never_answers("comport", False)
        module.write_register(0x13, 1)
    assert rynsim.register(0x13) == 1


def test_an_exception_in_the_progress_callback_reaches_the_caller():
    def progress(done, total):
        raise RuntimeError("stop here")

    with ryn.open("Ryn412") as module:
        with pytest.raises(RuntimeError, match="stop here"):
            module.capture(bytes=4 << 20, progress=progress)
        a, b = module.capture(bytes=4096)
    assert len(a) == len(b) == 1024


def test_an_operation_while_another_runs_is_refused_and_the_first_goes_on():
    refused = []

    def progress(done, total):
        if not refused:
            with pytest.raises(ryn.Error, match="busy") as error:
                module.write_register(0x14, 1)
            refused.append(error.value)

    with ryn.open("Ryn412") as module:
        a, b = module.capture(bytes=2 << 20, progress=progress)
    assert refused and len(a) == len(b) == 1 << 19
    assert rynsim.register(0x14) == 0


def test_keywords_are_checked_before_anything_is_sent():
    with ryn.open("Ryn412") as module:
        rynsim.clear_trace()
        with pytest.raises(TypeError, match="gian"):
            module.configure(gian=3)
        with pytest.raises(ValueError, match="gain"):
            module.configure(gain=5000)
        with pytest.raises(ValueError, match="channels"):
            module.control(channels="C")
        with pytest.raises(TypeError):
            module.control("A")
    assert rynsim.trace() == []


def test_open_and_close_leak_neither_objects_nor_threads():
    def rounds(count):
        for _ in range(count):
            with ryn.open("Ryn412") as module:
                module.timeout = 10

    rounds(20)
    gc.collect()
    threads = status_field("Threads")
    resident_kib = status_field("VmRSS")
    tracemalloc.start()
    before = tracemalloc.take_snapshot()
    rounds(1000)
    gc.collect()
    after = tracemalloc.take_snapshot()
    tracemalloc.stop()
    grown = sum(stat.size_diff for stat in after.compare_to(before, "filename"))
    assert grown < 64 * 1024
    assert status_field("Threads") == threads
    # What the sessions hold outside Python (objects, drivers, buffers) is given back too: a few
    # KiB left per round would add up to megabytes.
    assert status_field("VmRSS") - resident_kib < 4096, status_field("VmRSS") - resident_kib
