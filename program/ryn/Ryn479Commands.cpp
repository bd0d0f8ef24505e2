// SPDX-License-Identifier: GPL-3.0-or-later
// ryn Ryn479 clock|configure|start|stop, and ryn capture Ryn479.
#include <cstdio>

#include "ModelCommands.h"
#include "OptionChecks.h"
#include "Ryn479Fields.h"
#include "Ryn479Flows.h"

namespace ryn::cli {

namespace {

// Looks up a control's definition in the Ryn479 field table, the source of every default below.
const zentrim::FieldDef& Field(int control) {
    return zentrim::FieldOf(zentrim::Ryn479Fields(), control);
}

// Named arguments of the Ryn479 operations, with the page's default values.
struct Ryn479Options {
    uint32_t samplingFrequency =
        static_cast<uint32_t>(zentrim::StartNumber(Field(IDC_SAMPLING_FREQUENCY)));
    // The page's "On board clock".
    bool externalClock = !FlagDefault(Field(IDC_ON_BOARD_CLOCK));
    // The ADC settings start from the page's field values; --analog-gain, --offset-compensation
    // and --drda can replace them within each field's low and high bounds.
    int32_t analogGain = zentrim::StartNumber(Field(IDC_RYN479_ANALOG_GAIN));
    int32_t offsetCompensation = zentrim::StartNumber(Field(IDC_RYN479_OFFSET_COMPENSATION));
    int32_t drda = zentrim::StartNumber(Field(IDC_RYN479_DRDA));
    // Kept as "on" or "off" text, which is what the option's IsMember check accepts; Parameters()
    // turns it into a 0 or 1 byte.
    std::string channelIOnly = CheckDefault(Field(IDC_RYN479_CHANNEL_I_ONLY), "on", "off");
    bool test = FlagDefault(Field(IDC_TEST));
    uint32_t bytes = static_cast<uint32_t>(zentrim::StartNumber(Field(IDC_BYTES)));
    // The link defaults to the page's host-link field and is used only by "stop".
    std::string link = ListDefault(kLinkChoices, Field(IDC_HOST_LINK));

    void AddClockTo(CLI::App* app) {
        AddFrequency(app, "--sampling-frequency", samplingFrequency, "sampling clock in MHz");
        app->add_flag("--external-clock", externalClock, "clock from the external input");
    }
    // Configure and capture take the clock options together with every ADC setting.
    void AddAdcTo(CLI::App* app) {
        AddClockTo(app);
        // Within the page's limits of the fields.
        const auto range = [](int control) {
            // The bounds are read from the field definitions, so a value the page's field would
            // refuse is refused here before anything is sent.
            const zentrim::FieldDef& field = Field(control);
            return CLI::Range(field.low, field.high);
        };
        app->add_option("--analog-gain", analogGain, "analog gain")
            ->check(WholeNumber())
            ->check(range(IDC_RYN479_ANALOG_GAIN))
            ->capture_default_str();
        app->add_option("--offset-compensation", offsetCompensation, "offset compensation")
            ->check(WholeNumber())
            ->check(range(IDC_RYN479_OFFSET_COMPENSATION))
            ->capture_default_str();
        app->add_option("--drda", drda, "DRDA output delay")
            ->check(WholeNumber())
            ->check(range(IDC_RYN479_DRDA))
            ->capture_default_str();
        app->add_option("--channel-i-only", channelIOnly, "channel I only ADC input")
            ->check(CLI::IsMember({"on", "off"}))
            ->capture_default_str();
        app->add_flag("--test", test, "ADC test mode; a capture then stores two files");
    }

    // Start takes only --bytes, from 1 up to the full 32-bit range; the clock and ADC settings
    // play no part in it.
    void AddStartTo(CLI::App* app) {
        app->add_option("--bytes", bytes, "bytes the module delivers")
            ->check(WholeNumber())
            ->check(CLI::Range(1u, 0xFFFFFFFFu))
            ->capture_default_str();
    }
    // Stop needs only the link the capture ran on, checked against the same choices as the page's
    // list.
    void AddStopTo(CLI::App* app) {
        app->add_option("--link", link, "link the capture ran on")
            ->check(CLI::IsMember(Choices(kLinkChoices)))
            ->capture_default_str();
    }

