// ryn Ryn479 clock|configure|start|stop, and ryn capture Ryn479.
#include <cstdio>

#include "FlowLines.h"
#include "ModelCommands.h"
#include "Ryn479Flows.h"

namespace ryn::cli {

namespace {

// Named arguments of the Ryn479 operations, with the page's default values.
struct Ryn479Options {
    uint32_t samplingFrequency = 648;
    bool externalClock = false;
    int32_t analogGain = 128;
    int32_t offsetCompensation = 0;
    int32_t drda = 5;
    std::string channelIOnly = "on";
    bool test = false;
    uint32_t bytes = 1024;
    std::string link = "comport";

    void AddClockTo(CLI::App* app) {
        AddFrequency(app, "--sampling-frequency", samplingFrequency, "sampling clock in MHz");
        app->add_flag("--external-clock", externalClock, "clock from the external input");
    }
    void AddAdcTo(CLI::App* app) {
        AddClockTo(app);
        app->add_option("--analog-gain", analogGain, "analog gain")
            ->check(CLI::Range(0, zentrim::kRyn479FieldMax))
            ->capture_default_str();
        app->add_option("--offset-compensation", offsetCompensation, "offset compensation")
            ->check(CLI::Range(0, zentrim::kRyn479FieldMax))
            ->capture_default_str();
        app->add_option("--drda", drda, "DRDA output delay")
            ->check(CLI::Range(0, static_cast<int32_t>(zentrim::kRyn479DrdaMax)))
            ->capture_default_str();
        app->add_option("--channel-i-only", channelIOnly, "channel I only ADC input")
            ->check(CLI::IsMember({"on", "off"}))
            ->capture_default_str();
        app->add_flag("--test", test, "ADC test mode; a capture then stores two files");
    }

    zentrim::Ryn479Parameters Parameters() const {
        zentrim::Ryn479Parameters p;
        p.settings = {channelIOnly == "on" ? uint8_t{1} : uint8_t{0}, analogGain,
                      offsetCompensation, test ? uint8_t{1} : uint8_t{0}, drda};
        p.samplingFrequency = samplingFrequency;
        p.onBoardClock = externalClock ? 0 : 1;
        return p;
    }
};

int Configure(Bench& bench, zentrim::Ryn479Parameters& p, zentrim::IAcquisitionHost& host) {
    return zentrim::Ryn479ConfigureAdcStep(&bench.Ryn479(), host, p);
}

}  // namespace

void AddRyn479Commands(ModelCommandSite& site) {
    CLI::App* commands = AddModel(site.app, "Ryn479");

    auto& clockOptions = site.table.Keep<Ryn479Options>();
    CLI::App* clock = commands->add_subcommand(
        "clock", "set the sampling clock; prints the frequency the module runs at");
    clockOptions.AddClockTo(clock);
    site.table.Add(clock, [&clockOptions](Bench& bench) {
        return RunOperation([&] {
            const uint32_t reached = bench.Ryn479().SetSamplingClock(clockOptions.samplingFrequency,
                                                                     !clockOptions.externalClock);
            std::printf("%u\n", reached);
        });
    });

    auto& configureOptions = site.table.Keep<Ryn479Options>();
    CLI::App* configure = commands->add_subcommand(
        "configure", "Configure ADC: sampling clock and ADC; prints the frequency reached");
    configureOptions.AddAdcTo(configure);
    site.table.Add(configure, [&configureOptions](Bench& bench) {
        zentrim::Ryn479Parameters p = configureOptions.Parameters();
        zentrim::FlowAcquisitionHost host(&bench.Generic(), bench);
        const int status = RunFlow(bench, kConfigureHeading, kConfigured, kConfigureFailed,
                                   [&] { return Configure(bench, p, host); });
        if (status == 0) {
            std::printf("%u\n", p.samplingFrequency);
        }
        return status;
    });

    auto& startOptions = site.table.Keep<Ryn479Options>();
    CLI::App* start = commands->add_subcommand("start", "arm an acquisition of a byte count");
    start->add_option("--bytes", startOptions.bytes, "bytes the module delivers")
        ->check(CLI::Range(1u, 0xFFFFFFFFu))
        ->capture_default_str();
    site.table.Add(start, [&startOptions](Bench& bench) {
        return RunOperation([&] { bench.Ryn479().StartAcquisition(startOptions.bytes, true); });
    });

    auto& stopOptions = site.table.Keep<Ryn479Options>();
    CLI::App* stop = commands->add_subcommand("stop", "stop the acquisition");
    stop->add_option("--link", stopOptions.link, "link the capture ran on")
        ->check(CLI::IsMember({"comport", "qlk"}))
        ->capture_default_str();
    site.table.Add(stop, [&stopOptions](Bench& bench) {
        const uint32_t link = stopOptions.link == "qlk" ? kRynLinkQlk : kRynLinkComport;
        return RunOperation([&] { bench.Ryn479().StopAcquisition(link); });
    });

    auto& captureSettings = site.table.Keep<Ryn479Options>();
    CLI::App* capture = AddCaptureModel(site.capture, "Ryn479");
    captureSettings.AddAdcTo(capture);
    const CaptureOptions& options = site.captureOptions;
    site.table.Add(capture, [&captureSettings, &options](Bench& bench) {
        zentrim::Ryn479Parameters p = captureSettings.Parameters();
        p.saveFile = options.output;
        p.hostLink = options.link;
        p.bytes = options.bytes;
        p.bytesToAvoid = options.avoid;
        const bool twoFiles = captureSettings.test;
        ModelCapture model;
        model.model = "Ryn479";
        model.channels = twoFiles ? "AB" : "A";
        model.configure = [&](CaptureHost& host) { return Configure(bench, p, host); };
        model.acquire = [&](CaptureHost& host) {
            return zentrim::Ryn479AcquireAndStop(&bench.Ryn479(), host, p, twoFiles);
        };
        model.acquireLogsResult = true;
        model.samplingClock = [&]() -> nlohmann::json {
            return {{"frequency_mhz", p.samplingFrequency},
                    {"on_board_clock", p.onBoardClock != 0}};
        };
        return RunCapture(bench, options, model);
    });
}

}  // namespace ryn::cli
