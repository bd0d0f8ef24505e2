// SPDX-License-Identifier: GPL-3.0-or-later
// rynsim: the simulated world for the Python tests, as the C++ tests reach it through RynSim.h.
// The drivers that the module library loads share this one world, so the tests set it up here
// and read back what the module received (the trace and the command words).
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "RynSim.h"

namespace py = pybind11;

namespace {

// Only the exact name "USB" selects the USB carrier; any other name, misspelled ones included,
// selects PCI.
rynsim::Carrier CarrierOf(const std::string& name) {
    return name == "USB" ? rynsim::Carrier::kUsb : rynsim::Carrier::kPci;
}

rynsim::Link LinkOf(const std::string& name) {
    if (name == "qlk") {
        return rynsim::Link::kQlk;
    }
    // "qlk" and "usb" pick their own links; every other name falls back to the comport.
    return name == "usb" ? rynsim::Link::kUsb : rynsim::Link::kComport;
}

// Trace kinds without a case here are reported as "other".
const char* KindName(rynsim::TraceKind kind) {
    switch (kind) {
        case rynsim::TraceKind::kWrite:
            return "write";
        case rynsim::TraceKind::kRead:
            return "read";
        case rynsim::TraceKind::kCancel:
            return "cancel";
        case rynsim::TraceKind::kResetModule:
            return "reset_module";
        case rynsim::TraceKind::kResetCarrier:
            return "reset_carrier";
        default:
            return "other";
    }
}

}  // namespace

// Every function except set_board_count acts on the PCI carrier, and functions without a board
// argument act on board 0.
PYBIND11_MODULE(rynsim, module) {
    module.def(
        "reset_world",
        [](bool configured) {
            rynsim::ResetWorld();
            // The flag is applied after the reset, so it sets how the modules created from then on
            // start.
            rynsim::SetFreshModulesConfigured(configured);
        },
        py::arg("configured") = true);
    module.def("set_board_count", [](const std::string& carrier, uint32_t count) {
        rynsim::SetBoardCount(CarrierOf(carrier), count);
    });
    module.def(
        "set_model",
        [](const std::string& name, uint32_t board) {
            rynsim::Model model{};
            // An unknown model name raises ValueError in Python instead of leaving a default model
            // set.
            if (!rynsim::ParseModel(name, &model)) {
                throw py::value_error("no model " + name);
            }
            rynsim::SetModel(rynsim::Carrier::kPci, board, model);
        },
        py::arg("name"), py::arg("board") = 0);
    module.def(
        "command_words",
        [](uint32_t board) { return rynsim::ReceivedCommandWords(rynsim::Carrier::kPci, board); },
        py::arg("board") = 0);
    // (kind, link, bytes, data) of every entry of the board's trace.
    module.def(
        "trace",
        [](uint32_t board) {
            py::list entries;
            for (const rynsim::TraceEntry& entry : rynsim::Trace(rynsim::Carrier::kPci, board)) {
                entries.append(
                    py::make_tuple(KindName(entry.kind), static_cast<int>(entry.link), entry.bytes,
                                   py::bytes(reinterpret_cast<const char*>(entry.data.data()),
                                             entry.data.size())));
            }
            return entries;
        },
        py::arg("board") = 0);
    module.def(
        "clear_trace", [](uint32_t board) { rynsim::ClearTrace(rynsim::Carrier::kPci, board); },
        py::arg("board") = 0);
    module.def(
        "set_never_answers",
        [](const std::string& link, bool on) {
            // The fault is fresh with only neverAnswers set, so switching it off also clears any
            // other fault on that link.
            rynsim::LinkFault fault;
            fault.neverAnswers = on;
            rynsim::SetLinkFault(rynsim::Carrier::kPci, 0, LinkOf(link), fault);
        },
        py::arg("link"), py::arg("on") = true);
    module.def(
        "wait_until_blocked",
        [](const std::string& link, uint32_t timeoutMs) {
            // The interpreter lock is released while waiting, so Python threads that drive the
            // blocked read can keep running.
            const py::gil_scoped_release release;
            return rynsim::WaitUntilBlocked(rynsim::Carrier::kPci, 0, LinkOf(link), timeoutMs);
        },
        py::arg("link"), py::arg("timeout_ms"));
    module.def("set_configured",
               [](bool on) { rynsim::SetConfigured(rynsim::Carrier::kPci, 0, on); });
    module.def("last_configuration", [] {
        // The last configuration of PCI board 0 comes back as a dict keyed by these snake_case
        // names.
        const rynsim::Configuration c = rynsim::LastConfiguration(rynsim::Carrier::kPci, 0);
        py::dict d;
        d["configured"] = c.configured;
        d["loads"] = c.loads;
        d["quick"] = c.quick;
        d["byte_count"] = c.byteCount;
        d["checksum"] = c.checksum;
        return d;
    });
    module.def("register", [](uint32_t address) {
        return rynsim::Register(rynsim::Carrier::kPci, 0, address);
    });
    // Writes one register of PCI board 0 directly, with a 16-bit value.
    module.def("set_register", [](uint32_t address, uint16_t value) {
        rynsim::SetRegister(rynsim::Carrier::kPci, 0, address, value);
    });
    module.def("set_board_gone",
               [](bool gone) { rynsim::SetBoardGone(rynsim::Carrier::kPci, 0, gone); });
}
