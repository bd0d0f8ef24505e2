// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModuleObject.h"

#include <filesystem>

#include "Errors.h"
#include "OptionWords.h"
#include "RegisterRead.h"

namespace rynpy {

namespace {

// The address is limited to 12 bits and the value to 16, because write_register packs both into
// one 32-bit word with the address in the upper half.
constexpr uint32_t kMaxRegisterAddress = 0xFFF;
constexpr uint32_t kMaxRegisterValue = 0xFFFF;

uint32_t LinkOf(const std::string& word) {
    // The link is the word's position in kLinkChoices; a word not in the list gives a negative
    // position and is refused.
    const int link = zentrim::ChoiceIndex(zentrim::kLinkChoices, word);
    if (link < 0) {
        throw py::value_error("link must be 'comport' or 'qlk'");
    }
    return static_cast<uint32_t>(link);
}

// A capture that returns arrays only still names a save file, since the flows check its folder
// before they arm: the temporary folder, which nothing is written to.
std::string UnwrittenSaveFile() {
    std::error_code error;
    // The error_code overload reports failure instead of throwing, and then /tmp is used.
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    return ((error ? std::filesystem::path("/tmp") : folder) / "ryn-capture.txt").string();
}

}  // namespace

std::shared_ptr<ModuleSession> ModuleObject::Session() const {
    // A copy of the pointer is returned, so the caller's copy keeps the session alive even if
    // close() runs meanwhile.
    if (m_session == nullptr) {
        RaiseText("ERROR: The module is closed");
    }
    return m_session;
}

void ModuleObject::Close() {
    // Moving the pointer out marks the object closed at once, so other calls raise from Session();
    // a second Close() finds null and does nothing.
    std::shared_ptr<ModuleSession> session = std::move(m_session);
    if (session != nullptr) {
        // Stopping first makes a running operation end as cancelled rather than being waited out
        // to its end.
        session->Cancel();
        // The session's end waits for its worker, which never needs the GIL.
        const py::gil_scoped_release release;
        // Dropping this reference ends the session only if no running operation still holds its
        // own copy. Releasing the GIL lets such an operation's waiting thread, which needs the GIL
        // between its polls, reach its end and drop its copy.
        session.reset();
    }
}

void CaptureKeywords::Read(Keywords& keywords, bool qlk) {
    // Each reading takes the current field as its default, so a model may preset fields before
    // Read to change the listed defaults.
    bytes = static_cast<uint32_t>(keywords.Integer("bytes", bytes, 1, 0x7FFFFFFF));
    avoid = static_cast<uint32_t>(keywords.Integer("avoid", avoid, 0, 0x7FFFFFFF));
    // Without qlk only "comport" is admitted, but its index is still looked up in the full
    // kLinkChoices.
    link = static_cast<uint32_t>(zentrim::ChoiceIndex(
        zentrim::kLinkChoices, qlk ? keywords.Choice("link", "comport", zentrim::kLinkChoices)
                                   : keywords.Choice("link", "comport", {"comport"})));
    configureAdc = keywords.Flag("configure_adc", configureAdc);
    bitstream = keywords.Path("bitstream");
    quick = keywords.Flag("quick", quick);
    raw = keywords.Flag("raw", raw);
    progress = keywords.Callback("progress");
}

py::object RunCapture(ModuleObject& self, const CaptureKeywords& keywords,
                      const std::optional<std::string>& files, const CaptureFlows& flows) {
    const std::shared_ptr<ModuleSession> session = self.Session();
    // This refusal comes before anything runs, so no FPGA configuration happens for the refused
    // call.
    if (files && keywords.raw) {
        throw py::value_error("capture_files() stores the page's files; raw is for capture()");
    }
    if (keywords.bitstream) {
        const std::string path = *keywords.bitstream;
        const bool quick = keywords.quick;
        // Configuration is a separate Run without the progress callback; its failure raises here,
        // before the capture starts.
        session->Run(
            [&](zentrim::ActionContext& context) { return context.ConfigureFpga(path, quick); });
    }
    // raw takes precedence; otherwise the presence of a save file decides whether files are
    // written as well.
    const CaptureInto into = keywords.raw ? CaptureInto::kRaw
                             : files      ? CaptureInto::kChannelsAndFiles
                                          : CaptureInto::kChannels;
    CaptureHost host(into, keywords.bytes, keywords.avoid);
    session->Run(
        [&](zentrim::ActionContext& context) {
            host.Attach(context);
            if (keywords.configureAdc && flows.configure) {
                // A non-zero status from the set-up ends the work without acquiring, and Run
                // raises it as a failure.
                if (const int r = flows.configure(host); r != 0) {
                    return r;
                }
            }
            return flows.acquire(host);
        },
        keywords.progress);
    // The arrays are read only when Run returned, that is, when the work ended with status 0.
    return host.Arrays();
}

// Where the flows store a capture: the given save file, or one that is never written.
std::string SaveFile(const std::optional<std::string>& files) {
    return files ? *files : UnwrittenSaveFile();
}

void AddModuleClass(py::module_& module) {
    ModuleClass cls(module, "Module", R"(An opened module: the generic object of a carrier board.

Every operation runs on the board's session, one at a time; the calling thread waits without the
GIL, so another thread may call cancel(). Ctrl-C stops a running operation too. Use as a context
manager, or call close().)");
    cls.def("close", &ModuleObject::Close, "Closes the module's objects and the library.")
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__", [](ModuleObject& self, const py::args&) { self.Close(); })
        .def_property_readonly("closed", &ModuleObject::Closed)
        .def_property_readonly(
            "model",
            [](const ModuleObject& self) -> py::object {
                // The generic module has an empty model name, which Python sees as None.
                return self.Model().empty() ? py::object(py::none()) : py::str(self.Model());
            },
            "The model's name (\"Ryn412\"), or None for the generic module.")
        .def_property_readonly(
            "board", [](const ModuleObject& self) { return self.Session()->Board(); },
            "The board index.")
        .def_property_readonly(
            "log", [](const ModuleObject& self) { return self.Session()->Log(); },
            "The lines the last operation logged.")
        .def(
            "cancel", [](const ModuleObject& self) { self.Session()->Cancel(); },
            "Stops the running operation (from another thread); it raises ryn.Cancelled.")
        .def(
            "write_register",
            [](const ModuleObject& self, uint32_t address, uint32_t value) {
                // Both are checked before anything runs on the session.
                if (address > kMaxRegisterAddress || value > kMaxRegisterValue) {
                    throw py::value_error("address must be 0 to 0xFFF and value 0 to 0xFFFF");
                }
                self.Session()->Run([&](zentrim::ActionContext& context) {
                    // For example, address 0x12 and value 0x3456 become the word 0x00123456.
                    context.Generic()->WriteRegister(address << 16 | value);
                    return 0;
                });
            },
            py::arg("address"), py::arg("value"), "Writes a register (address 0 to 0xFFF).")
        .def(
            "read_register",
            [](const ModuleObject& self, uint32_t address) {
                if (address > kMaxRegisterAddress) {
                    throw py::value_error("address must be 0 to 0xFFF");
                }
                // Run returns only after the work has ended, so by the return the worker has
                // stored the register's value here.
                uint16_t value = 0;
                self.Session()->Run([&](zentrim::ActionContext& context) {
                    value = zentrim::ReadRegister(*context.Generic(), address);
                    return 0;
                });
                return value;
            },
            py::arg("address"), "Reads a register (address 0 to 0xFFF).")
        .def(
            "configure_fpga",
            [](const ModuleObject& self, const py::object& path, bool quick,
               const py::object& progress) {
                // The path is converted on the calling thread, while the GIL is held, because the
                // worker never takes it.
                const std::string file =
                    py::str(py::module_::import("os").attr("fspath")(path)).cast<std::string>();
                self.Session()->Run(
                    [&](zentrim::ActionContext& context) {
                        return context.ConfigureFpga(file, quick);
                    },
                    progress);
            },
            py::arg("path"), py::arg("quick") = false, py::arg("progress") = py::none(),
            "Configures the FPGA from a bitstream (.bit) or raw file; quick sends only the end "
            "word after a reset. progress(done, total) is told the bytes to send.")
        .def(
            "reset",
            [](const ModuleObject& self) {
                self.Session()->Run(
                    [](zentrim::ActionContext& context) { return context.Reset(); });
            },
            "Resets the carrier, then the module.")
        .def(
            "read",
            [](const ModuleObject& self, uint32_t bytes, const std::string& link,
               const py::object& progress) {
                // The buffer holds uint32 elements, so 1024 bytes become 256 elements.
                if (bytes == 0 || bytes % 4 != 0) {
                    throw py::value_error("bytes must be a positive multiple of 4");
                }
                const uint32_t linkValue = LinkOf(link);
                ArrayBuffer buffer("uint32", 4, bytes / 4);
                self.Session()->Run(
                    [&](zentrim::ActionContext& context) {
                        return context.ReadData(buffer.Data(), bytes, linkValue);
                    },
                    progress);
                return buffer.Release();
            },
            py::arg("bytes"), py::arg("link") = "comport", py::arg("progress") = py::none(),
            "Reads bytes from a link into a uint32 array, with the session's read time-out.")
        .def_property(
            "timeout",
            [](const ModuleObject& self) {
                // Even the getter goes through Run, so it is refused while another operation runs.
                uint32_t ms = 0;
                self.Session()->Run([&](zentrim::ActionContext& context) {
                    ms = context.Generic()->GetTimeout();
                    return 0;
                });
                return ms;
            },
            [](const ModuleObject& self, uint32_t ms) {
                self.Session()->Run([&](zentrim::ActionContext& context) {
                    context.Generic()->SetTimeout(ms);
                    return 0;
                });
            },
            "The generic object's transfer time-out in milliseconds (0: none).")
        .def_property(
            "read_timeout",
            [](const ModuleObject& self) {
                // Unlike timeout, the read rule is read and set on the session directly, outside
                // Run and its one-at-a-time lock. The setter takes any two-item sequence as
                // (base_ms, ms_per_mib).
                const zentrim::ReadTimeout timeout = self.Session()->Get().CurrentReadTimeout();
                return py::make_tuple(timeout.baseMs, timeout.msPerMiB);
            },
            [](const ModuleObject& self, const std::pair<uint32_t, uint32_t>& rule) {
                self.Session()->Get().SetReadTimeout({rule.first, rule.second});
            },
            "The time-out rule of reads and captures: (base_ms, ms_per_mib).");
}

}  // namespace rynpy
