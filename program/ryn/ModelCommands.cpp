// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModelCommands.h"

#include "ExitStatus.h"
#include "FlowLines.h"
#include "OptionChecks.h"
#include "Report.h"

namespace ryn::cli {

namespace {

// The sampling clocks run up to 1000 MHz; a request above is refused rather than quietly limited.
constexpr uint32_t kMaxFrequencyMHz = 1000;

}  // namespace

// require_subcommand(1) makes exactly one operation follow the model's name; ignore_case lets
// "ryn455" match "Ryn455".
CLI::App* AddModel(CLI::App& app, const std::string& model) {
    CLI::App* command = app.add_subcommand(model, "operations of the " + model + " page");
    command->ignore_case();
    command->require_subcommand(1);
    return command;
}

CLI::App* AddCaptureModel(CLI::App& capture, const std::string& model) {
    CLI::App* command = capture.add_subcommand(model, "acquire from a " + model);
    command->ignore_case();
    // fallthrough passes options the model's command does not know up to `ryn capture`, so the
    // shared capture options may come after the name.
    command->fallthrough();
    return command;
}

int RunOperation(Bench& bench, const std::function<void()>& operation) {
    // The operation's own result is not used: success is 0, and only a record thrown on the worker
    // makes the run fail.
    const zentrim::ActionResult result = bench.Run([&](zentrim::ActionContext&) {
        operation();
        return 0;
    });
    return result.status == 0 ? kExitOk : ReportFailure(result.record);
}

int RunFlow(Bench& bench, const char* heading, const char* done, const char* failed,
            const std::function<int(zentrim::ActionContext&)>& flow) {
    const zentrim::ActionResult result = bench.Run([&](zentrim::ActionContext& context) {
        // The heading comes before the flow and the result line after it; a flow that throws ends
        // the action before its result line is logged.
        context.AppendLog(heading);
        // A model object that cannot be opened throws before the flow logs anything.
        const int r = flow(context);
        context.AppendLog(r == 0 ? done : failed);
        return r;
    });
    if (result.stopped) {
        return ReportCancelled();
    }
    return result.status == 0 ? kExitOk : ReportFailure(result.record);
}

void ControlWordOptions::AddTo(CLI::App* command) {
    // IsMember limits each list option to the page's choices; capture_default_str shows the page's
    // default in the help.
    command->add_option("--channels", channels, "channels to acquire")
        ->check(CLI::IsMember(Choices(kChannelChoices)))
        ->capture_default_str();
    command->add_option("--data-format", dataFormat, "sample format")
        ->check(CLI::IsMember(Choices(kDataFormatChoices)))
        ->capture_default_str();
    command->add_flag("--external-clock", externalClock, "clock from the external input");
    command->add_flag("--external-trigger", externalTrigger, "trigger from the external input");
    command->add_flag("--trigger-inverting", triggerInverting, "inverted trigger polarity");
}

void WaveformOptions::AddTo(CLI::App* command) {
    command->add_option("--signal-frequency", signalFrequency, "signal frequency in MHz")
        ->check(PositiveFiniteNumber())
        ->capture_default_str();
    command->add_option("--signal", signal, "waveform")
        ->check(CLI::IsMember(Choices(kWaveforms)))
        ->capture_default_str();
}

uint32_t WaveformOptions::Type() const {
    // The waveform's index in kWaveforms; a name not in the list gives a negative index, which is
    // mapped to type 0.
    const int type = zentrim::ChoiceIndex(kWaveforms, signal);
    return type < 0 ? 0 : static_cast<uint32_t>(type);
}

int RunConfigureFlow(Bench& bench,
                     const std::function<int(zentrim::IAcquisitionHost& host)>& configure) {
    // The action context serves as the acquisition host the page's configure step expects.
    return RunFlow(bench, kConfigureHeading, kConfigured, kConfigureFailed,
                   [&](zentrim::ActionContext& context) { return configure(context); });
}

void AddModelCommands(ModelCommandSite& site) {
// For each row of the model table, RYN_IF emits a call to that model's Add...Commands only when
// the row's commands column is set, so commands are added in the table's order.
#define RYN_ADD_COMMANDS(name, interface, label, key, command, page, paged, commands) \
    RYN_IF(commands, Add##name##Commands(site);)
    RYN_MODEL_ROWS(RYN_ADD_COMMANDS)
#undef RYN_ADD_COMMANDS
}

std::vector<std::string> Choices(std::span<const char* const> choices) {
    // CLI11's IsMember takes strings, so the pages' C-string lists are copied.
    return {choices.begin(), choices.end()};
}

CLI::Option* AddFrequency(CLI::App* command, const std::string& name, uint32_t& value,
                          const std::string& help) {
    // Besides its whole-number check, the value must lie in 1..1000 MHz: 0 or 1001 is refused, not
    // clamped.
    return command->add_option(name, value, help)
        ->check(WholeNumber())
        ->check(CLI::Range(1u, kMaxFrequencyMHz))
        ->capture_default_str();
}

}  // namespace ryn::cli
