// SPDX-License-Identifier: GPL-3.0-or-later
// ryn.Ryn412: configure, control, start and the page's capture.
#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>

#include "ModuleObject.h"
#include "Ryn412Fields.h"
#include "Ryn412Flows.h"

namespace rynpy {

namespace {

// Finds the Ryn412 page field for a control id. The field's start values and limits give the
// keyword defaults and ranges used below.
const zentrim::FieldDef& Field(int control) {
    return zentrim::FieldOf(zentrim::Ryn412Fields(), control);
}

// The clock chip's divider codes: 0 /1, 1 /2, 2 /3, 3 /4, 4 /6, 5 /8, 6 /16.
constexpr uint32_t kDividerRatios[] = {1, 2, 3, 4, 6, 8, 16};

// Returns the position of a ratio in kDividerRatios. For example, ratio 6 gives code 4. A ratio
// that is not in the table gives 7, one past the last code.
int32_t DividerCode(int64_t ratio) {
    return static_cast<int32_t>(
        std::find(std::begin(kDividerRatios), std::end(kDividerRatios), ratio) -
        std::begin(kDividerRatios));
}

// This is the inverse of DividerCode, applied to the field's start number as a code. For example,
// a start number of 2 gives ratio 3. The start number must lie between 0 and 6 to index the table.
int64_t DividerRatio(const zentrim::FieldDef& field) {
    return kDividerRatios[zentrim::StartNumber(field)];
}

// Each flag turns into a 0 or 1 byte of the control word. dataFormat is 1 for two's complement and
// 0 otherwise.
zentrim::Ryn412Parameters ReadControl(Keywords& keywords) {
    ControlKeywords control{};
    control.Read(keywords, zentrim::Ryn412Fields());
    zentrim::Ryn412Parameters p;
    p.control.externalClock = control.externalClock ? 1 : 0;
    p.control.triggerInverting = control.triggerInverting ? 1 : 0;
    p.control.externalTrigger = control.externalTrigger ? 1 : 0;
    p.control.channelSelection = control.channelSelection;
    p.control.dataFormat = control.twosComplement ? 1 : 0;
    return p;
}

// The control word's, the clock chip's and the DAC's settings, as `ryn Ryn412 configure`.
zentrim::Ryn412Parameters ReadConverters(Keywords& keywords) {
    zentrim::Ryn412Parameters p = ReadControl(keywords);
    // Only the answer "ad9510" selects the AD9510. Every other accepted choice selects the
    // CDCM7005.
    p.clockChip =
        keywords.Choice("clock_chip",
                        zentrim::CheckDefault(Field(IDC_RYN412_CDCM7005), "cdcm7005", "ad9510"),
                        {"cdcm7005", "ad9510"}) == "ad9510"
            ? kRyn412ClockChipAd9510
            : kRyn412ClockChipCdcm7005;
    // The answer "100" gives vcxo 0, and any other listed choice gives 1.
    p.vcxo = keywords.Choice("vcxo", zentrim::ListDefault(zentrim::kVcxoChoices, Field(IDC_VCXO)),
                             zentrim::kVcxoChoices) == "100"
                 ? 0
                 : 1;
    // The ADC list of ratios leaves out 1, which the DAC list accepts. The chosen ratio is turned
    // back into its chip code for Ryn412Dividers.
    const int32_t adc = DividerCode(keywords.Integer(
        "adc_divider", DividerRatio(Field(IDC_RYN412_ADC_FREQUENCY)), {2, 3, 4, 6, 8, 16}));
    const int32_t dac = DividerCode(keywords.Integer(
        "dac_divider", DividerRatio(Field(IDC_RYN412_DAC_FREQUENCY)), {1, 2, 3, 4, 6, 8, 16}));
    p.dividers = Ryn412Dividers{adc, dac};
    const zentrim::FieldDef& gainField = Field(IDC_RYN412_GAIN);
    const zentrim::FieldDef& offsetField = Field(IDC_RYN412_OFFSET);
    const auto gain = static_cast<int32_t>(
        keywords.Integer("gain", zentrim::StartNumber(gainField), gainField.low, gainField.high));
    const auto offset = static_cast<int32_t>(keywords.Integer(
        "offset", zentrim::StartNumber(offsetField), offsetField.low, offsetField.high));
    // A single offset and gain are used for both channels, repeated in the order offset, gain,
    // offset, gain.
    p.levels = Ryn412Levels{offset, gain, offset, gain};
    p.testMode =
        keywords.Flag("test", zentrim::FlagDefault(Field(IDC_TEST))) ? zentrim::kRyn412TestMode : 0;
    return p;
}

// The flow is handed a sleep callback that takes milliseconds, so its settling waits block the
// calling thread in real time.
int Configure(IFRyn412* module, zentrim::IAcquisitionHost& host,
              const zentrim::Ryn412Parameters& p) {
    return zentrim::Ryn412ConfigureModule(module, host, p, [](uint32_t ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    });
}

py::object Capture(ModuleObject* self, Keywords& keywords,
                   const std::optional<std::string>& files) {
    // All converter and capture keywords are read before Done. Done is called last so that it sees
    // every keyword that was consumed.
    zentrim::Ryn412Parameters p = ReadConverters(keywords);
    CaptureKeywords capture;
    capture.Read(keywords);
    keywords.Done();
    // The acquisition fields take the output file and the link, byte count and bytes to avoid from
    // the capture keywords.
    p.acquisition = {SaveFile(files), capture.link, capture.bytes, capture.avoid};
    // RunCapture gets two steps, configure and then acquire. Both capture p by reference, so p
    // must outlive them, and it lives until this function returns.
    return RunCapture(*self, capture, files,
                      {[&p](CaptureHost& host) {
                           return Configure(host.Context().Model<zentrim::ModelId::kRyn412>(), host,
                                            p);
                       },
                       [&p](CaptureHost& host) {
                           return zentrim::Ryn412AcquireData(
                               host.Context().Model<zentrim::ModelId::kRyn412>(), host, p);
                       }});
}

}  // namespace

void AddRyn412Class(py::module_& module) {
    ModelClassOf<TagOf(zentrim::ModelId::kRyn412)> cls(
        module, "Ryn412", "A Ryn412: two ADCs and two DACs with a clock chip.");
    Operations(cls)
        .Def("configure",
             "Configure ADC: clock chip, dividers, DAC levels and control word, then the settling "
             "wait.",
             [](ModuleObject* self, Keywords& keywords) {
                 // Everything is read and Done is called before Run, so a bad keyword fails before
                 // the module is touched. Configure's return value becomes the action's result.
                 const zentrim::Ryn412Parameters p = ReadConverters(keywords);
                 keywords.Done();
                 self->Session()->Run([&](zentrim::ActionContext& context) {
                     return Configure(context.Model<zentrim::ModelId::kRyn412>(), context, p);
                 });
                 return py::object(py::none());
             })
        .Def("control", "Writes the control word.",
             [](ModuleObject* self, Keywords& keywords) {
                 const zentrim::Ryn412Parameters p = ReadControl(keywords);
                 keywords.Done();
                 self->Session()->Run([&](zentrim::ActionContext& context) {
                     // control and start read only the control-word keywords. They send the same
                     // control structure, to SetControl here and to StartAcquisition below.
                     context.Model<zentrim::ModelId::kRyn412>()->SetControl(&p.control);
                     return 0;
                 });
                 return py::object(py::none());
             })
        .Def("start", "Arms an acquisition.",
             [](ModuleObject* self, Keywords& keywords) {
                 const zentrim::Ryn412Parameters p = ReadControl(keywords);
                 keywords.Done();
                 self->Session()->Run([&](zentrim::ActionContext& context) {
                     context.Model<zentrim::ModelId::kRyn412>()->StartAcquisition(&p.control);
                     return 0;
                 });
                 return py::object(py::none());
             })
        .DefCaptures(
            "The page's acquisition: a tuple of one int16 array per channel stored (or the raw "
            "uint32 words with raw=True).",
            "As capture(), and stores the page's files at output (one, or two named with A and "
            "B).",
            Capture)
        .DefDefaults();
}

}  // namespace rynpy
