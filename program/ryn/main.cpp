// ryn: the bench tasks of the dialog program from the command line and from scripts, over the same
// library binding and flows. Arguments are checked in full before the library is loaded, so a
// refused invocation sends nothing.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

#include "Bench.h"
#include "Capture.h"
#include "Commands.h"
#include "ExitStatus.h"
#include "Report.h"
#include "Watched.h"

using namespace ryn::cli;

namespace {

constexpr uint32_t kMaxBoard = 63;
constexpr uint32_t kMaxCaptureBytes = 256u << 20;

const std::map<std::string, int32_t> kChannels{{"A", 1}, {"B", 2}, {"AB", 3}};

// Named arguments of the Ryn412 operations, with the page's default values.
struct Ryn412Options {
    std::string clockChip = "cdcm7005";
    std::string vcxo = "100";
    uint32_t adcDivider = 3;
    uint32_t dacDivider = 2;
    std::string channels = "AB";
    std::string dataFormat = "binary";
    int32_t gain = 4095;
    int32_t offset = 0;
    bool externalClock = false;
    bool externalTrigger = false;
    bool triggerInverting = false;
    bool test = false;

    void AddTo(CLI::App* app, bool converters) {
        app->add_option("--channels", channels, "channels to acquire")
            ->check(CLI::IsMember({"A", "B", "AB"}))
            ->capture_default_str();
        app->add_option("--data-format", dataFormat, "sample format")
            ->check(CLI::IsMember({"binary", "twos"}))
            ->capture_default_str();
        app->add_flag("--external-clock", externalClock, "clock from the external input");
        app->add_flag("--external-trigger", externalTrigger, "trigger from the external input");
        app->add_flag("--trigger-inverting", triggerInverting, "inverted trigger polarity");
        if (!converters) {
            return;
        }
        app->add_option("--clock-chip", clockChip, "clock chip")
            ->check(CLI::IsMember({"cdcm7005", "ad9510"}))
            ->capture_default_str();
        app->add_option("--vcxo", vcxo, "VCXO in MHz (AD9510)")
            ->check(CLI::IsMember({"100", "245.76"}))
            ->capture_default_str();
        app->add_option("--adc-divider", adcDivider, "ADC clock = input clock / N")
            ->check(CLI::IsMember({2, 3, 4, 6, 8, 16}))
            ->capture_default_str();
        app->add_option("--dac-divider", dacDivider, "DAC clock = input clock / N")
            ->check(CLI::IsMember({1, 2, 3, 4, 6, 8, 16}))
            ->capture_default_str();
        app->add_option("--gain", gain, "DAC gain of A and B")
            ->check(CLI::Range(0, 4095))
            ->capture_default_str();
        app->add_option("--offset", offset, "DAC offset of A and B")
            ->check(CLI::Range(0, 2047))
            ->capture_default_str();
        app->add_flag("--test", test, "converter test mode");
    }

