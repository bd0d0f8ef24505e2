// SPDX-License-Identifier: GPL-3.0-or-later
// ryn Ryn412 configure|control|start, and ryn capture Ryn412.
#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>

#include "ModelCommands.h"
#include "OptionChecks.h"
#include "Ryn412Fields.h"
#include "Ryn412Flows.h"

namespace ryn::cli {

namespace {

// Field definitions of the Ryn412 page supply the option defaults and ranges below, so the command
// line starts from the page's values.
const zentrim::FieldDef& Field(int control) {
    return zentrim::FieldOf(zentrim::Ryn412Fields(), control);
}

// The clock chip's divider codes: 0 /1, 1 /2, 2 /3, 3 /4, 4 /6, 5 /8, 6 /16 (the options admit
// only these ratios).
constexpr uint32_t kDividerRatios[] = {1, 2, 3, 4, 6, 8, 16};

// Named arguments of the Ryn412 operations, with the page's default values.
struct Ryn412Options {
    std::string clockChip = CheckDefault(Field(IDC_RYN412_CDCM7005), "cdcm7005", "ad9510");
    std::string vcxo = ListDefault(kVcxoChoices, Field(IDC_VCXO));
    // The page stores a divider code, but the option takes a ratio, so the default code is mapped
    // through the table. For example, code 2 becomes 3.
    uint32_t adcDivider = DividerRatio(Field(IDC_RYN412_ADC_FREQUENCY));
    uint32_t dacDivider = DividerRatio(Field(IDC_RYN412_DAC_FREQUENCY));
    ControlWordOptions control{zentrim::Ryn412Fields()};
    int32_t gain = zentrim::StartNumber(Field(IDC_RYN412_GAIN));
    int32_t offset = zentrim::StartNumber(Field(IDC_RYN412_OFFSET));
    bool test = FlagDefault(Field(IDC_TEST));

    // The control and start subcommands take only the control word options.
    void AddControlTo(CLI::App* app) { control.AddTo(app); }
    // The control word's, the clock chip's and the DAC's settings.
    void AddConvertersTo(CLI::App* app) {
        AddControlTo(app);
        app->add_option("--clock-chip", clockChip, "clock chip")
            ->check(CLI::IsMember({"cdcm7005", "ad9510"}))
            ->capture_default_str();
        app->add_option("--vcxo", vcxo, "VCXO in MHz (AD9510)")
            ->check(CLI::IsMember(Choices(kVcxoChoices)))
            ->capture_default_str();
        // The ADC divider leaves out 1, while the DAC divider allows it. Limiting both to table
        // ratios keeps DividerCode inside the table.
        app->add_option("--adc-divider", adcDivider, "ADC clock = input clock / N")
            ->check(CLI::IsMember({2, 3, 4, 6, 8, 16}))
            ->capture_default_str();
        app->add_option("--dac-divider", dacDivider, "DAC clock = input clock / N")
            ->check(CLI::IsMember({1, 2, 3, 4, 6, 8, 16}))
            ->capture_default_str();
        const zentrim::FieldDef& gainField = Field(IDC_RYN412_GAIN);
        // WholeNumber runs first, so "abc" is reported as not a number instead of as out of range.
        app->add_option("--gain", gain, "DAC gain of A and B")
            ->check(WholeNumber())
            ->check(CLI::Range(gainField.low, gainField.high))
            ->capture_default_str();
        const zentrim::FieldDef& offsetField = Field(IDC_RYN412_OFFSET);
        app->add_option("--offset", offset, "DAC offset of A and B")
            ->check(WholeNumber())
            ->check(CLI::Range(offsetField.low, offsetField.high))
            ->capture_default_str();
        app->add_flag("--test", test, "converter test mode");
    }

    // Turns the options into the flow's parameters: codes where the module wants codes, ratios
    // converted back to divider codes.
    zentrim::Ryn412Parameters Parameters() const {
        zentrim::Ryn412Parameters p;
        p.control.externalClock = control.externalClock ? 1 : 0;
        p.control.triggerInverting = control.triggerInverting ? 1 : 0;
        p.control.externalTrigger = control.externalTrigger ? 1 : 0;
        p.control.channelSelection = control.ChannelSelection();
        p.control.dataFormat = control.TwosComplement() ? 1 : 0;
        // One offset and one gain are applied to both A and B.
        p.levels = Ryn412Levels{offset, gain, offset, gain};
        // For example, ratio 6 gives code 4. A ratio missing from the table would give 7, one past
        // the end; the IsMember checks prevent that.
        p.dividers = Ryn412Dividers{DividerCode(adcDivider), DividerCode(dacDivider)};
        p.testMode = test ? zentrim::kRyn412TestMode : 0;
        // "100" selects 0, and any other allowed choice selects 1. The same rule picks 100.0 or
        // 245.76 in SamplingClock.
        p.vcxo = vcxo == "100" ? 0 : 1;
        p.clockChip = clockChip == "ad9510" ? kRyn412ClockChipAd9510 : kRyn412ClockChipCdcm7005;
        return p;
    }

