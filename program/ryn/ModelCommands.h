// SPDX-License-Identifier: GPL-3.0-or-later
// The model subcommands of ryn: `ryn MODEL OPERATION` for the operations a page drives, and
// `ryn capture MODEL` for the models that acquire. Each model's file adds its commands, their
// named arguments (defaults are the page's "Default Values") and what running them does.
#pragma once

#include <CLI/CLI.hpp>
#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Bench.h"
#include "Capture.h"
#include "ModelTable.h"
#include "OptionWords.h"
#include "PageFields.h"

namespace ryn::cli {

using Runner = std::function<int(Bench&)>;
// A check of the arguments that CLI11's own cannot make: the reason they are refused, or "".
using Check = std::function<std::string()>;

class CommandTable {
public:
    struct Command {
        CLI::App* command;
        Runner run;
        Check check;
    };

    void Add(CLI::App* command, Runner run, Check check = {}) {
        m_commands.push_back({command, std::move(run), std::move(check)});
    }
    // The command given on the command line, or null.
    const Command* Parsed() const {
        for (const Command& command : m_commands) {
            if (command.command->parsed()) {
                return &command;
            }
        }
        return nullptr;
    }

    // Settings that the commands' options write into live as long as the table.
    template <typename T>
    T& Keep() {
        auto kept = std::make_shared<T>();
        m_kept.push_back(kept);
        return *kept;
    }

private:
    std::vector<Command> m_commands;
    std::vector<std::shared_ptr<void>> m_kept;
};

// Where the models add their commands: the program, and `ryn capture` with the options every
// capture shares.
struct ModelCommandSite {
    CLI::App& app;
    CLI::App& capture;
    const CaptureOptions& captureOptions;
    CommandTable& table;
};

// "ryn Ryn455": its operations follow; the name's case does not matter.
CLI::App* AddModel(CLI::App& app, const std::string& model);
// "ryn capture Ryn455": the shared capture options may follow the model's name.
CLI::App* AddCaptureModel(CLI::App& capture, const std::string& model);

// Gives a command its options (defaults the page's, kept as long as the table) and what running it
// does.
template <typename Options>
void Bind(CommandTable& table, CLI::App* command, void (Options::*addOptions)(CLI::App*),
          std::function<int(Bench&, const Options&)> run, Check check = {}) {
    Options& options = table.Keep<Options>();
    (options.*addOptions)(command);
    table.Add(
        command, [&options, run = std::move(run)](Bench& bench) { return run(bench, options); },
        std::move(check));
}

// "ryn capture MODEL": make gives the model's part of the capture for the options given; what its
// flows need it keeps in their closures.
template <typename Options>
void BindCapture(ModelCommandSite& site, const std::string& model,
                 void (Options::*addOptions)(CLI::App*),
                 std::function<ModelCapture(Bench&, const Options&, const CaptureOptions&)> make,
                 Check check = {}) {
    const CaptureOptions& capture = site.captureOptions;
    Bind<Options>(
        site.table, AddCaptureModel(site.capture, model), addOptions,
        [&capture, model, make = std::move(make)](Bench& bench, const Options& options) {
            ModelCapture part = make(bench, options, capture);
            part.model = model;
            return RunCapture(bench, capture, part);
        },
        std::move(check));
}

// Runs a page's Configure ADC step between its heading and its result line, over the read, store
// and log services of the generic object. The exit status.
int RunConfigureFlow(Bench& bench,
                     const std::function<int(zentrim::IAcquisitionHost& host)>& configure);

// Runs a step of model operations on the session's worker; a record thrown is reported. The exit
// status.
int RunOperation(Bench& bench, const std::function<void()>& operation);
// Runs a page flow between its heading and its result line on the session's worker; a failure is
// reported with the record that ended it. The exit status.
int RunFlow(Bench& bench, const char* heading, const char* done, const char* failed,
            const std::function<int(zentrim::ActionContext& context)>& flow);

// The pages' lists and check boxes in the options' words, with the pages' defaults.
using zentrim::CheckDefault;
using zentrim::FlagDefault;
using zentrim::kChannelChoices;
using zentrim::kDataFormatChoices;
using zentrim::kLinkChoices;
using zentrim::kVcxoChoices;
using zentrim::kWaveforms;
using zentrim::ListDefault;
std::vector<std::string> Choices(std::span<const char* const> choices);

// The settings of the control word of the ADC pages (Ryn412, Ryn455), with the page's defaults.
struct ControlWordOptions {
    template <typename Record>
    explicit ControlWordOptions(zentrim::FieldTable<Record> fields)
        : channels(ListDefault(kChannelChoices, zentrim::FieldOf(fields, IDC_CHANNEL_SELECTION))),
          dataFormat(ListDefault(kDataFormatChoices, zentrim::FieldOf(fields, IDC_DATA_FORMAT))),
          externalClock(FlagDefault(zentrim::FieldOf(fields, IDC_EXTERNAL_CLOCK))),
          externalTrigger(FlagDefault(zentrim::FieldOf(fields, IDC_EXTERNAL_TRIGGER))),
          triggerInverting(FlagDefault(zentrim::FieldOf(fields, IDC_TRIGGER_INVERTING))) {}

    std::string channels;
    std::string dataFormat;  // "binary" or "twos"
    bool externalClock;
    bool externalTrigger;
    bool triggerInverting;

    void AddTo(CLI::App* command);
    // As the pages' lists give it: "A" 1, "B" 2, "AB" 3.
    int32_t ChannelSelection() const { return channels == "A" ? 1 : channels == "B" ? 2 : 3; }
    bool TwosComplement() const { return dataFormat == "twos"; }
};

// The test waveform of the Ryn427 and Ryn448 pages, with the page's defaults.
struct WaveformOptions {
    template <typename Record>
    explicit WaveformOptions(zentrim::FieldTable<Record> fields)
        : signalFrequency(zentrim::StartReal(zentrim::FieldOf(fields, IDC_SIGNAL_FREQUENCY))),
          signal(ListDefault(kWaveforms, zentrim::FieldOf(fields, IDC_SIGNAL_SELECTION))) {}

    float signalFrequency;  // MHz
    std::string signal;

    void AddTo(CLI::App* command);
    uint32_t Type() const;
};

// Option checks shared by the models.
CLI::Option* AddFrequency(CLI::App* command, const std::string& name, uint32_t& value,
                          const std::string& help);

// Each model of the model table that ryn drives has a file of its own that adds its commands.
#define RYN_DECLARE_COMMANDS(name, interface, label, key, command, page, paged, commands) \
    RYN_IF(commands, void Add##name##Commands(ModelCommandSite& site);)
RYN_MODEL_ROWS(RYN_DECLARE_COMMANDS)
#undef RYN_DECLARE_COMMANDS

// Every model's commands, in the table's order.
void AddModelCommands(ModelCommandSite& site);

}  // namespace ryn::cli
