// ryn Ryn412 configure|control|start, and ryn capture Ryn412.
#include <chrono>
#include <thread>

#include "ModelCommands.h"
#include "Ryn412Settings.h"

namespace ryn::cli {

namespace {

// Named arguments of the Ryn412 operations, with the page's default values.
struct Ryn412Options {
    std::string clockChip = "cdcm7005";
    std::string vcxo = "100";
    uint32_t adcDivider = 3;
    uint32_t dacDivider = 2;
    ControlWordOptions control;
    int32_t gain = 4095;
    int32_t offset = 0;
    bool test = false;

    void AddControlTo(CLI::App* app) { control.AddTo(app); }
    // The control word's, the clock chip's and the DAC's settings.
    void AddConvertersTo(CLI::App* app) {
        AddControlTo(app);
        app->add_option("--clock-chip", clockChip, "clock chip")
            ->check(CLI::IsMember({"cdcm7005", "ad9510"}))
            ->capture_default_str();
        app->add_option("--vcxo", vcxo, "VCXO in MHz (AD9510)")
            ->check(CLI::IsMember({"100", "245.76"}))
            ->capture_default_str();
        app->add_option("--adc-divider", adcDivider, "ADC clock = input clock / N")
            ->check(CLI::IsMember({2, 3, 4, 6, 8, 16}))
            ->capture_default_str();
        app->add_option("--dac-divider", dacDivider, "DAC clock = input clock / N")
            ->check(CLI::IsMember({1, 2, 3, 4, 6, 8, 16}))
            ->capture_default_str();
        app->add_option("--gain", gain, "DAC gain of A and B")
            ->check(CLI::Range(0, 4095))
            ->capture_default_str();
        app->add_option("--offset", offset, "DAC offset of A and B")
            ->check(CLI::Range(0, 2047))
            ->capture_default_str();
        app->add_flag("--test", test, "converter test mode");
    }

    Ryn412Settings Settings() const {
        Ryn412Settings s;
        s.clockChip = clockChip == "ad9510" ? kRyn412ClockChipAd9510 : kRyn412ClockChipCdcm7005;
        s.vcxo = vcxo == "100" ? 0 : 1;
        s.adcDivider = DividerCode(adcDivider);
        s.dacDivider = DividerCode(dacDivider);
        s.channels = control.ChannelSelection();
        s.twosComplement = control.TwosComplement();
        s.gain = gain;
        s.offset = offset;
        s.externalClock = control.externalClock;
        s.externalTrigger = control.externalTrigger;
        s.triggerInverting = control.triggerInverting;
        s.test = test;
        return s;
    }
};

int Configure(IFRyn412* module, zentrim::IAcquisitionHost& host,
              const zentrim::Ryn412Parameters& p) {
    return zentrim::Ryn412ConfigureModule(module, host, p, [](uint32_t ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    });
}

nlohmann::json SamplingClock(const Ryn412Settings& s) {
    return {
        {"clock_chip", s.clockChip == kRyn412ClockChipCdcm7005 ? "CDCM7005" : "AD9510"},
        {"vcxo_mhz", s.vcxo == 0 ? 100.0 : 245.76},
        {"adc_divider", DividerRatio(s.adcDivider)},
        {"dac_divider", DividerRatio(s.dacDivider)},
        {"external_clock", s.externalClock},
    };
}

}  // namespace

void AddRyn412Commands(ModelCommandSite& site) {
    CLI::App* commands = AddModel(site.app, "Ryn412");
    Bind<Ryn412Options>(
        site.table,
        commands->add_subcommand("configure",
                                 "Configure ADC: clock chip, dividers, DAC levels, control"),
        &Ryn412Options::AddConvertersTo, [](Bench& bench, const Ryn412Options& o) {
            return RunConfigureFlow(bench, [&](zentrim::IAcquisitionHost& host) {
                return Configure(&bench.Ryn412(), host, o.Settings().Parameters());
            });
        });
    Bind<Ryn412Options>(site.table, commands->add_subcommand("control", "write the control word"),
                        &Ryn412Options::AddControlTo, [](Bench& bench, const Ryn412Options& o) {
                            const zentrim::Ryn412Parameters p = o.Settings().Parameters();
                            return RunOperation([&] { bench.Ryn412().SetControl(&p.control); });
                        });
    Bind<Ryn412Options>(
        site.table, commands->add_subcommand("start", "arm an acquisition"),
        &Ryn412Options::AddControlTo, [](Bench& bench, const Ryn412Options& o) {
            const zentrim::Ryn412Parameters p = o.Settings().Parameters();
            return RunOperation([&] { bench.Ryn412().StartAcquisition(&p.control); });
        });
    BindCapture<Ryn412Options>(
        site, "Ryn412", &Ryn412Options::AddConvertersTo,
        [](Bench& bench, const Ryn412Options& o, const CaptureOptions& capture) {
            const Ryn412Settings settings = o.Settings();
            auto p = std::make_shared<zentrim::Ryn412Parameters>(settings.Parameters());
            p->acquisition = {capture.output, capture.link, capture.bytes, capture.avoid};
            ModelCapture part;
            part.channels = ChannelText(settings.channels);
            part.configure = [&bench, p](CaptureHost& host) {
                return Configure(&bench.Ryn412(), host, *p);
            };
            part.acquire = [&bench, p](CaptureHost& host) {
                return zentrim::Ryn412AcquireData(&bench.Ryn412(), host, *p);
            };
            part.samplingClock = [settings] { return SamplingClock(settings); };
            return part;
        });
}

}  // namespace ryn::cli
