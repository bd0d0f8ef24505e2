// SPDX-License-Identifier: GPL-3.0-or-later
// ryn.Ryn479: clock, configure, start, stop and the page's capture.
#include "ModuleObject.h"
#include "Ryn479Fields.h"
#include "Ryn479Flows.h"

namespace rynpy {

namespace {

// The sampling clocks run up to 1000 MHz; a request above is refused rather than quietly limited.
constexpr int64_t kMaxFrequencyMHz = 1000;

// Finds the Ryn479 page field for a control id.
const zentrim::FieldDef& Field(int control) {
    return zentrim::FieldOf(zentrim::Ryn479Fields(), control);
}

IFRyn479* Module(zentrim::ActionContext& context) {
    return context.Model<zentrim::ModelId::kRyn479>();
}

// The sampling clock: its frequency, and whether it comes from the board (the page's "On board
// clock").
zentrim::Ryn479Parameters ReadClock(Keywords& keywords) {
    // Returns a full parameter set with only the clock fields filled in. ReadAdc builds on it, and
    // clock uses it on its own.
    zentrim::Ryn479Parameters p;
    p.samplingFrequency = static_cast<uint32_t>(
        keywords.Integer("sampling_frequency", zentrim::StartNumber(Field(IDC_SAMPLING_FREQUENCY)),
                         1, kMaxFrequencyMHz));
    // A true external_clock gives onBoardClock 0. With no keyword, the default follows the page's
    // "On board clock" box.
    p.onBoardClock =
        keywords.Flag("external_clock", !zentrim::FlagDefault(Field(IDC_ON_BOARD_CLOCK))) ? 0 : 1;
    return p;
}

// Reads an integer keyword, defaulting to the field's start number and held within the field's low
// and high limits.
int32_t Limited(Keywords& keywords, const char* name, int control) {
    const zentrim::FieldDef& field = Field(control);
    return static_cast<int32_t>(
        keywords.Integer(name, zentrim::StartNumber(field), field.low, field.high));
}

zentrim::Ryn479Parameters ReadAdc(Keywords& keywords, bool* test) {
    zentrim::Ryn479Parameters p = ReadClock(keywords);
    const int32_t gain = Limited(keywords, "analog_gain", IDC_RYN479_ANALOG_GAIN);
    const int32_t offset = Limited(keywords, "offset_compensation", IDC_RYN479_OFFSET_COMPENSATION);
    const int32_t drda = Limited(keywords, "drda", IDC_RYN479_DRDA);
    const bool channelIOnly =
        keywords.Choice("channel_i_only",
                        zentrim::CheckDefault(Field(IDC_RYN479_CHANNEL_I_ONLY), "on", "off"),
                        {"on", "off"}) == "on";
    *test = keywords.Flag("test", zentrim::FlagDefault(Field(IDC_TEST)));
    p.settings = {channelIOnly ? uint8_t{1} : uint8_t{0}, gain, offset,
                  *test ? uint8_t{1} : uint8_t{0}, drda};
    return p;
}

py::object Capture(ModuleObject* self, Keywords& keywords,
                   const std::optional<std::string>& files) {
    bool test = false;
    zentrim::Ryn479Parameters p = ReadAdc(keywords, &test);
    CaptureKeywords capture;
    capture.Read(keywords);
    keywords.Done();
    p.saveFile = SaveFile(files);
    p.hostLink = capture.link;
    p.bytes = capture.bytes;
    p.bytesToAvoid = capture.avoid;
    // The page stores two files (I and Q) in test mode.
    return RunCapture(*self, capture, files,
                      {[&p](CaptureHost& host) {
                           return zentrim::Ryn479ConfigureAdcStep(Module(host.Context()), host, p);
                       },
                       [&p, test](CaptureHost& host) {
                           return zentrim::Ryn479AcquireAndStop(Module(host.Context()), host, p,
                                                                test);
                       }});
}

}  // namespace

void AddRyn479Class(py::module_& module) {
    ModelClassOf<TagOf(zentrim::ModelId::kRyn479)> cls(
        module, "Ryn479", "A Ryn479: an 8-bit ADC pair (I and Q) with a programmable clock.");
    Operations(cls)
        .Def("clock", "Sets the sampling clock; returns the frequency the module runs at (MHz).",
             [](ModuleObject* self, Keywords& keywords) {
                 const zentrim::Ryn479Parameters p = ReadClock(keywords);
                 keywords.Done();
                 uint32_t reached = 0;
                 self->Session()->Run([&](zentrim::ActionContext& context) {
                     // The integer onBoardClock is turned back into a bool for SetSamplingClock.
                     reached = Module(context)->SetSamplingClock(p.samplingFrequency,
                                                                 p.onBoardClock != 0);
                     return 0;
                 });
                 return py::object(py::int_(reached));
             })
        .Def("configure",
             "Configure ADC: sampling clock and ADC; returns the frequency reached (MHz).",
             [](ModuleObject* self, Keywords& keywords) {
                 bool test = false;
                 zentrim::Ryn479Parameters p = ReadAdc(keywords, &test);
                 keywords.Done();
                 self->Session()->Run([&](zentrim::ActionContext& context) {
                     return zentrim::Ryn479ConfigureAdcStep(Module(context), context, p);
                 });
                 // p is passed to the step without const. The value returned is its
                 // samplingFrequency as it stands after the step has run.
                 return py::object(py::int_(p.samplingFrequency));
             })
        .Def("start", "Arms an acquisition of a byte count.",
             [](ModuleObject* self, Keywords& keywords) {
                 // The byte count may take any value from 1 up to the full 32-bit range.
                 const auto bytes = static_cast<uint32_t>(keywords.Integer(
                     "bytes", zentrim::StartNumber(Field(IDC_BYTES)), 1, 0xFFFFFFFF));
                 keywords.Done();
                 self->Session()->Run([&](zentrim::ActionContext& context) {
                     Module(context)->StartAcquisition(bytes, true);
                     return 0;
                 });
                 return py::object(py::none());
             })
        .Def("stop", "Stops the acquisition on the link it ran on.",
             [](ModuleObject* self, Keywords& keywords) {
                 // The link number is the position of the chosen link name in kLinkChoices. The
                 // default comes from the page's host link list.
                 const uint32_t link = static_cast<uint32_t>(zentrim::ChoiceIndex(
                     zentrim::kLinkChoices,
                     keywords.Choice(
                         "link", zentrim::ListDefault(zentrim::kLinkChoices, Field(IDC_HOST_LINK)),
                         zentrim::kLinkChoices)));
                 keywords.Done();
                 self->Session()->Run([&](zentrim::ActionContext& context) {
                     Module(context)->StopAcquisition(link);
                     return 0;
                 });
                 return py::object(py::none());
             })
        .DefCaptures(
            "The page's acquisition: a tuple of uint8 arrays (I, or I and Q in test mode), or "
            "the raw uint32 words with raw=True.",
            "As capture(), and stores the page's files at output.", Capture)
        .DefDefaults();
}

}  // namespace rynpy
