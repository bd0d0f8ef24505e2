#include "ModelCommands.h"

#include "ExitStatus.h"
#include "FlowLines.h"
#include "Report.h"

namespace ryn::cli {

namespace {

// The sampling clocks run up to 1000 MHz; a request above is refused rather than quietly limited.
constexpr uint32_t kMaxFrequencyMHz = 1000;

}  // namespace

CLI::App* AddModel(CLI::App& app, const std::string& model) {
    CLI::App* command = app.add_subcommand(model, "operations of the " + model + " page");
    command->ignore_case();
    command->require_subcommand(1);
    return command;
}

CLI::App* AddCaptureModel(CLI::App& capture, const std::string& model) {
    CLI::App* command = capture.add_subcommand(model, "acquire from a " + model);
    command->ignore_case();
    command->fallthrough();
    return command;
}

int RunOperation(const std::function<void()>& operation) {
    try {
        operation();
        return kExitOk;
    } catch (RYNExc& record) {
        return ReportFailure(record);
    }
}

int RunFlow(Bench& bench, const char* heading, const char* done, const char* failed,
            const std::function<int()>& flow) {
    try {
        bench.AppendLog(heading);
        const int r = flow();
        bench.AppendLog(r == 0 ? done : failed);
        return r == 0 ? kExitOk : ReportFailure(bench.LastError());
    } catch (RYNExc& record) {
        // A model object that cannot be opened.
        return ReportFailure(record);
    }
}

void ControlWordOptions::AddTo(CLI::App* command) {
    command->add_option("--channels", channels, "channels to acquire")
        ->check(CLI::IsMember({"A", "B", "AB"}))
        ->capture_default_str();
    command->add_option("--data-format", dataFormat, "sample format")
        ->check(CLI::IsMember({"binary", "twos"}))
        ->capture_default_str();
    command->add_flag("--external-clock", externalClock, "clock from the external input");
    command->add_flag("--external-trigger", externalTrigger, "trigger from the external input");
    command->add_flag("--trigger-inverting", triggerInverting, "inverted trigger polarity");
}

void WaveformOptions::AddTo(CLI::App* command) {
    command->add_option("--signal-frequency", signalFrequency, "signal frequency in MHz")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    command->add_option("--signal", signal, "waveform")
        ->check(CLI::IsMember(std::vector<std::string>(kWaveforms.begin(), kWaveforms.end())))
        ->capture_default_str();
}

uint32_t WaveformOptions::Type() const {
    for (uint32_t type = 0; type < kWaveforms.size(); ++type) {
        if (signal == kWaveforms[type]) {
            return type;
        }
    }
    return 0;
}

int RunConfigureFlow(Bench& bench,
                     const std::function<int(zentrim::IAcquisitionHost& host)>& configure) {
    zentrim::FlowAcquisitionHost host(&bench.Generic(), bench);
    return RunFlow(bench, kConfigureHeading, kConfigured, kConfigureFailed,
                   [&] { return configure(host); });
}

CLI::Option* AddFrequency(CLI::App* command, const std::string& name, uint32_t& value,
                          const std::string& help) {
    return command->add_option(name, value, help)
        ->check(CLI::Range(1u, kMaxFrequencyMHz))
        ->capture_default_str();
}

}  // namespace ryn::cli
