// SPDX-License-Identifier: GPL-3.0-or-later
// ryn.Ryn448: configure, clock and output of the DAC.
#include "ModuleObject.h"
#include "Ryn448Fields.h"
#include "Ryn448Output.h"

namespace rynpy {

namespace {

// The upper limit for sampling_frequency, used by both configure and clock.
constexpr int64_t kMaxFrequencyMHz = 1000;

// Finds the Ryn448 page field for a control id.
const zentrim::FieldDef& Field(int control) {
    return zentrim::FieldOf(zentrim::Ryn448Fields(), control);
}

IFRyn448* Module(zentrim::ActionContext& context) {
    return context.Model<zentrim::ModelId::kRyn448>();
}

// The sampling clock that configure and clock both read.
struct Clock {
    uint32_t samplingFrequency;
    bool onBoardClock;  // the page's "On board clock"
};

Clock ReadClock(Keywords& keywords) {
    Clock clock{};
    clock.samplingFrequency = static_cast<uint32_t>(keywords.Integer(
        "sampling_frequency", zentrim::StartNumber(Field(IDC_RYN448_SAMPLING_FREQUENCY)), 1,
        kMaxFrequencyMHz));
    // The external_clock default is the inverse of the page's "On board clock" box, and
    // onBoardClock inverts the flag again. For example, a checked box gives a default of False,
    // which leaves onBoardClock true.
    clock.onBoardClock =
        !keywords.Flag("external_clock", !zentrim::FlagDefault(Field(IDC_RYN448_ON_BOARD_CLOCK)));
    return clock;
}

}  // namespace

void AddRyn448Class(py::module_& module) {
    ModelClassOf<TagOf(zentrim::ModelId::kRyn448)> cls(
        module, "Ryn448", "A Ryn448: a DAC that plays its own pattern or a waveform from memory.");
    Operations(cls)
        .Def("configure",
             "Configure DAC: clock, data and output; returns the sampling and signal frequencies "
             "reached as a dict.",
             [](ModuleObject* self, Keywords& keywords) {
                 Clock clock = ReadClock(keywords);
                 // Only "memory" selects memory data. Every other accepted choice selects direct
                 // data.
                 const uint32_t memoryData =
                     keywords.Choice(
                         "data",
                         zentrim::CheckDefault(Field(IDC_RYN448_DIRECT_DATA), "direct", "memory"),
                         {"direct", "memory"}) == "memory"
                         ? zentrim::kRyn448MemoryData
                         : zentrim::kRyn448DirectData;
                 // signal and clock are not const. Their addresses go to ConfigureOutput, and
                 // their values are read back afterwards as the reached frequencies in the
                 // returned dict.
                 float signal = keywords.Real("signal_frequency",
                                              zentrim::StartReal(Field(IDC_SIGNAL_FREQUENCY)));
                 const auto type = static_cast<uint32_t>(zentrim::ChoiceIndex(
                     zentrim::kWaveforms,
                     keywords.Choice(
                         "signal",
                         zentrim::ListDefault(zentrim::kWaveforms, Field(IDC_SIGNAL_SELECTION)),
                         zentrim::kWaveforms)));
                 keywords.Done();
                 self->Session()->Run([&](zentrim::ActionContext& context) {
                     // ConfigureOutput's result is cast to int to become the action's result.
                     return static_cast<int>(zentrim::ConfigureOutput(
                         Module(context), context, memoryData, &clock.samplingFrequency, &signal,
                         type, clock.onBoardClock));
                 });
                 py::dict reached;
                 reached["sampling_frequency_mhz"] = clock.samplingFrequency;
                 reached["signal_frequency_mhz"] = signal;
                 return py::object(reached);
             })
        .Def("clock", "Sets the sampling clock; returns the frequency the module runs at (MHz).",
             [](ModuleObject* self, Keywords& keywords) {
                 const Clock clock = ReadClock(keywords);
                 keywords.Done();
                 // Starts at 0 and is set inside the action. The action runs within Run, before
                 // the value is returned.
                 uint32_t reached = 0;
                 self->Session()->Run([&](zentrim::ActionContext& context) {
                     reached = Module(context)->SetSamplingClock(clock.samplingFrequency,
                                                                 clock.onBoardClock);
                     return 0;
                 });
                 return py::object(py::int_(reached));
             })
        .Def("output", "Switches the DAC output on (on=True) or off.",
             [](ModuleObject* self, Keywords& keywords) {
                 // Calling output() without arguments switches the output on.
                 const bool on = keywords.Flag("on", true);
                 keywords.Done();
                 self->Session()->Run([&](zentrim::ActionContext& context) {
                     Module(context)->EnableOutput(on);
                     return 0;
                 });
                 return py::object(py::none());
             })
        .DefDefaults();
}

}  // namespace rynpy
