// SPDX-License-Identifier: GPL-3.0-or-later
// ryn.Ryn427: the playback of a memory block and the page's capture of it.
#include "ModuleObject.h"
#include "Ryn427Acquire.h"
#include "Ryn427Fields.h"

namespace rynpy {

namespace {

// Finds the Ryn427 page field for a control id. The field supplies the keyword defaults and
// limits.
const zentrim::FieldDef& Field(int control) {
    return zentrim::FieldOf(zentrim::Ryn427Fields(), control);
}

IFRyn427* Module(zentrim::ActionContext& context) {
    return context.Model<zentrim::ModelId::kRyn427>();
}

// What fills the memory and where the block lies, with the page's defaults.
zentrim::Ryn427Request ReadRequest(Keywords& keywords) {
    zentrim::Ryn427Request r;
    // Only "mxb" selects filling from MXB. Any other accepted answer means the host fills the
    // memory.
    r.source =
        keywords.Choice("source", zentrim::CheckDefault(Field(IDC_RYN427_FROM_HOST), "host", "mxb"),
                        {"host", "mxb"}) == "mxb"
            ? zentrim::kRyn427FromMxb
            : zentrim::kRyn427FromHost;
    r.samplingFrequency = keywords.Real("sampling_frequency",
                                        zentrim::StartReal(Field(IDC_RYN427_SAMPLING_FREQUENCY)));
    r.signalFrequency =
        keywords.Real("signal_frequency", zentrim::StartReal(Field(IDC_SIGNAL_FREQUENCY)));
    // signalSelection is the position of the chosen waveform name within kWaveforms.
    r.signalSelection = static_cast<uint32_t>(zentrim::ChoiceIndex(
        zentrim::kWaveforms,
        keywords.Choice("signal",
                        zentrim::ListDefault(zentrim::kWaveforms, Field(IDC_SIGNAL_SELECTION)),
                        zentrim::kWaveforms)));
    // The address may take any 32-bit value.
    r.address = static_cast<uint32_t>(keywords.Integer(
        "address", zentrim::StartNumber(Field(IDC_RYN427_ADDRESS)), 0, 0xFFFFFFFF));
    return r;
}

py::object Capture(ModuleObject* self, Keywords& keywords,
                   const std::optional<std::string>& files) {
    zentrim::Ryn427Request r = ReadRequest(keywords);
    CaptureKeywords capture;
    // It plays over the comport only, and has no converters to set up.
    capture.Read(keywords, false);
    keywords.Done();
    // configure_adc is still read so that it is accepted as a keyword. Asking for it then raises a
    // ValueError instead of being ignored.
    if (capture.configureAdc) {
        throw py::value_error("a Ryn427 has no converters to configure (configure_adc)");
    }
    r.saveFile = SaveFile(files);
    r.hostLink = capture.link;
    r.bytes = capture.bytes;
    r.bytesToAvoid = capture.avoid;
    // The configure step is left empty, so RunCapture runs only the acquisition step.
    return RunCapture(*self, capture, files, {{}, [&r](CaptureHost& host) {
                                                  return zentrim::Ryn427Acquire(
                                                      Module(host.Context()), host, r);
                                              }});
}

}  // namespace

void AddRyn427Class(py::module_& module) {
    ModelClassOf<TagOf(zentrim::ModelId::kRyn427)> cls(
        module, "Ryn427", "A Ryn427: plays a block of its memory, filled by the host or by MXB.");
    Operations(cls)
        .Def("play", "Sets up the block, fills it (from the host) and starts the playback.",
             [](ModuleObject* self, Keywords& keywords) {
                 zentrim::Ryn427Request r = ReadRequest(keywords);
                 // play takes its own bytes keyword, from 1 up to the page field's high limit. In
                 // capture, the byte count comes from the capture keywords instead.
                 r.bytes = static_cast<uint32_t>(keywords.Integer(
                     "bytes", zentrim::StartNumber(Field(IDC_BYTES)), 1, Field(IDC_BYTES).high));
                 keywords.Done();
                 self->Session()->Run([&](zentrim::ActionContext& context) {
                     // Ryn427StartPlayback's return value becomes the action's result.
                     return zentrim::Ryn427StartPlayback(Module(context), context, r);
                 });
                 return py::object(py::none());
             })
        .DefCaptures(
            "The page's acquisition of the played block: a tuple of one int32 array (the "
            "32-bit samples), or the raw uint32 words with raw=True.",
            "As capture(), and stores the page's file at output.", Capture)
        .DefDefaults();
}

}  // namespace rynpy
