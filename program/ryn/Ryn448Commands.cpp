// SPDX-License-Identifier: GPL-3.0-or-later
// ryn Ryn448 configure|clock|output: the DAC plays its own pattern ("direct") or a test waveform
// loaded into its pattern memory ("memory"), at a sampling clock from the board or outside.
#include <cstdio>

#include "ModelCommands.h"
#include "Ryn448Fields.h"
#include "Ryn448Output.h"

namespace ryn::cli {

namespace {

// Looks up a control's definition in the Ryn448 field table, so every default below comes from the
// same table the page is built from.
const zentrim::FieldDef& Field(int control) {
    return zentrim::FieldOf(zentrim::Ryn448Fields(), control);
}

// Named arguments of the Ryn448 operations, with the page's default values.
struct Ryn448Options {
    // The start value is "direct" or "memory", picked from the start state of the direct-data
    // field; --data can replace it with either word only.
    std::string data = CheckDefault(Field(IDC_RYN448_DIRECT_DATA), "direct", "memory");
    uint32_t samplingFrequency =
        static_cast<uint32_t>(zentrim::StartNumber(Field(IDC_RYN448_SAMPLING_FREQUENCY)));
    // Built from the Ryn448 field table; configure reads its signal frequency and its waveform
    // type from here.
    WaveformOptions waveform{zentrim::Ryn448Fields()};
    // The page's "On board clock".
    bool externalClock = !FlagDefault(Field(IDC_RYN448_ON_BOARD_CLOCK));
    // STATE is required, so the "output" command always replaces this start value before it runs.
    std::string output = "on";

    // The clock options are shared by "clock" and "configure"; --external-clock is stored inverted
    // from the page's on-board flag and is inverted back when sent.
    void AddClockTo(CLI::App* app) {
        AddFrequency(app, "--sampling-frequency", samplingFrequency, "sampling clock in MHz");
        app->add_flag("--external-clock", externalClock, "clock from the external input");
    }
    void AddStateTo(CLI::App* app) {
        app->add_option("STATE", output, "on or off")
            ->required()
            ->check(CLI::IsMember({"on", "off"}));
    }
    // Configure takes the clock options, --data and the waveform options, all on the same struct.
    void AddOutputTo(CLI::App* app) {
        AddClockTo(app);
        app->add_option("--data", data, "the module's own pattern, or a waveform in the memory")
            ->check(CLI::IsMember({"direct", "memory"}))
            ->capture_default_str();
        waveform.AddTo(app);
    }
};

}  // namespace

// Each Bind pairs a subcommand with the member that fills its options and the lambda that runs it
// on the bench.
void AddRyn448Commands(ModelCommandSite& site) {
    CLI::App* commands = AddModel(site.app, "Ryn448");
    Bind<Ryn448Options>(
        site.table,
        commands->add_subcommand("configure",
                                 "Configure DAC: clock, data and output; prints the sampling and "
                                 "signal frequencies reached"),
        &Ryn448Options::AddOutputTo, [](Bench& bench, const Ryn448Options& o) {
            // Copies are needed because ConfigureOutput takes the sampling and signal frequencies
            // by pointer, and the values left in them are the ones printed below.
            uint32_t sampling = o.samplingFrequency;
            float signal = o.waveform.signalFrequency;
            // Only "memory" selects the pattern-memory data; the IsMember check on --data leaves
            // "direct" as the only other case.
            const uint32_t memoryData =
                o.data == "memory" ? zentrim::kRyn448MemoryData : zentrim::kRyn448DirectData;
            // The page's own lines, which say ADCs for this DAC page too.
            const int status =
                RunFlow(bench, "\r\n* Configuring DACs ...", "ADCs configured",
                        "ERROR: Failed to configure ADCs", [&](zentrim::ActionContext& context) {
                            return static_cast<int>(zentrim::ConfigureOutput(
                                &bench.Ryn448(), context, memoryData, &sampling, &signal,
                                o.waveform.Type(), !o.externalClock));
                        });
            // Nothing is printed on failure; on success two key=value lines give the sampling
            // clock as an unsigned integer and the signal frequency in %g form.
            if (status == 0) {
                std::printf("sampling_frequency_mhz=%u\nsignal_frequency_mhz=%g\n", sampling,
                            static_cast<double>(signal));
            }
            return status;
        });
    Bind<Ryn448Options>(
        site.table,
        commands->add_subcommand("clock",
                                 "set the sampling clock; prints the frequency the module runs at"),
        &Ryn448Options::AddClockTo, [](Bench& bench, const Ryn448Options& o) {
            // SetSamplingClock gets the on-board flag, the inverse of --external-clock, and its
            // return value is printed on its own line.
            return RunOperation(bench, [&] {
                std::printf("%u\n",
                            bench.Ryn448().SetSamplingClock(o.samplingFrequency, !o.externalClock));
            });
        });
    Bind<Ryn448Options>(
        site.table, commands->add_subcommand("output", "switch the DAC output on or off"),
        &Ryn448Options::AddStateTo, [](Bench& bench, const Ryn448Options& o) {
            // STATE is checked to "on" or "off", so "off" is the only case that turns the output
            // off.
            return RunOperation(bench, [&] { bench.Ryn448().EnableOutput(o.output == "on"); });
        });
}

}  // namespace ryn::cli