    // Builds the library parameters used by configure and capture.
    zentrim::Ryn479Parameters Parameters() const {
        zentrim::Ryn479Parameters p;
        // The settings are filled in order: the channel-I-only flag, analog gain, offset
        // compensation, the test flag as 0 or 1, and DRDA.
        p.settings = {channelIOnly == "on" ? uint8_t{1} : uint8_t{0}, analogGain,
                      offsetCompensation, test ? uint8_t{1} : uint8_t{0}, drda};
        p.samplingFrequency = samplingFrequency;
        // The on-board clock is 1 unless --external-clock was given, the same inversion the clock
        // command applies.
        p.onBoardClock = externalClock ? 0 : 1;
        return p;
    }
};

}  // namespace

void AddRyn479Commands(ModelCommandSite& site) {
    CLI::App* commands = AddModel(site.app, "Ryn479");
    Bind<Ryn479Options>(
        site.table,
        commands->add_subcommand("clock",
                                 "set the sampling clock; prints the frequency the module runs at"),
        &Ryn479Options::AddClockTo, [](Bench& bench, const Ryn479Options& o) {
            // The value printed is the one SetSamplingClock returns, not the requested frequency.
            return RunOperation(bench, [&] {
                std::printf("%u\n",
                            bench.Ryn479().SetSamplingClock(o.samplingFrequency, !o.externalClock));
            });
        });
    Bind<Ryn479Options>(
        site.table,
        commands->add_subcommand(
            "configure", "Configure ADC: sampling clock and ADC; prints the frequency reached"),
        &Ryn479Options::AddAdcTo, [](Bench& bench, const Ryn479Options& o) {
            // The frequency printed after the flow is read from p, not from the option value.
            zentrim::Ryn479Parameters p = o.Parameters();
            const int status = RunConfigureFlow(bench, [&](zentrim::IAcquisitionHost& host) {
                return zentrim::Ryn479ConfigureAdcStep(&bench.Ryn479(), host, p);
            });
            if (status == 0) {
                std::printf("%u\n", p.samplingFrequency);
            }
            return status;
        });
    Bind<Ryn479Options>(
        site.table, commands->add_subcommand("start", "arm an acquisition of a byte count"),
        &Ryn479Options::AddStartTo, [](Bench& bench, const Ryn479Options& o) {
            return RunOperation(bench, [&] { bench.Ryn479().StartAcquisition(o.bytes, true); });
        });
    Bind<Ryn479Options>(site.table, commands->add_subcommand("stop", "stop the acquisition"),
                        &Ryn479Options::AddStopTo, [](Bench& bench, const Ryn479Options& o) {
                            // "qlk" selects the QLK link constant; the other accepted choice gives
                            // the COM port constant.
                            const uint32_t link = o.link == "qlk" ? kRynLinkQlk : kRynLinkComport;
                            return RunOperation(bench,
                                                [&] { bench.Ryn479().StopAcquisition(link); });
                        });
    BindCapture<Ryn479Options>(
        site, "Ryn479", &Ryn479Options::AddAdcTo,
        [](Bench& bench, const Ryn479Options& o, const CaptureOptions& capture) {
            // One shared parameter set serves the configure, acquire and clock closures, so it
            // outlives this lambda.
            auto p = std::make_shared<zentrim::Ryn479Parameters>(o.Parameters());
            p->saveFile = capture.output;
            p->hostLink = capture.link;
            p->bytes = capture.bytes;
            p->bytesToAvoid = capture.avoid;
            // The page stores two files in test mode.
            const bool twoFiles = o.test;
            ModelCapture part;
            // The channel label is "AB" when test mode stores two files, and "A" otherwise.
            part.channels = twoFiles ? "AB" : "A";
            part.configure = [&bench, p](CaptureHost& host) {
                return zentrim::Ryn479ConfigureAdcStep(&bench.Ryn479(), host, *p);
            };
            // The acquire closure takes twoFiles by value, so it no longer depends on the options
            // object.
            part.acquire = [&bench, p, twoFiles](CaptureHost& host) {
                return zentrim::Ryn479AcquireAndStop(&bench.Ryn479(), host, *p, twoFiles);
            };
            part.acquireLogsResult = true;
            // The metadata records the parameters' frequency and whether the on-board clock was
            // chosen.
            part.samplingClock = [p]() -> nlohmann::json {
                return {{"frequency_mhz", p->samplingFrequency},
                        {"on_board_clock", p->onBoardClock != 0}};
            };
            return part;
        });
}

}  // namespace ryn::cli