    // A description of the clock settings, reported with a capture.
    nlohmann::json SamplingClock() const {
        return {
            {"clock_chip", clockChip == "ad9510" ? "AD9510" : "CDCM7005"},
            {"vcxo_mhz", vcxo == "100" ? 100.0 : 245.76},
            {"adc_divider", adcDivider},
            {"dac_divider", dacDivider},
            {"external_clock", control.externalClock},
        };
    }

private:
    // The code is the ratio's index in kDividerRatios, found by linear search.
    static int32_t DividerCode(uint32_t ratio) {
        return static_cast<int32_t>(
            std::find(std::begin(kDividerRatios), std::end(kDividerRatios), ratio) -
            std::begin(kDividerRatios));
    }
    // The ratio of a sampling frequency list's default code.
    static uint32_t DividerRatio(const zentrim::FieldDef& field) {
        // The field's default must be a code from 0 to 6, because it indexes the table directly.
        return kDividerRatios[zentrim::StartNumber(field)];
    }
};

// Shared by the configure subcommand and the capture. The flow's waits become real sleeps of the
// requested milliseconds.
int Configure(IFRyn412* module, zentrim::IAcquisitionHost& host,
              const zentrim::Ryn412Parameters& p) {
    return zentrim::Ryn412ConfigureModule(module, host, p, [](uint32_t ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    });
}

}  // namespace

// Registers the Ryn412 subcommands configure, control and start, and the Ryn412 capture.
void AddRyn412Commands(ModelCommandSite& site) {
    CLI::App* commands = AddModel(site.app, "Ryn412");
    // Bind ties an options struct, the method that adds its options, and the action to run on the
    // bench.
    Bind<Ryn412Options>(
        site.table,
        commands->add_subcommand("configure",
                                 "Configure ADC: clock chip, dividers, DAC levels, control"),
        &Ryn412Options::AddConvertersTo, [](Bench& bench, const Ryn412Options& o) {
            return RunConfigureFlow(bench, [&](zentrim::IAcquisitionHost& host) {
                return Configure(&bench.Ryn412(), host, o.Parameters());
            });
        });
    Bind<Ryn412Options>(site.table, commands->add_subcommand("control", "write the control word"),
                        &Ryn412Options::AddControlTo, [](Bench& bench, const Ryn412Options& o) {
                            // p is built before RunOperation, so &p.control stays valid for the
                            // whole call.
                            const zentrim::Ryn412Parameters p = o.Parameters();
                            return RunOperation(bench,
                                                [&] { bench.Ryn412().SetControl(&p.control); });
                        });
    Bind<Ryn412Options>(site.table, commands->add_subcommand("start", "arm an acquisition"),
                        &Ryn412Options::AddControlTo, [](Bench& bench, const Ryn412Options& o) {
                            const zentrim::Ryn412Parameters p = o.Parameters();
                            return RunOperation(
                                bench, [&] { bench.Ryn412().StartAcquisition(&p.control); });
                        });
    BindCapture<Ryn412Options>(
        site, "Ryn412", &Ryn412Options::AddConvertersTo,
        [](Bench& bench, const Ryn412Options& o, const CaptureOptions& capture) {
            // A shared_ptr lets the configure and acquire closures share one parameter set that
            // outlives this lambda. bench is captured by reference and must outlive them.
            auto p = std::make_shared<zentrim::Ryn412Parameters>(o.Parameters());
            p->acquisition = {capture.output, capture.link, capture.bytes, capture.avoid};
            ModelCapture part;
            part.channels = o.control.channels;
            part.configure = [&bench, p](CaptureHost& host) {
                return Configure(&bench.Ryn412(), host, *p);
            };
            part.acquire = [&bench, p](CaptureHost& host) {
                return zentrim::Ryn412AcquireData(&bench.Ryn412(), host, *p);
            };
            // The clock description is computed now and copied into the closure, so it does not
            // depend on o later.
            part.samplingClock = [clock = o.SamplingClock()] { return clock; };
            part.twosComplement = o.control.TwosComplement();
            return part;
        });
}

}  // namespace ryn::cli