    Ryn412Settings Settings() const {
        Ryn412Settings s;
        s.clockChip = clockChip == "ad9510" ? kRyn412ClockChipAd9510 : kRyn412ClockChipCdcm7005;
        s.vcxo = vcxo == "100" ? 0 : 1;
        s.adcDivider = DividerCode(adcDivider);
        s.dacDivider = DividerCode(dacDivider);
        s.channels = kChannels.at(channels);
        s.twosComplement = dataFormat == "twos";
        s.gain = gain;
        s.offset = offset;
        s.externalClock = externalClock;
        s.externalTrigger = externalTrigger;
        s.triggerInverting = triggerInverting;
        s.test = test;
        return s;
    }
};

// CLI11 would take an unknown command word for an argument of a later subcommand and report
// something else; the first word at each level that needs a subcommand must name one.
std::optional<std::string> UnknownCommand(CLI::App& app, int argc, char** argv) {
    CLI::App* current = &app;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--") {
            return std::nullopt;
        }
        if (word.starts_with("-")) {
            const CLI::Option* option =
                word.find('=') == std::string::npos ? current->get_option_no_throw(word) : nullptr;
            if (option != nullptr && option->get_type_size_max() > 0 &&
                option->get_expected_max() > 0) {
                ++i;  // its value
            }
            continue;
        }
        if (current->get_require_subcommand_min() == 0) {
            return std::nullopt;
        }
        CLI::App* next = nullptr;
        std::string names;
        for (CLI::App* sub : current->get_subcommands({})) {
            names += (names.empty() ? "" : ", ") + sub->get_name();
            if (sub->check_name(word)) {
                next = sub;
            }
        }
        if (next == nullptr) {
            const std::string where = current == &app ? "" : current->get_name() + " ";
            return "unknown " + where + "command \"" + word + "\" (one of: " + names + ")";
        }
        current = next;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Bench tasks for the converter modules on the carrier boards, from the command "
        "line and from scripts.\nExit status: 0 done, 1 the library or module reported "
        "an error, 2 bad arguments (nothing sent), 3 --verify found a mismatch, 4 no "
        "module library or no board, 130 cancelled (Ctrl-C).",
        "ryn"};
    app.require_subcommand(1);
    uint32_t board = 0;
    std::string logFile;
    bool quiet = false;
    app.add_option("--board", board, "carrier board index")
        ->check(CLI::Range(0u, kMaxBoard))
        ->capture_default_str();
    app.add_option("--log", logFile, "record every command word sent, for ryn replay");
    app.add_flag("-q,--quiet", quiet, "no step lines on standard error");

    bool json = false;
    auto* boards = app.add_subcommand("boards", "the carrier boards and their information");
    boards->add_flag("--json", json, "as JSON");

    std::string bitstream;
    bool quick = false;
    auto* configure = app.add_subcommand("configure",
                                         "configure the FPGA from a bitstream or "
                                         "raw file");
    configure->add_option("FILE", bitstream, "bitstream (.bit) or raw file")
        ->required()
        ->check(CLI::ExistingFile);
    configure->add_flag("--quick", quick, "send only the end word after a reset");

    auto* reg = app.add_subcommand("reg", "register access through the generic module object");
    reg->require_subcommand(1);
    std::vector<std::string> writeArgs;
    std::vector<std::string> readArgs;
    std::string registerFile;
    bool verify = false;
    auto* regWrite = reg->add_subcommand("write", "write registers");
    regWrite->add_option("ADDR=VALUE", writeArgs, "address (0-0xFFF) and value (0-0xFFFF)")
        ->required();
    regWrite->add_flag("--verify", verify, "read every written register back");
    auto* regRead = reg->add_subcommand("read", "read registers");
    regRead->add_option("ADDR", readArgs, "address (0-0xFFF)")->required();
    auto* regLoad = reg->add_subcommand("load",
                                        "write the registers of a file (ADDRESS VALUE "
                                        "per line, # comments)");
    regLoad->add_option("FILE", registerFile, "register file")
        ->required()
        ->check(CLI::ExistingFile);
    regLoad->add_flag("--verify", verify, "read every written register back");

    std::string replayFile;
    auto* replay = app.add_subcommand("replay", "send the words of a --log file again, in order");
    replay->add_option("FILE", replayFile, "command log")->required()->check(CLI::ExistingFile);

    Ryn412Options ryn412Options;
    auto* ryn412 = app.add_subcommand("Ryn412", "operations of the Ryn412 page");
    ryn412->ignore_case();
    ryn412->require_subcommand(1);
    auto* ryn412Configure = ryn412->add_subcommand("configure",
                                                   "Configure ADC: clock chip, "
                                                   "dividers, DAC levels, control");
    ryn412Options.AddTo(ryn412Configure, true);
    auto* ryn412Start = ryn412->add_subcommand("start", "arm an acquisition");
    Ryn412Options startOptions;
    startOptions.AddTo(ryn412Start, false);

    CaptureRequest capture;
    Ryn412Options captureOptions;
    std::string format = "text";
    std::string link = "comport";
    std::string captureBitstream;
    auto* captureCmd = app.add_subcommand("capture",
                                          "acquire data into files, as the page does, "
                                          "with FILE.json metadata");
    captureCmd->add_option("MODEL", capture.model, "module model")
        ->required()
        ->check(CLI::IsMember({"Ryn412"}, CLI::ignore_case));
    captureCmd->add_option("--bytes", capture.bytes, "bytes to acquire")
        ->required()
        ->check(CLI::Range(1u, kMaxCaptureBytes));
    captureCmd->add_option("--avoid", capture.avoid, "leading bytes to drop")
        ->check(CLI::Range(0u, kMaxCaptureBytes))
        ->capture_default_str();
    captureCmd->add_option("-o,--output", capture.output, "data file")->required();
    captureCmd->add_option("--format", format, "text files of the page, csv, or raw bytes")
        ->check(CLI::IsMember({"text", "csv", "raw"}))
        ->capture_default_str();
    captureCmd->add_option("--link", link, "link to read over")
        ->check(CLI::IsMember({"comport", "qlk"}))
        ->capture_default_str();
    captureCmd->add_option("--bitstream", captureBitstream, "configure the FPGA first")
        ->check(CLI::ExistingFile);
    captureCmd->add_flag("--quick", capture.quick, "quick FPGA configuration");
    captureCmd->add_flag("--configure-adc", capture.configureAdc,
                         "run Configure ADC first (the sampling clock goes into the metadata)");
    captureOptions.AddTo(captureCmd, true);

    if (const auto unknown = UnknownCommand(app, argc, argv)) {
        return ReportMessage(*unknown, kExitUsage);
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "ryn: %s\nRun with --help for more information.\n", e.what());
        return kExitUsage;
    }

    // Everything the arguments name is checked before anything is sent.
    std::vector<RegisterWrite> writes;
    std::vector<uint32_t> reads;
    std::string reason;
    for (const std::string& text : writeArgs) {
        const auto write = ParseRegisterWrite(text, &reason);
        if (!write) {
            return ReportMessage(reason, kExitUsage);
        }
        writes.push_back(*write);
    }
    for (const std::string& text : readArgs) {
        const auto address = ParseRegisterAddress(text, &reason);
        if (!address) {
            return ReportMessage(reason, kExitUsage);
        }
        reads.push_back(*address);
    }
    if (regLoad->parsed()) {
        writes = ReadRegisterFile(registerFile, &reason);
        if (writes.empty()) {
            return ReportMessage(reason, kExitUsage);
        }
    }
    ParsedLog replayLog;
    if (replay->parsed()) {
        replayLog = ReadCommandLog(replayFile);
        if (!replayLog.error.empty()) {
            return ReportMessage(replayLog.error, kExitUsage);
        }
    }
    if (captureCmd->parsed()) {
        if (uint64_t{capture.bytes} + capture.avoid > kMaxCaptureBytes) {
            return ReportMessage("--bytes and --avoid together exceed " +
                                     std::to_string(kMaxCaptureBytes) + " bytes",
                                 kExitUsage);
        }
        capture.model = "Ryn412";
        capture.settings = captureOptions.Settings();
        capture.format = format == "csv"   ? CaptureFormat::kCsv
                         : format == "raw" ? CaptureFormat::kRaw
                                           : CaptureFormat::kText;
        capture.link = link == "qlk" ? kRynLinkQlk : kRynLinkComport;
        if (!captureBitstream.empty()) {
            capture.bitstream = captureBitstream;
        }
    }
    CommandLog log;
    if (!logFile.empty() && !log.Open(logFile)) {
        return ReportMessage("cannot create the log " + logFile, kExitUsage);
    }

    CatchInterrupt();
    std::unique_ptr<Bench> bench;
    try {
        bench = std::make_unique<Bench>(board, log, quiet);
    } catch (RYNExc& record) {
        ReportFailure(record);
        return kExitNoLibrary;
    }
    int status = kExitOk;
    if (boards->parsed()) {
        status = RunBoards(*bench, json);
    } else if (configure->parsed()) {
        status = RunConfigure(*bench, bitstream, quick);
    } else if (regWrite->parsed() || regLoad->parsed()) {
        status = RunRegisterWrites(*bench, writes, verify);
    } else if (regRead->parsed()) {
        status = RunRegisterReads(*bench, reads);
    } else if (replay->parsed()) {
        status = RunReplay(*bench, replayLog.entries);
    } else if (ryn412Configure->parsed()) {
        status = RunRyn412Configure(*bench, ryn412Options.Settings());
    } else if (ryn412Start->parsed()) {
        status = RunRyn412Start(*bench, startOptions.Settings());
    } else if (captureCmd->parsed()) {
        status = RunCapture(*bench, capture);
    }
    bench.reset();
    return status;
}
