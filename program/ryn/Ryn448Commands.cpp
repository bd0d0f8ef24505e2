// ryn Ryn448 configure|clock|output: the DAC plays its own pattern ("direct") or a test waveform
// loaded into its pattern memory ("memory"), at a sampling clock from the board or outside.
#include <cstdio>

#include "ModelCommands.h"
#include "Ryn448Output.h"

namespace ryn::cli {

namespace {

// Named arguments of the Ryn448 operations, with the page's default values.
struct Ryn448Options {
    std::string data = "memory";
    uint32_t samplingFrequency = 500;
    float signalFrequency = 25.0f;
    std::string signal = "sine";
    bool externalClock = false;
    std::string output = "on";

    void AddClockTo(CLI::App* app) {
        AddFrequency(app, "--sampling-frequency", samplingFrequency, "sampling clock in MHz");
        app->add_flag("--external-clock", externalClock, "clock from the external input");
    }
    void AddOutputTo(CLI::App* app) {
        AddClockTo(app);
        app->add_option("--data", data, "the module's own pattern, or a waveform in the memory")
            ->check(CLI::IsMember({"direct", "memory"}))
            ->capture_default_str();
        app->add_option("--signal-frequency", signalFrequency, "signal frequency in MHz")
            ->check(CLI::PositiveNumber)
            ->capture_default_str();
        AddWaveform(app, signal);
    }
};

}  // namespace

void AddRyn448Commands(ModelCommandSite& site) {
    CLI::App* commands = AddModel(site.app, "Ryn448");

    auto& configureOptions = site.table.Keep<Ryn448Options>();
    CLI::App* configure =
        commands->add_subcommand("configure",
                                 "Configure DAC: clock, data and output; prints the "
                                 "sampling and signal frequencies reached");
    configureOptions.AddOutputTo(configure);
    site.table.Add(configure, [&configureOptions](Bench& bench) {
        uint32_t sampling = configureOptions.samplingFrequency;
        float signal = configureOptions.signalFrequency;
        const uint32_t memoryData = configureOptions.data == "memory" ? zentrim::kRyn448MemoryData
                                                                      : zentrim::kRyn448DirectData;
        // The page's own lines, which say ADCs for this DAC page too.
        const int status = RunFlow(
            bench, "\r\n* Configuring DACs ...", "ADCs configured",
            "ERROR: Failed to configure ADCs", [&] {
                return static_cast<int>(zentrim::ConfigureOutput(
                    &bench.Ryn448(), bench, memoryData, &sampling, &signal,
                    WaveformType(configureOptions.signal), !configureOptions.externalClock));
            });
        if (status == 0) {
            std::printf("sampling_frequency_mhz=%u\nsignal_frequency_mhz=%g\n", sampling,
                        static_cast<double>(signal));
        }
        return status;
    });

    auto& clockOptions = site.table.Keep<Ryn448Options>();
    CLI::App* clock = commands->add_subcommand(
        "clock", "set the sampling clock; prints the frequency the module runs at");
    clockOptions.AddClockTo(clock);
    site.table.Add(clock, [&clockOptions](Bench& bench) {
        return RunOperation([&] {
            const uint32_t reached = bench.Ryn448().SetSamplingClock(clockOptions.samplingFrequency,
                                                                     !clockOptions.externalClock);
            std::printf("%u\n", reached);
        });
    });

    auto& outputOptions = site.table.Keep<Ryn448Options>();
    CLI::App* output = commands->add_subcommand("output", "switch the DAC output on or off");
    output->add_option("STATE", outputOptions.output, "on or off")
        ->required()
        ->check(CLI::IsMember({"on", "off"}));
    site.table.Add(output, [&outputOptions](Bench& bench) {
        return RunOperation([&] { bench.Ryn448().EnableOutput(outputOptions.output == "on"); });
    });
}

}  // namespace ryn::cli
