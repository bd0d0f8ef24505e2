// ryn Ryn455 configure|control|start, and ryn capture Ryn455.
#include "FlowLines.h"
#include "ModelCommands.h"
#include "Ryn455Flows.h"

namespace ryn::cli {

namespace {

// The clock chip divides by 2 to 32 (low and high cycles of four bits each).
constexpr uint32_t kMaxClockDivider = 32;

// Named arguments of the Ryn455 operations, with the page's default values. Both channel pairs
// get the same settings, as on the page.
struct Ryn455Options {
    std::string channels = "AB";
    std::string dataFormat = "binary";
    std::string vcxo = "100";
    uint32_t clockDivider = 2;
    bool externalClock = false;
    bool externalTrigger = false;
    bool triggerInverting = false;
    bool test = false;
    uint32_t bytes = 1024;

    void AddControlTo(CLI::App* app) {
        AddChannels(app, channels);
        app->add_option("--data-format", dataFormat, "sample format")
            ->check(CLI::IsMember({"binary", "twos"}))
            ->capture_default_str();
        app->add_flag("--external-clock", externalClock, "clock from the external input");
        app->add_flag("--external-trigger", externalTrigger, "trigger from the external input");
        app->add_flag("--trigger-inverting", triggerInverting, "inverted trigger polarity");
    }
    void AddConvertersTo(CLI::App* app) {
        AddControlTo(app);
        app->add_option("--vcxo", vcxo, "VCXO in MHz")
            ->check(CLI::IsMember({"100", "245.76"}))
            ->capture_default_str();
        app->add_option("--clock-divider", clockDivider, "ADC clock = VCXO / N (245.76 MHz VCXO)")
            ->check(CLI::Range(2u, kMaxClockDivider))
            ->capture_default_str();
        app->add_flag("--test", test, "converter test mode");
    }

    zentrim::Ryn455Parameters Parameters() const {
        zentrim::Ryn455Parameters p;
        const uint8_t format = dataFormat == "twos" ? 1 : 0;
        const uint8_t inverting = triggerInverting ? 1 : 0;
        const uint8_t external = externalTrigger ? 1 : 0;
        const int32_t selection = ChannelCode(channels);
        p.control = {0,         externalClock ? uint8_t{1} : uint8_t{0},
                     inverting, external,
                     inverting, external,
                     selection, selection,
                     format,    format};
        p.vcxo = vcxo == "100" ? kRyn455Vcxo100MHz : kRyn455Vcxo245MHz;
        p.testMode = test ? 3 : 0;
        p.clockDivider = clockDivider;
        return p;
    }
};

int Configure(Bench& bench, const zentrim::Ryn455Parameters& p, zentrim::IAcquisitionHost& host) {
    return zentrim::Ryn455ConfigureAdcStep(&bench.Ryn455(), host, p);
}

nlohmann::json SamplingClock(const zentrim::Ryn455Parameters& p) {
    const bool vcxo100 = p.vcxo == kRyn455Vcxo100MHz;
    return {
        {"vcxo_mhz", vcxo100 ? 100.0 : 245.76},
        {"clock_divider", vcxo100 ? nlohmann::json() : nlohmann::json(p.clockDivider)},
        {"external_clock", p.control.externalClock != 0},
    };
}

}  // namespace

void AddRyn455Commands(ModelCommandSite& site) {
    CLI::App* commands = AddModel(site.app, "Ryn455");

    auto& configureOptions = site.table.Keep<Ryn455Options>();
    CLI::App* configure = commands->add_subcommand(
        "configure", "Configure ADC: converters, clock chip and control, then the settling wait");
    configureOptions.AddConvertersTo(configure);
    site.table.Add(configure, [&configureOptions](Bench& bench) {
        const zentrim::Ryn455Parameters p = configureOptions.Parameters();
        zentrim::FlowAcquisitionHost host(&bench.Generic(), bench);
        return RunFlow(bench, kConfigureHeading, kConfigured, kConfigureFailed,
                       [&] { return Configure(bench, p, host); });
    });

    auto& controlOptions = site.table.Keep<Ryn455Options>();
    CLI::App* control = commands->add_subcommand("control", "write the control word");
    controlOptions.AddControlTo(control);
    site.table.Add(control, [&controlOptions](Bench& bench) {
        const zentrim::Ryn455Parameters p = controlOptions.Parameters();
        return RunOperation([&] { bench.Ryn455().SetControl(&p.control); });
    });

    auto& startOptions = site.table.Keep<Ryn455Options>();
    CLI::App* start = commands->add_subcommand("start", "arm an acquisition of a byte count");
    startOptions.AddControlTo(start);
    start->add_option("--bytes", startOptions.bytes, "bytes the module delivers")
        ->check(CLI::Range(1u, 0xFFFFFFFFu))
        ->capture_default_str();
    site.table.Add(start, [&startOptions](Bench& bench) {
        const zentrim::Ryn455Parameters p = startOptions.Parameters();
        return RunOperation(
            [&] { bench.Ryn455().StartAcquisition(&p.control, startOptions.bytes); });
    });

    auto& captureSettings = site.table.Keep<Ryn455Options>();
    CLI::App* capture = AddCaptureModel(site.capture, "Ryn455");
    captureSettings.AddConvertersTo(capture);
    const CaptureOptions& options = site.captureOptions;
    site.table.Add(capture, [&captureSettings, &options](Bench& bench) {
        zentrim::Ryn455Parameters p = captureSettings.Parameters();
        p.saveFile = options.output;
        p.hostLink = options.link;
        p.bytes = options.bytes;
        p.bytesToAvoid = options.avoid;
        ModelCapture model;
        model.model = "Ryn455";
        model.channels = captureSettings.channels;
        model.configure = [&](CaptureHost& host) { return Configure(bench, p, host); };
        model.acquire = [&](CaptureHost& host) {
            return zentrim::Ryn455AcquireStep(&bench.Ryn455(), host, p);
        };
        model.samplingClock = [&] { return SamplingClock(p); };
        return RunCapture(bench, options, model);
    });
}

}  // namespace ryn::cli
