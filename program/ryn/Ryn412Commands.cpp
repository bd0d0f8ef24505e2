// ryn Ryn412 configure|control|start, and ryn capture Ryn412.
#include <chrono>
#include <thread>

#include "FlowLines.h"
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
    std::string channels = "AB";
    std::string dataFormat = "binary";
    int32_t gain = 4095;
    int32_t offset = 0;
    bool externalClock = false;
    bool externalTrigger = false;
    bool triggerInverting = false;
    bool test = false;

    // The control word's settings; with converters, those of the clock chip and the DAC too.
    void AddTo(CLI::App* app, bool converters) {
        AddChannels(app, channels);
        app->add_option("--data-format", dataFormat, "sample format")
            ->check(CLI::IsMember({"binary", "twos"}))
            ->capture_default_str();
        app->add_flag("--external-clock", externalClock, "clock from the external input");
        app->add_flag("--external-trigger", externalTrigger, "trigger from the external input");
        app->add_flag("--trigger-inverting", triggerInverting, "inverted trigger polarity");
        if (!converters) {
            return;
        }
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
        s.channels = ChannelCode(channels);
        s.twosComplement = dataFormat == "twos";
        s.gain = gain;
        s.offset = offset;
        s.externalClock = externalClock;
        s.externalTrigger = externalTrigger;
        s.triggerInverting = triggerInverting;
        s.test = test;
        return s;
    }
};

int Configure(Bench& bench, const zentrim::Ryn412Parameters& p, zentrim::IAcquisitionHost& host) {
    return zentrim::Ryn412ConfigureModule(&bench.Ryn412(), host, p, [](uint32_t ms) {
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

    auto& configureOptions = site.table.Keep<Ryn412Options>();
    CLI::App* configure = commands->add_subcommand(
        "configure", "Configure ADC: clock chip, dividers, DAC levels, control");
    configureOptions.AddTo(configure, true);
    site.table.Add(configure, [&configureOptions](Bench& bench) {
        const zentrim::Ryn412Parameters p = configureOptions.Settings().Parameters();
        zentrim::FlowAcquisitionHost host(&bench.Generic(), bench);
        return RunFlow(bench, kConfigureHeading, kConfigured, kConfigureFailed,
                       [&] { return Configure(bench, p, host); });
    });

    auto& controlOptions = site.table.Keep<Ryn412Options>();
    CLI::App* control = commands->add_subcommand("control", "write the control word");
    controlOptions.AddTo(control, false);
    site.table.Add(control, [&controlOptions](Bench& bench) {
        const zentrim::Ryn412Parameters p = controlOptions.Settings().Parameters();
        return RunOperation([&] { bench.Ryn412().SetControl(&p.control); });
    });

    auto& startOptions = site.table.Keep<Ryn412Options>();
    CLI::App* start = commands->add_subcommand("start", "arm an acquisition");
    startOptions.AddTo(start, false);
    site.table.Add(start, [&startOptions](Bench& bench) {
        const zentrim::Ryn412Parameters p = startOptions.Settings().Parameters();
        return RunOperation([&] { bench.Ryn412().StartAcquisition(&p.control); });
    });

    auto& captureSettings = site.table.Keep<Ryn412Options>();
    CLI::App* capture = AddCaptureModel(site.capture, "Ryn412");
    captureSettings.AddTo(capture, true);
    const CaptureOptions& options = site.captureOptions;
    site.table.Add(capture, [&captureSettings, &options](Bench& bench) {
        const Ryn412Settings settings = captureSettings.Settings();
        zentrim::Ryn412Parameters p = settings.Parameters();
        p.acquisition = {options.output, options.link, options.bytes, options.avoid};
        ModelCapture model;
        model.model = "Ryn412";
        model.channels = ChannelText(settings.channels);
        model.configure = [&](CaptureHost& host) { return Configure(bench, p, host); };
        model.acquire = [&](CaptureHost& host) {
            return zentrim::Ryn412AcquireData(&bench.Ryn412(), host, p);
        };
        model.samplingClock = [&] { return SamplingClock(settings); };
        return RunCapture(bench, options, model);
    });
}

}  // namespace ryn::cli
