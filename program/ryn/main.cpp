// SPDX-License-Identifier: GPL-3.0-or-later
// ryn: the bench tasks of the dialog program from the command line and from scripts, over the same
// library binding and flows. Arguments are checked in full before the library is loaded, so a
// refused invocation sends nothing.
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "Analyse.h"
#include "Bench.h"
#include "Capture.h"
#include "Commands.h"
#include "ExitStatus.h"
#include "ModelCommands.h"
#include "OptionChecks.h"
#include "Report.h"
#include "Watched.h"

using namespace ryn::cli;

namespace {

// Board indices accepted by --board run from 0 to 63.
constexpr uint32_t kMaxBoard = 63;

// CLI11 would take an unknown command word for an argument of a later subcommand and report
// something else; the first word at each level that needs a subcommand must name one.
std::optional<std::string> UnknownCommand(CLI::App& app, int argc, char** argv) {
    // Walks the arguments before CLI11 does, following the command tree one level per command
    // word.
    CLI::App* current = &app;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // After "--" every word is positional, so no command word remains to check.
        if (word == "--") {
            return std::nullopt;
        }
        if (word.starts_with("-")) {
            // An option of this command or, falling through, of one above it.
            const CLI::Option* option = nullptr;
            // Options are looked up at the current level and then at each parent, matching the
            // fallthrough set on the app; a word holding '=' already carries its value, so no
            // lookup is made.
            for (CLI::App* level = current;
                 level != nullptr && option == nullptr && word.find('=') == std::string::npos;
                 level = level->get_parent()) {
                option = level->get_option_no_throw(word);
            }
            // An option that takes a value consumes the next word, e.g. in "ryn --board 3 boards"
            // the "3" is skipped and "boards" is checked as the command.
            if (option != nullptr && option->get_type_size_max() > 0 &&
                option->get_expected_max() > 0) {
                ++i;  // its value
            }
            continue;
        }
        // Once a level requires no subcommand, the remaining words are its own arguments and are
        // left to CLI11.
        if (current->get_require_subcommand_min() == 0) {
            return std::nullopt;
        }
        CLI::App* next = nullptr;
        std::string names;
        // Every subcommand name is gathered for the message, while check_name decides whether the
        // word matches one of them.
        for (CLI::App* sub : current->get_subcommands({})) {
            names += (names.empty() ? "" : ", ") + sub->get_name();
            if (sub->check_name(word)) {
                next = sub;
            }
        }
        if (next == nullptr) {
            const std::string where = current == &app ? "" : current->get_name() + " ";
            // For example "ryn reg wrte" gives: unknown reg command "wrte" (one of: write, read,
            // load).
            return "unknown " + where + "command \"" + word + "\" (one of: " + names + ")";
        }
        current = next;
    }
    // Running out of words is not reported here; a missing command is left for CLI11's parse to
    // report.
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    // The exit codes listed in the help are the ones main returns through the kExit constants.
    CLI::App app{
        "Bench tasks for the converter modules on the carrier boards, from the command "
        "line and from scripts.\nExit status: 0 done, 1 the library or module reported "
        "an error, 2 bad arguments (nothing sent), 3 --verify found a mismatch, 4 no "
        "module library or no board, 130 cancelled (Ctrl-C).",
        "ryn"};
    // Exactly one top-level command per invocation; the dispatch at the end relies on it.
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("ryn ") + RYN_PROGRAM_VERSION,
                         "Print the version and exit");
    // The program's options (--board, --log, -q) may also follow the command words.
    app.fallthrough();
    uint32_t board = 0;
    std::string logFile;
    bool quiet = false;
    app.add_option("--board", board, "carrier board index")
        ->check(WholeNumber())
        ->check(CLI::Range(0u, kMaxBoard))
        ->capture_default_str();
    // The log is opened further down, after every argument has been checked.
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
    // The ADDR=VALUE words are kept as text here and parsed after CLI11, before anything is sent.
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

    AnalyseOptions analyseOptions;
    bool analyseJson = false;
    bool analyseCsv = false;
    std::string analyseCoding;
    auto* analyse = app.add_subcommand("analyse",
                                       "figures of stored captures: min, max, mean, RMS and, for "
                                       "a sine, frequency, amplitude, SNR, SINAD, THD, SFDR, ENOB");
    analyse
        ->add_option("FILE", analyseOptions.files,
                     "a capture: a page's text file, csv, raw (with FILE.json beside it), "
                     "FILE.json (every channel it lists) or a SigMF recording")
        ->required()
        ->check(CLI::ExistingFile);
    analyse->add_flag("--json", analyseJson, "as JSON");
    analyse->add_flag("--csv", analyseCsv, "as CSV, one row per channel");
    analyse->add_option("--window", analyseOptions.window, "spectral window")
        ->check(CLI::IsMember({"rectangular", "hann", "blackman-harris"}))
        ->capture_default_str();
    // The transform length may range from 16 to 2^26 samples.
    analyse
        ->add_option("--fft-size", analyseOptions.fftSize,
                     "samples per transform (default: the largest power of two the capture "
                     "holds)")
        ->check(CLI::Range(size_t{16}, size_t{1} << 26));
    analyse
        ->add_option("--averages", analyseOptions.averages,
                     "segments averaged (0: as many as the capture holds)")
        ->check(WholeNumber())
        ->capture_default_str();
    analyse
        ->add_option("--harmonics", analyseOptions.highestHarmonic,
                     "highest harmonic counted in THD and SINAD")
        ->check(CLI::Range(size_t{2}, size_t{50}))
        ->capture_default_str();
    // Without --full-scale, no check or default is set here.
    analyse
        ->add_option("--full-scale", analyseOptions.fullScaleVpp,
                     "full scale in volts peak to peak (levels in volts too)")
        ->check(PositiveFiniteNumber());
    analyse
        ->add_option("--sample-rate", analyseOptions.sampleRateHz,
                     "sampling clock in Hz, when the file does not say")
        ->check(PositiveFiniteNumber());
    analyse
        ->add_option("--coding", analyseCoding,
                     "sample coding (default: the capture's metadata, else offset binary)")
        ->check(CLI::IsMember({"offset_binary", "twos_complement"}));
    analyse
        ->add_option("--bits", analyseOptions.sampleBits,
                     "sample width (default: the metadata's, else what the largest value "
                     "needs)")
        ->check(CLI::Range(1u, 32u));

    // The capture options are filled by CLI11 and completed after parsing with the format, link
    // and bitstream.
    CaptureOptions captureOptions;
    std::string format = "text";
    std::string link = "comport";
    std::string captureBitstream;
    auto* capture = app.add_subcommand("capture",
                                       "acquire data into files, as the page does, with "
                                       "FILE.json metadata (ryn capture MODEL --help)");
    // A capture needs a model word, which the model registration adds beneath it.
    capture->require_subcommand(1);
    capture->add_option("--bytes", captureOptions.bytes, "bytes to acquire")
        ->required()
        ->check(WholeNumber())
        ->check(CLI::Range(1u, 0xFFFFFFFFu));
    capture->add_option("--avoid", captureOptions.avoid, "leading bytes to drop")
        ->check(WholeNumber())
        ->check(CLI::Range(0u, 0xFFFFFFFFu))
        ->capture_default_str();
    capture->add_option("-o,--output", captureOptions.output, "data file")->required();
    capture
        ->add_option("--format", format,
                     "text files of the page, csv, raw bytes, or a SigMF recording "
                     "(OUTPUT.sigmf-data and OUTPUT.sigmf-meta)")
        ->check(CLI::IsMember({"text", "csv", "raw", "sigmf"}))
        ->capture_default_str();
    capture->add_option("--link", link, "link to read over")
        ->check(CLI::IsMember({"comport", "qlk"}))
        ->capture_default_str();
    capture->add_option("--bitstream", captureBitstream, "configure the FPGA first")
        ->check(CLI::ExistingFile);
    capture->add_flag("--quick", captureOptions.quick, "quick FPGA configuration");
    capture->add_flag("--configure-adc", captureOptions.configure,
                      "run the page's Configure ADC first (the sampling clock goes into the "
                      "metadata)");

    CommandTable models;
    // The site bundles the app, the capture command, its options and the table, so each model
    // registers its own commands and its capture variant in one place.
    ModelCommandSite site{app, *capture, captureOptions, models};
    AddModelCommands(site);

    // Runs before parse, so an unknown command word gets a message naming the valid choices
    // instead of CLI11's report.
    if (const auto unknown = UnknownCommand(app, argc, argv)) {
        return ReportMessage(*unknown, kExitUsage);
    }
    // Help, all-help and version requests go through app.exit, which prints them and returns their
    // code; any other parse error gives the usage status.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "ryn: %s\nRun with --help for more information.\n", e.what());
        return kExitUsage;
    }

    // Analysis reads files only: no library, no board.
    if (analyse->parsed()) {
        // Both flags at once are refused, so the chain below always picks exactly one output form.
        if (analyseJson && analyseCsv) {
            return ReportMessage("--json and --csv exclude each other", kExitUsage);
        }
        analyseOptions.output = analyseJson  ? AnalyseOptions::Output::kJson
                                : analyseCsv ? AnalyseOptions::Output::kCsv
                                             : AnalyseOptions::Output::kTable;
        // An empty coding leaves the default, so the capture's metadata or offset binary decides.
        if (!analyseCoding.empty()) {
            analyseOptions.coding = analyseCoding;
        }
        return RunAnalyse(analyseOptions);
    }

    // Everything the arguments name is checked before anything is sent.
    std::vector<RegisterWrite> writes;
    std::vector<uint32_t> reads;
    std::string reason;
    // Each address and value is parsed first; the first bad one ends the run with its reason and
    // nothing sent.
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
    // A register file replaces any parsed writes; an empty result is treated as an error and
    // reported with the reason set by ReadRegisterFile.
    if (regLoad->parsed()) {
        writes = ReadRegisterFile(registerFile, &reason);
        if (writes.empty()) {
            return ReportMessage(reason, kExitUsage);
        }
    }
    ParsedLog replayLog;
    if (replay->parsed()) {
        // The whole log is read and checked before the bench is built, so a damaged log sends
        // nothing.
        replayLog = ReadCommandLog(replayFile);
        if (!replayLog.error.empty()) {
            return ReportMessage(replayLog.error, kExitUsage);
        }
    }
    if (capture->parsed()) {
        // The pages' flows take their counts as the pages' fields give them, in 31 bits, and would
        // read anything above as a negative field.
        if (uint64_t{captureOptions.bytes} + captureOptions.avoid > 0x7FFFFFFFu) {
            return ReportMessage("--bytes and --avoid together exceed 2147483647 bytes",
                                 kExitUsage);
        }
        // The capture is read before it is stored: a folder that cannot take the files would
        // lose it.
        const std::filesystem::path folder =
            std::filesystem::absolute(captureOptions.output).parent_path();
        // The folder must exist and be writable by this process, checked with access() and W_OK.
        if (!std::filesystem::is_directory(folder) || ::access(folder.c_str(), W_OK) != 0) {
            return ReportMessage("cannot write files in " + folder.string() + " (--output)",
                                 kExitUsage);
        }
        captureOptions.format = format == "csv"     ? CaptureFormat::kCsv
                                : format == "raw"   ? CaptureFormat::kRaw
                                : format == "sigmf" ? CaptureFormat::kSigmf
                                                    : CaptureFormat::kText;
        // A recording is named without its suffixes; either file's name names it too.
        for (const char* suffix : {".sigmf-data", ".sigmf-meta", ".sigmf"}) {
            if (captureOptions.format == CaptureFormat::kSigmf &&
                captureOptions.output.ends_with(suffix) &&
                captureOptions.output.size() > std::string(suffix).size()) {
                captureOptions.output.resize(captureOptions.output.size() -
                                             std::string(suffix).size());
                break;
            }
        }
        // "qlk" selects the QLK link; "comport", the default, gives the COM port constant.
        captureOptions.link = link == "qlk" ? kRynLinkQlk : kRynLinkComport;
        // An empty --bitstream means none was given, so the FPGA is not configured first.
        if (!captureBitstream.empty()) {
            captureOptions.bitstream = captureBitstream;
        }
    }
    // The model command's own check runs last among the argument checks, still before the library
    // is loaded.
    const CommandTable::Command* modelCommand = models.Parsed();
    if (modelCommand != nullptr && modelCommand->check) {
        if (const std::string why = modelCommand->check(); !why.empty()) {
            return ReportMessage(why, kExitUsage);
        }
    }
    CommandLog log;
    // A log that cannot be created ends the run before the bench is built, with errno's text in
    // the message.
    if (!logFile.empty() && !log.Open(logFile)) {
        return ReportMessage("cannot create the log " + logFile + ": " + std::strerror(errno),
                             kExitUsage);
    }

    // From here on Ctrl-C is recorded instead of ending the process, including while the bench is
    // being built.
    CatchInterrupt();
    std::unique_ptr<Bench> bench;
    try {
        // Building the Bench is the first step that reaches the library; a RYNExc from it is
        // reported and ends with the no-library status.
        bench = std::make_unique<Bench>(board, log, quiet);
    } catch (RYNExc& record) {
        ReportFailure(record);
        return kExitNoLibrary;
    }
    int status = kExitOk;
    // Exactly one top-level command was parsed, so at most one branch runs; a model command is
    // reached through the table.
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
    } else if (modelCommand != nullptr) {
        status = modelCommand->run(*bench);
    }
    // The bench was built with the log, so it is released before the log is closed.
    bench.reset();
    // A run whose record was lost did not do what was asked of it.
    if (const int error = log.Close(); error != 0) {
        ReportMessage("cannot write the log " + logFile + ": " + std::strerror(error), kExitFailed);
        // A lost log turns success into a failure, but keeps any earlier failure status as it was.
        status = status == kExitOk ? kExitFailed : status;
    }
    return status;
}
