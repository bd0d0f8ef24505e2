// SPDX-License-Identifier: GPL-3.0-or-later
// ryn Ryn455 configure|control|start, and ryn capture Ryn455.
#include "ModelCommands.h"
#include "OptionChecks.h"
#include "Ryn455Fields.h"
#include "Ryn455Flows.h"

namespace ryn::cli {

namespace {

// The clock chip divides by 2 to 32 (low and high cycles of four bits each).
constexpr uint32_t kMaxClockDivider = 32;

// Looks up a control's definition in the Ryn455 field table, the source of every default below.
const zentrim::FieldDef& Field(int control) {
    return zentrim::FieldOf(zentrim::Ryn455Fields(), control);
}

// Named arguments of the Ryn455 operations, with the page's default values. Both channel pairs
// get the same settings, as on the page.
struct Ryn455Options {
    // The control word options come from the same field table; Parameters() reads the trigger,
    // clock, channel and coding settings from them.
    ControlWordOptions control{zentrim::Ryn455Fields()};
    std::string vcxo = ListDefault(kVcxoChoices, Field(IDC_VCXO));
    uint32_t clockDivider =
        static_cast<uint32_t>(zentrim::StartNumber(Field(IDC_RYN455_CLOCK_DIVIDER)));
    bool test = FlagDefault(Field(IDC_TEST));
    // "Default Values" leave the page's count alone: an empty field's 1024.
    uint32_t bytes = static_cast<uint32_t>(zentrim::StartNumber(Field(IDC_BYTES)));

    void AddControlTo(CLI::App* app) { control.AddTo(app); }
    void AddConvertersTo(CLI::App* app) {
        AddControlTo(app);
        app->add_option("--vcxo", vcxo, "VCXO in MHz")
            ->check(CLI::IsMember(Choices(kVcxoChoices)))
            ->capture_default_str();
        // The divider goes straight into the parameters; for example a divider of 4 on the 245.76
        // MHz VCXO gives an ADC clock of 61.44 MHz.
        app->add_option("--clock-divider", clockDivider, "ADC clock = VCXO / N (245.76 MHz VCXO)")
            ->check(WholeNumber())
            ->check(CLI::Range(2u, kMaxClockDivider))
            ->capture_default_str();
        app->add_flag("--test", test, "converter test mode");
    }

    // Start takes the control options and the byte count, bounded by the library's maximum count.
    void AddStartTo(CLI::App* app) {
        AddControlTo(app);
        app->add_option("--bytes", bytes, "bytes the module delivers")
            ->check(WholeNumber())
            ->check(CLI::Range(1u, zentrim::kRyn455MaxCount))
            ->capture_default_str();
    }

    // Translates the command-line options into the library's parameter struct; configure, control,
    // start and capture all build their parameters here.
    zentrim::Ryn455Parameters Parameters() const {
        zentrim::Ryn455Parameters p;
        const uint8_t format = control.TwosComplement() ? 1 : 0;
        const uint8_t inverting = control.triggerInverting ? 1 : 0;
        const uint8_t external = control.externalTrigger ? 1 : 0;
        const int32_t selection = control.ChannelSelection();
        // The positional fill starts with a zero and the clock flag, then sets each of trigger
        // inversion, external trigger, channel selection and coding twice, once per pair, so both
        // pairs always match.
        p.control = {0,         control.externalClock ? uint8_t{1} : uint8_t{0},
                     inverting, external,
                     inverting, external,
                     selection, selection,
                     format,    format};
        // Any VCXO choice other than "100" selects the 245 MHz constant.
        p.vcxo = vcxo == "100" ? kRyn455Vcxo100MHz : kRyn455Vcxo245MHz;
        // The test flag is sent as mode 3, and as 0 when off.
        p.testMode = test ? 3 : 0;
        p.clockDivider = clockDivider;
        return p;
    }
};

// Describes the sampling clock for the capture metadata; with the 100 MHz VCXO the divider is
// written as JSON null, otherwise as its value, e.g. 245.76 with divider 4.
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
    Bind<Ryn455Options>(
        site.table,
        commands->add_subcommand(
            "configure",
            "Configure ADC: converters, clock chip and control, then the settling wait"),
        &Ryn455Options::AddConvertersTo, [](Bench& bench, const Ryn455Options& o) {
            // Configure runs the library's ADC configure step inside the shared configure flow,
            // with the parameters built from the options.
            return RunConfigureFlow(bench, [&](zentrim::IAcquisitionHost& host) {
                return zentrim::Ryn455ConfigureAdcStep(&bench.Ryn455(), host, o.Parameters());
            });
        });
    Bind<Ryn455Options>(site.table, commands->add_subcommand("control", "write the control word"),
                        &Ryn455Options::AddControlTo, [](Bench& bench, const Ryn455Options& o) {
                            // Only the control word of the full parameter set is sent; p is a
                            // local that the lambda takes by reference.
                            const zentrim::Ryn455Parameters p = o.Parameters();
                            return RunOperation(bench,
                                                [&] { bench.Ryn455().SetControl(&p.control); });
                        });
    Bind<Ryn455Options>(
        site.table, commands->add_subcommand("start", "arm an acquisition of a byte count"),
        &Ryn455Options::AddStartTo, [](Bench& bench, const Ryn455Options& o) {
            const zentrim::Ryn455Parameters p = o.Parameters();
            // Start sends the control word together with the --bytes count.
            return RunOperation(bench,
                                [&] { bench.Ryn455().StartAcquisition(&p.control, o.bytes); });
        });
    BindCapture<Ryn455Options>(
        site, "Ryn455", &Ryn455Options::AddConvertersTo,
        [](Bench& bench, const Ryn455Options& o, const CaptureOptions& capture) {
            // One shared parameter set serves the configure, acquire and clock closures below, and
            // each closure holds a reference, so it lives on after this lambda returns.
            auto p = std::make_shared<zentrim::Ryn455Parameters>(o.Parameters());
            // The capture command's own options override the file, link and counts in the page
            // parameters.
            p->saveFile = capture.output;
            p->hostLink = capture.link;
            p->bytes = capture.bytes;
            p->bytesToAvoid = capture.avoid;
            ModelCapture part;
            // The channel set written to the capture comes from the control options.
            part.channels = o.control.channels;
            part.configure = [&bench, p](CaptureHost& host) {
                return zentrim::Ryn455ConfigureAdcStep(&bench.Ryn455(), host, *p);
            };
            part.acquire = [&bench, p](CaptureHost& host) {
                return zentrim::Ryn455AcquireStep(&bench.Ryn455(), host, *p);
            };
            part.samplingClock = [p] { return SamplingClock(*p); };
            // The sample coding follows the control word's two's complement setting.
            part.twosComplement = o.control.TwosComplement();
            return part;
        });
}

}  // namespace ryn::cli
