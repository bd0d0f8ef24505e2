// SPDX-License-Identifier: GPL-3.0-or-later
// ryn Ryn427 play, and ryn capture Ryn427: the module plays a block of its memory, filled by the
// host with a test waveform or by the MXB bus.

#include "ModelCommands.h"
#include "OptionChecks.h"
#include "Ryn427Acquire.h"
#include "Ryn427Fields.h"

namespace ryn::cli {

namespace {

// Field definitions of the Ryn427 page supply the defaults and limits below.
const zentrim::FieldDef& Field(int control) {
    return zentrim::FieldOf(zentrim::Ryn427Fields(), control);
}

// Named arguments of the Ryn427 playback, with the page's default values.
struct Ryn427Options {
    std::string source = CheckDefault(Field(IDC_RYN427_FROM_HOST), "host", "mxb");
    float samplingFrequency = zentrim::StartReal(Field(IDC_RYN427_SAMPLING_FREQUENCY));
    WaveformOptions waveform{zentrim::Ryn427Fields()};
    // The page's numeric defaults are cast to unsigned for the options.
    uint32_t address = static_cast<uint32_t>(zentrim::StartNumber(Field(IDC_RYN427_ADDRESS)));
    uint32_t bytes = static_cast<uint32_t>(zentrim::StartNumber(Field(IDC_BYTES)));

    // Shared by play and capture. Capture takes its byte count from the capture options, so only
    // play adds --bytes.
    void AddTo(CLI::App* app) {
        app->add_option("--source", source,
                        "what fills the memory: a waveform from the host, or MXB")
            ->check(CLI::IsMember({"host", "mxb"}))
            ->capture_default_str();
        app->add_option("--sampling-frequency", samplingFrequency,
                        "sampling frequency of the waveform in MHz")
            ->check(PositiveFiniteNumber())
            ->capture_default_str();
        waveform.AddTo(app);
        app->add_option("--address", address, "memory address of the block")->capture_default_str();
    }

    void AddPlayTo(CLI::App* app) {
        AddTo(app);
        // WholeNumber reports non-numeric text first. The range then requires at least one byte
        // and at most the page's limit.
        app->add_option("--bytes", bytes, "bytes the module plays")
            ->check(WholeNumber())
            ->check(CLI::Range(1u, static_cast<uint32_t>(Field(IDC_BYTES).high)))
            ->capture_default_str();
    }

    zentrim::Ryn427Request Request() const {
        zentrim::Ryn427Request r;
        // "mxb" selects the MXB source, and anything else the host; IsMember admits only these
        // two.
        r.source = source == "mxb" ? zentrim::kRyn427FromMxb : zentrim::kRyn427FromHost;
        r.samplingFrequency = samplingFrequency;
        r.signalFrequency = waveform.signalFrequency;
        r.signalSelection = waveform.Type();
        r.address = address;
        r.bytes = bytes;
        return r;
    }
};

// For MXB only the source is reported, because no host waveform is generated.
nlohmann::json Waveform(const zentrim::Ryn427Request& r) {
    if (r.source == zentrim::kRyn427FromMxb) {
        return {{"source", "MXB"}};
    }
    // signalSelection indexes kWaveforms directly, so it must be a valid waveform number.
    return {{"source", "host"},
            {"signal", kWaveforms[r.signalSelection]},
            {"sampling_frequency_mhz", r.samplingFrequency},
            {"signal_frequency_mhz", r.signalFrequency},
            {"amplitude", zentrim::kRyn427Amplitude}};
}

}  // namespace

void AddRyn427Commands(ModelCommandSite& site) {
    CLI::App* commands = AddModel(site.app, "Ryn427");
    Bind<Ryn427Options>(
        site.table,
        commands->add_subcommand(
            "play", "set up the block, fill it (from the host) and start the playback"),
        &Ryn427Options::AddPlayTo, [](Bench& bench, const Ryn427Options& o) {
            // RunFlow takes the start, success and failure texts along with the flow to run.
            return RunFlow(bench, "\r\n* Start playback ...", "Playback started.",
                           "ERROR: Failed to start playback", [&](zentrim::ActionContext& context) {
                               return zentrim::Ryn427StartPlayback(&bench.Ryn427(), context,
                                                                   o.Request());
                           });
        });
    // The check lambda keeps a reference to the site's capture options, which must still exist
    // when the check runs after parsing.
    const CaptureOptions& capture = site.captureOptions;
    BindCapture<Ryn427Options>(
        site, "Ryn427", &Ryn427Options::AddTo,
        [](Bench& bench, const Ryn427Options& o, const CaptureOptions& options) {
            // The capture options override the request's save file, link, byte count and bytes to
            // avoid.
            auto request = std::make_shared<zentrim::Ryn427Request>(o.Request());
            request->saveFile = options.output;
            request->hostLink = options.link;
            request->bytes = options.bytes;
            request->bytesToAvoid = options.avoid;
            ModelCapture part;
            // A single channel, A, is reported.
            part.channels = "A";
            part.acquire = [&bench, request](CaptureHost& host) {
                return zentrim::Ryn427Acquire(&bench.Ryn427(), host, *request);
            };
            part.extra = {{"waveform", Waveform(*request)}};
            return part;
        },
        [&capture] {
            // Returns an empty string when the capture is allowed, or the reason it is refused: a
            // link other than the comport, --configure-adc, or too many bytes.
            if (capture.link != kRynLinkComport) {
                return std::string("a Ryn427 plays over the comport only");
            }
            if (capture.configure) {
                return std::string("a Ryn427 has no converters to configure (--configure-adc)");
            }
            // The sum is widened to 64 bits so it cannot wrap. For example, 4294967295 + 1 stays
            // 4294967296 instead of becoming 0.
            if (uint64_t{capture.bytes} + capture.avoid > zentrim::kRyn427MaxPlayback) {
                return std::string(
                    "a Ryn427 plays at most 4294967288 bytes (--bytes and --avoid together)");
            }
            return std::string();
        });
}

}  // namespace ryn::cli
