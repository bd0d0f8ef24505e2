// SPDX-License-Identifier: GPL-3.0-or-later
// ryn.Ryn586: the configuration sequence with its checks, the pair reads and the sequence
// register. It has no page: its keywords are the fields of its settings record.
#include "ModuleObject.h"

namespace rynpy {

namespace {

// The largest value the output_select keyword accepts for the configure operation; it is copied
// into settings.outputSelect.
constexpr int64_t kMaxOutputSelect = 4;

}  // namespace

// Each operation follows one pattern: read and finish its keywords, take the session, run the
// device call inside session->Run, and pass the device's result out through a captured local. The
// action itself always returns 0, so a device status never becomes the action's own result.
void AddRyn586Class(py::module_& module) {
    ModelClassOf<kRyn586Tag> cls(
        module, "Ryn586",
        "A Ryn586: four ADCs in two pairs with clock managers, and a clock chip.");
    Operations(cls)
        .Def("reset_devices", "Resets the converters and the clock chip (register 1).",
             [](ModuleObject* self, Keywords& keywords) {
                 // The keywords are finished before the session is taken or any device call is
                 // made.
                 keywords.Done();
                 const std::shared_ptr<ModuleSession> session = self->Session();
                 session->Run([&](zentrim::ActionContext&) {
                     session->Ryn586().ResetDevices();
                     return 0;
                 });
                 return py::object(py::none());
             })
        .Def("configure",
             "Programs the clock chip and the ADCs and waits for the locks; returns 0, or the "
             "code of the first check that failed (status_text gives its text).",
             [](ModuleObject* self, Keywords& keywords) {
                 const auto adcMode =
                     static_cast<uint32_t>(keywords.Integer("adc_mode", 0, 0, 0xFFFFFFFF));
                 // Value-initialised, so any setting not taken from a keyword stays zero.
                 Ryn586ClockSettings settings{};
                 // The boolean flag becomes the 1 or 0 that the settings field holds.
                 settings.lockBypass = keywords.Flag("lock_bypass", false) ? 1 : 0;
                 settings.outputSelect = static_cast<int32_t>(
                     keywords.Integer("output_select", 0, 0, kMaxOutputSelect));
                 keywords.Done();
                 const std::shared_ptr<ModuleSession> session = self->Session();
                 uint32_t status = 0;
                 session->Run([&](zentrim::ActionContext&) {
                     // The settings go by pointer, and the raw status comes back to Python as an
                     // int. A non-zero value can be turned into words with status_text.
                     status = session->Ryn586().ConfigureModule(adcMode, &settings);
                     return 0;
                 });
                 return py::object(py::int_(status));
             })
        .Def("read_channels",
             "Reads bytes of pair AB (or CD) and splits them: a tuple of two int16 arrays of "
             "bytes / 4 samples each.",
             [](ModuleObject* self, Keywords& keywords) {
                 // Only the text "CD" selects the CD read; the default "AB" and any other accepted
                 // choice read pair AB.
                 const bool cd = keywords.Choice("pair", "AB", {"AB", "CD"}) == "CD";
                 // The byte count is split between two channels of int16 samples, so each array
                 // gets bytes / 4 samples. For example, 1024 bytes gives 256 samples per channel,
                 // which is 512 bytes each. A count that is not a multiple of 4, such as 1026, is
                 // cut down to 256 samples.
                 const auto bytes =
                     static_cast<uint32_t>(keywords.Integer("bytes", 1024, 4, 0x7FFFFFFC));
                 keywords.Done();
                 ArrayBuffer first("int16", 2, bytes / 4);
                 ArrayBuffer second("int16", 2, bytes / 4);
                 const std::shared_ptr<ModuleSession> session = self->Session();
                 uint32_t result = 0;
                 session->Run([&](zentrim::ActionContext& context) {
                     // Both buffers exist before the action starts, and the read fills them in
                     // place through these raw pointers.
                     auto* a = reinterpret_cast<int16_t*>(first.Data());
                     auto* b = reinterpret_cast<int16_t*>(second.Data());
                     // The pair comes over the command link.
                     context.RunTransfer(kRynLinkComport, [&] {
                         result = cd ? session->Ryn586().ReadChannelsCD(bytes, a, b)
                                     : session->Ryn586().ReadChannelsAB(bytes, a, b);
                     });
                     return 0;
                 });
                 if (result != 0) {
                     throw std::bad_alloc();
                 }
                 // Release hands both arrays to Python as the two members of the returned tuple.
                 return py::object(py::make_tuple(first.Release(), second.Release()));
             })
        .Def("read_register1", "Reads the sequence register (1).",
             [](ModuleObject* self, Keywords& keywords) {
                 keywords.Done();
                 const std::shared_ptr<ModuleSession> session = self->Session();
                 uint16_t value = 0;
                 session->Run([&](zentrim::ActionContext&) {
                     value = session->Ryn586().ReadRegister1();
                     return 0;
                 });
                 return py::object(py::int_(value));
             })
        .DefDefaults();
    // Defined with cls.def instead of through Operations, so the code is a typed positional
    // argument and there is no keyword parsing.
    cls.def(
        "status_text",
        [](const ModuleObject& self, uint32_t code) {
            const std::shared_ptr<ModuleSession> session = self.Session();
            std::string text;
            session->Run([&](zentrim::ActionContext&) {
                text = session->Ryn586().GetStatusText(code);
                return 0;
            });
            return text;
        },
        py::arg("code"), "The text of a configure() result.");
}

}  // namespace rynpy
