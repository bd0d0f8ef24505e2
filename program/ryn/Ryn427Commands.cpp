// ryn Ryn427 play, and ryn capture Ryn427: the module plays a block of its memory, filled by the
// host with a test waveform or by the MXB bus.

#include "ModelCommands.h"
#include "Ryn427Acquire.h"

namespace ryn::cli {

namespace {

// Named arguments of the Ryn427 playback, with the page's default values.
struct Ryn427Options {
    std::string source = "host";
    float samplingFrequency = 500.0f;
    float signalFrequency = 25.0f;
    std::string signal = "sine";
    uint32_t address = 0;
    uint32_t bytes = 1024;

    void AddTo(CLI::App* app) {
        app->add_option("--source", source,
                        "what fills the memory: a waveform from the host, or MXB")
            ->check(CLI::IsMember({"host", "mxb"}))
            ->capture_default_str();
        app->add_option("--sampling-frequency", samplingFrequency,
                        "sampling frequency of the waveform in MHz")
            ->check(CLI::PositiveNumber)
            ->capture_default_str();
        app->add_option("--signal-frequency", signalFrequency, "signal frequency in MHz")
            ->check(CLI::PositiveNumber)
            ->capture_default_str();
        AddWaveform(app, signal);
        app->add_option("--address", address, "memory address of the block")->capture_default_str();
    }

    zentrim::Ryn427Request Request() const {
        zentrim::Ryn427Request r;
        r.source = source == "mxb" ? zentrim::kRyn427FromMxb : zentrim::kRyn427FromHost;
        r.samplingFrequency = samplingFrequency;
        r.signalFrequency = signalFrequency;
        r.signalSelection = WaveformType(signal);
        r.address = address;
        r.bytes = bytes;
        return r;
    }
};

nlohmann::json Waveform(const zentrim::Ryn427Request& r) {
    if (r.source == zentrim::kRyn427FromMxb) {
        return {{"source", "MXB"}};
    }
    return {{"source", "host"},
            {"signal", kWaveforms[r.signalSelection]},
            {"sampling_frequency_mhz", r.samplingFrequency},
            {"signal_frequency_mhz", r.signalFrequency},
            {"amplitude", zentrim::kRyn427Amplitude}};
}

}  // namespace

void AddRyn427Commands(ModelCommandSite& site) {
    CLI::App* commands = AddModel(site.app, "Ryn427");

    auto& playOptions = site.table.Keep<Ryn427Options>();
    CLI::App* play = commands->add_subcommand(
        "play", "set up the block, fill it (from the host) and start the playback");
    playOptions.AddTo(play);
    play->add_option("--bytes", playOptions.bytes, "bytes the module plays")
        ->check(CLI::Range(1u, zentrim::kRyn427MaxBytes))
        ->capture_default_str();
    site.table.Add(play, [&playOptions](Bench& bench) {
        const zentrim::Ryn427Request request = playOptions.Request();
        CaptureHost host(bench, CaptureFormat::kText);
        return RunFlow(bench, "\r\n* Start playback ...", "Playback started.",
                       "ERROR: Failed to start playback", [&] {
                           return zentrim::Ryn427StartPlayback(&bench.Ryn427(), host, request);
                       });
    });

    auto& captureSettings = site.table.Keep<Ryn427Options>();
    CLI::App* capture = AddCaptureModel(site.capture, "Ryn427");
    captureSettings.AddTo(capture);
    const CaptureOptions& options = site.captureOptions;
    site.table.Add(
        capture,
        [&captureSettings, &options](Bench& bench) {
            zentrim::Ryn427Request request = captureSettings.Request();
            request.saveFile = options.output;
            request.hostLink = options.link;
            request.bytes = options.bytes;
            request.bytesToAvoid = options.avoid;
            ModelCapture model;
            model.model = "Ryn427";
            model.channels = "A";
            model.acquire = [&](CaptureHost& host) {
                return zentrim::Ryn427Acquire(&bench.Ryn427(), host, request);
            };
            model.extra = {{"waveform", Waveform(request)}};
            return RunCapture(bench, options, model);
        },
        [&options] {
            if (options.link != kRynLinkComport) {
                return std::string("a Ryn427 plays over the comport only");
            }
            if (options.configure) {
                return std::string("a Ryn427 has no converters to configure (--configure-adc)");
            }
            return std::string();
        });
}

}  // namespace ryn::cli
