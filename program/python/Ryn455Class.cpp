// SPDX-License-Identifier: GPL-3.0-or-later
// ryn.Ryn455: configure, control, start and the page's capture.
#include "ModuleObject.h"
#include "Ryn455Fields.h"
#include "Ryn455Flows.h"

namespace rynpy {

namespace {

// The clock chip divides by 2 to 32 (low and high cycles of four bits each).
constexpr int64_t kMaxClockDivider = 32;

// Finds the Ryn455 page field for a control id.
const zentrim::FieldDef& Field(int control) {
    return zentrim::FieldOf(zentrim::Ryn455Fields(), control);
}

IFRyn455* Module(zentrim::ActionContext& context) {
    return context.Model<zentrim::ModelId::kRyn455>();
}

// Both channel pairs get the same settings, as on the page.
zentrim::Ryn455Parameters ReadControl(Keywords& keywords) {
    ControlKeywords control{};
    control.Read(keywords, zentrim::Ryn455Fields());
    const uint8_t format = control.twosComplement ? 1 : 0;
    const uint8_t inverting = control.triggerInverting ? 1 : 0;
    const uint8_t external = control.externalTrigger ? 1 : 0;
    zentrim::Ryn455Parameters p;
    // The structure starts with a field that is always 0, followed by the clock flag. Then come
    // the trigger inversion and external trigger pair, channel selection, and format, each given
    // for one pair and then the other, with the same value both times.
    p.control = {0,
                 control.externalClock ? uint8_t{1} : uint8_t{0},
                 inverting,
                 external,
                 inverting,
                 external,
                 control.channelSelection,
                 control.channelSelection,
                 format,
                 format};
    return p;
}

zentrim::Ryn455Parameters ReadConverters(Keywords& keywords) {
    zentrim::Ryn455Parameters p = ReadControl(keywords);
    // The answer "100" selects the 100 MHz oscillator. Any other listed choice selects 245 MHz.
    p.vcxo = keywords.Choice("vcxo", zentrim::ListDefault(zentrim::kVcxoChoices, Field(IDC_VCXO)),
                             zentrim::kVcxoChoices) == "100"
                 ? kRyn455Vcxo100MHz
                 : kRyn455Vcxo245MHz;
    // The divider is limited to the range 2 to kMaxClockDivider.
    p.clockDivider = static_cast<uint32_t>(
        keywords.Integer("clock_divider", zentrim::StartNumber(Field(IDC_RYN455_CLOCK_DIVIDER)), 2,
                         kMaxClockDivider));
    p.testMode = keywords.Flag("test", zentrim::FlagDefault(Field(IDC_TEST))) ? 3 : 0;
    return p;
}

// Everything is read before Done, and the capture fields are then copied into p. Both steps
// capture p by reference, and it lives until this function returns.
py::object Capture(ModuleObject* self, Keywords& keywords,
                   const std::optional<std::string>& files) {
    zentrim::Ryn455Parameters p = ReadConverters(keywords);
    CaptureKeywords capture;
    capture.Read(keywords);
    keywords.Done();
    p.saveFile = SaveFile(files);
    p.hostLink = capture.link;
    p.bytes = capture.bytes;
    p.bytesToAvoid = capture.avoid;
    return RunCapture(*self, capture, files,
                      {[&p](CaptureHost& host) {
                           return zentrim::Ryn455ConfigureAdcStep(Module(host.Context()), host, p);
                       },
                       [&p](CaptureHost& host) {
                           return zentrim::Ryn455AcquireStep(Module(host.Context()), host, p);
                       }});
}

}  // namespace

void AddRyn455Class(py::module_& module) {
    ModelClassOf<TagOf(zentrim::ModelId::kRyn455)> cls(
        module, "Ryn455", "A Ryn455: two channel pairs of ADCs with a clock chip.");
    Operations(cls)
        .Def("configure",
             "Configure ADC: converters, clock chip and control word, then the settling wait.",
             [](ModuleObject* self, Keywords& keywords) {
                 // configure runs the same configure step that capture runs first.
                 const zentrim::Ryn455Parameters p = ReadConverters(keywords);
                 keywords.Done();
                 self->Session()->Run([&](zentrim::ActionContext& context) {
                     return zentrim::Ryn455ConfigureAdcStep(Module(context), context, p);
                 });
                 return py::object(py::none());
             })
        .Def("control", "Writes the control word.",
             [](ModuleObject* self, Keywords& keywords) {
                 const zentrim::Ryn455Parameters p = ReadControl(keywords);
                 keywords.Done();
                 self->Session()->Run([&](zentrim::ActionContext& context) {
                     Module(context)->SetControl(&p.control);
                     return 0;
                 });
                 return py::object(py::none());
             })
        .Def("start", "Arms an acquisition of a byte count.",
             [](ModuleObject* self, Keywords& keywords) {
                 const zentrim::Ryn455Parameters p = ReadControl(keywords);
                 // start also reads the control word and sends it with the byte count. The count
                 // is limited to the range 1 to kRyn455MaxCount.
                 const auto bytes = static_cast<uint32_t>(keywords.Integer(
                     "bytes", zentrim::StartNumber(Field(IDC_BYTES)), 1, zentrim::kRyn455MaxCount));
                 keywords.Done();
                 self->Session()->Run([&](zentrim::ActionContext& context) {
                     Module(context)->StartAcquisition(&p.control, bytes);
                     return 0;
                 });
                 return py::object(py::none());
             })
        .DefCaptures(
            "The page's acquisition: a tuple of one int16 array per channel stored (or the raw "
            "uint32 words with raw=True).",
            "As capture(), and stores the page's files at output.", Capture)
        .DefDefaults();
}

}  // namespace rynpy
