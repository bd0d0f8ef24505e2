// SPDX-License-Identifier: GPL-3.0-or-later
// Wrong invocations are refused before the library is loaded: each with its exit status and a
// message that names what was wrong, and nothing sent (the simulated module never had a session,
// so its state file was not even made).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "RynRun.h"

namespace {

using rynsim::Carrier;
using ryntest::RynBench;

// One row of the refusal table: the arguments given to ryn after the program path, the exit status
// expected, and a piece of text that must appear somewhere in standard error; it is found by
// search, so a short piece such as "--gain" only checks that the offending option is named.
struct Refusal {
    std::vector<std::string> args;
    int status;
    std::string message;
};

TEST(RynRefusals, EveryWrongInvocationSaysWhyAndSendsNothing) {
    // Every row expects status 2. The rows naming regs.txt and bad.log read the files the loop
    // writes; missing.bit and the directory "missing" are never made. The limit rows are one byte
    // over: 4294967295 plus 1 avoided byte is 4294967296, past the 32-bit count; 2147483647 plus 1
    // is 2147483648, past the Ryn455's count; 4294967289 is one above the Ryn427's 4294967288.
    const Refusal refusals[] = {
        {{}, 2, "A subcommand is required"},
        {{"frobnicate"}, 2, "unknown command \"frobnicate\" (one of: boards, configure"},
        {{"Ryn999", "configure"}, 2, "unknown command \"Ryn999\""},
        {{"--log", "x.log", "reg", "poke"}, 2, "unknown reg command \"poke\""},
        {{"Ryn412", "explode"},
         2,
         "unknown Ryn412 command \"explode\" (one of: configure, control, start)"},
        {{"Ryn412", "configure", "--gain", "5000"}, 2, "--gain"},
        {{"Ryn412", "configure", "--adc-divider", "5"}, 2, "--adc-divider"},
        {{"reg", "write", "0x1000=1"},
         2,
         "register address \"0x1000\" is not a number from 0 to 0xFFF"},
        {{"reg", "write", "0x10=0x10000"},
         2,
         "register value \"0x10000\" is not a number from 0 to 0xFFFF"},
        {{"reg", "write", "0x10"}, 2, "\"0x10\" is not ADDRESS=VALUE"},
        // Digits only: no white space (a tab included) and no sign anywhere.
        {{"reg", "write", "0x10=\t5"}, 2, "register value \"\t5\""},
        {{"reg", "write", "0x10=\n5"}, 2, "register value \"\n5\""},
        {{"reg", "write", "0x10=5\t"}, 2, "register value \"5\t\""},
        {{"reg", "write", "\t0x10=5"}, 2, "register address \"\t0x10\""},
        {{"reg", "write", "0x10=0x+5"}, 2, "register value \"0x+5\""},
        {{"reg", "write", "0x10=1", "-5=2"}, 2, "register address \"-5\""},
        {{"reg", "read", "zz"}, 2, "register address \"zz\""},
        {{"reg", "load", "regs.txt"}, 2, "regs.txt:2: register value \"x\""},
        {{"configure", "missing.bit"}, 2, "missing.bit"},
        {{"replay", "bad.log"}, 2, "bad.log:2: not a 32-bit command word"},
        {{"--board", "64", "boards"}, 2, "--board"},
        {{"reg", "write", "0x10=1", "--board", "99"}, 2, "--board"},
        {{"capture", "Ryn999", "--bytes", "16", "-o", "x"}, 2, "Ryn999"},
        {{"capture", "Ryn412", "--bytes", "0", "-o", "x"}, 2, "--bytes"},
        {{"capture", "Ryn412", "--bytes", "abc", "-o", "x"}, 2, "--bytes: abc is not a number"},
        {{"Ryn448", "configure", "--signal-frequency", "nan"},
         2,
         "--signal-frequency: nan is not a positive number"},
        {{"Ryn427", "play", "--sampling-frequency", "inf"},
         2,
         "--sampling-frequency: inf is not a positive number"},
        {{"capture", "Ryn412", "--bytes", "16"}, 2, "--output is required"},
        {{"capture", "Ryn412", "--bytes", "16", "-o", "x", "--format", "xml"}, 2, "xml"},
        {{"capture", "Ryn412", "--bytes", "16", "-o", "x", "--channels", "C"}, 2, "--channels"},
        // One byte above each limit: the library's 32-bit counts, then the models' own.
        {{"capture", "Ryn412", "--bytes", "4294967295", "--avoid", "1", "-o", "x"},
         2,
         "--bytes and --avoid together exceed 4294967295 bytes"},
        {{"capture", "Ryn479", "--bytes", "4294967296", "-o", "x"}, 2, "--bytes"},
        {{"capture", "Ryn479", "--bytes", "1", "--avoid", "4294967296", "-o", "x"}, 2, "--avoid"},
        {{"capture", "Ryn455", "--bytes", "2147483647", "--avoid", "1", "-o", "x"},
         2,
         "a Ryn455 counts at most 2147483647 bytes (--bytes and --avoid together)"},
        {{"capture", "Ryn455", "--bytes", "4294967295", "-o", "x"},
         2,
         "a Ryn455 counts at most 2147483647 bytes"},
        {{"capture", "Ryn427", "--bytes", "4294967289", "-o", "x"},
         2,
         "a Ryn427 plays at most 4294967288 bytes (--bytes and --avoid together)"},
        {{"capture", "Ryn427", "--bytes", "4294967288", "--avoid", "1", "-o", "x"},
         2,
         "a Ryn427 plays at most 4294967288 bytes"},
        {{"Ryn455", "start", "--bytes", "2147483648"}, 2, "--bytes"},
        {{"capture", "Ryn455", "--bytes", "16", "-o", "missing/x.txt"}, 2, "missing (--output)"},
        {{"capture", "Ryn448", "--bytes", "16", "-o", "x"},
         2,
         "unknown capture command \"Ryn448\" (one of: Ryn412, Ryn427, Ryn455, Ryn479)"},
        {{"capture", "Ryn427", "--bytes", "16", "-o", "x", "--link", "qlk"},
         2,
         "a Ryn427 plays over the comport only"},
        {{"capture", "Ryn427", "--bytes", "16", "-o", "x", "--configure-adc"},
         2,
         "a Ryn427 has no converters to configure"},
        {{"capture", "Ryn427", "--bytes", "16", "-o", "x", "--signal", "noise"}, 2, "noise"},
        {{"capture", "Ryn479", "--bytes", "16", "-o", "x", "--drda", "8"}, 2, "--drda"},
        {{"Ryn479", "clock", "--sampling-frequency", "0"}, 2, "--sampling-frequency"},
        {{"Ryn448", "clock", "--sampling-frequency", "1001"}, 2, "--sampling-frequency"},
        {{"Ryn448", "configure", "--signal-frequency", "-5"}, 2, "--signal-frequency"},
        {{"Ryn448", "output", "maybe"}, 2, "maybe"},
        {{"Ryn455", "configure", "--clock-divider", "1"}, 2, "--clock-divider"},
        {{"Ryn455", "start", "--bytes", "0"}, 2, "--bytes"},
        {{"Ryn427", "play", "--bytes", "1073741824"}, 2, "--bytes"},
    };
    // Each row gets a RynBench of its own, whose constructor resets the simulated world, so a
    // state file found below can only come from that row's run.
    for (const Refusal& refusal : refusals) {
        RynBench bench;
        bench.WriteFile("regs.txt", "0x10 1\n0x11 x\n");
        bench.WriteFile("bad.log", "# ryn command log\n2026-01-01T00:00:00.000Z word 0xZZ\n");
        // The arguments joined with spaces, used only to name the failing row in the expectation
        // messages.
        std::string line;
        for (const std::string& a : refusal.args) {
            line += a + " ";
        }
        // Run forks ryn in the scratch directory, waits for it, and returns its status with
        // standard output and error read back from files.
        const auto run = bench.Run(refusal.args);
        EXPECT_EQ(run.status, refusal.status) << line << "\n" << run.err;
        EXPECT_NE(run.err.find(refusal.message), std::string::npos) << line << "\n" << run.err;
        EXPECT_EQ(run.out, "") << line;
        // Prepare points RYNSIM_STATE at sim.state in the scratch directory, so its absence means
        // no run of the simulated library saved anything.
        EXPECT_FALSE(bench.Exists("sim.state")) << line;
    }
}

// At each model's limit the capture is taken: it is armed and its read asks for every byte. The
// read fails at once (an injected comport error), so nothing of the gigabytes is delivered, and
// the failure says how many bytes of how many had been read.
TEST(RynRefusals, EachModelTakesCountsUpToItsLimit) {
    // Rows are a model, then --bytes and its count, then optionally --avoid and its count; the
    // sums sit exactly at each limit, e.g. 2147483648 + 2147483647 = 4294967295 for the Ryn412 and
    // 2147483646 + 1 = 2147483647 for the Ryn455.
    const std::vector<std::string> limits[] = {
        {"Ryn412", "--bytes", "4294967295"},
        {"Ryn412", "--bytes", "2147483648", "--avoid", "2147483647"},
        {"Ryn479", "--bytes", "4294967295"},
        {"Ryn455", "--bytes", "2147483647"},
        {"Ryn455", "--bytes", "2147483646", "--avoid", "1"},
        {"Ryn427", "--bytes", "4294967288", "--source", "mxb"},
    };
    for (const auto& limit : limits) {
        RynBench bench;
        // Board PCI 0 is configured, so the capture gets past its checks and arms; the error entry
        // makes the comport read fail with that code and text.
        bench.WriteConfig(
            "[pci 0]\nconfigured = yes\nerror = comport_read 0x000B0008 text=Cable pulled\n");
        // Builds "capture MODEL --bytes N [--avoid M] --format raw -o d.raw".
        std::vector<std::string> args{"capture"};
        args.insert(args.end(), limit.begin(), limit.end());
        args.insert(args.end(), {"--format", "raw", "-o", "d.raw"});
        // The failure message counts bytes and avoided bytes together, so total adds the --avoid
        // count when the row has one; limit[2] is always the --bytes count because every row puts
        // --bytes right after the model. uint64_t keeps the sum from wrapping: 2147483648 +
        // 2147483647 fits either way, but the type leaves room.
        uint64_t total = std::stoull(limit[2]);
        if (limit.size() > 4 && limit[3] == "--avoid") {
            total += std::stoull(limit[4]);
        }
        const auto run = bench.Run(args);
        // Status 1 marks a run that failed while working, unlike the refusals' 2.
        EXPECT_EQ(run.status, 1) << limit[0] << " " << limit[2] << "\n" << run.err;
        EXPECT_NE(run.err.find("0 of " + std::to_string(total) + " bytes were read"),
                  std::string::npos)
            << limit[0] << " " << limit[2] << "\n"
            << run.err;
        // A read that delivered nothing leaves no output file behind.
        EXPECT_FALSE(bench.Exists("d.raw"));
    }
}

// A replayed log takes only the form ryn writes; every other line is refused with its number, and
// nothing of the log is sent.
TEST(RynRefusals, AReplayTakesOnlyTheFormTheLogIsWrittenIn) {
    // The time stamp every valid log line starts with; cases change only the text around or after
    // it.
    const std::string stamp = "2026-01-01T00:00:00.000Z";
    // Each case is one log line and the reason its error must give.
    const struct {
        std::string line;
        std::string reason;
    } cases[] = {
        {stamp + " word -ffffffffefeffffb", "not a 32-bit command word"},
        {stamp + " word 0x10100005 0x10100006", "not a 32-bit command word"},
        {stamp + " word 0x10100005 # note", "not a 32-bit command word"},
        {stamp + " word 0x10100005\r", "not a 32-bit command word"},
        {stamp + " word 10100005", "not a 32-bit command word"},
        {stamp + " word 0x", "not a 32-bit command word"},
        {stamp + " word 0x101000050", "not a 32-bit command word"},
        {stamp + " word +0x10100005", "not a 32-bit command word"},
        {stamp + " word  0x10100005", "not a 32-bit command word"},
        {stamp + "\tword 0x10100005", "expected a UTC time stamp"},
        {" " + stamp + " word 0x10100005", "expected a UTC time stamp"},
        {"yesterday word 0x10100005", "expected a UTC time stamp"},
        {"2026-01-01 word 0x10100005", "expected a UTC time stamp"},
        {stamp + " configure ", "configure without a file"},
        {stamp + " configure  quick", "configure without a file"},
        {stamp + " Word 0x10100005", "expected \"<time> word 0x...\""},
        {stamp + " word", "expected \"<time> word 0x...\""},
    };
    for (const auto& c : cases) {
        RynBench bench;
        bench.WriteFile("bad.log",
                        "# ryn command log\n" + stamp + " word 0x10100001\n" + c.line + "\n");
        const auto run = bench.Run({"replay", "bad.log"});
        EXPECT_EQ(run.status, 2) << c.line << "\n" << run.err;
        EXPECT_NE(run.err.find("bad.log:3: " + c.reason), std::string::npos) << c.line << "\n"
                                                                             << run.err;
        EXPECT_FALSE(bench.Exists("sim.state")) << c.line << ": nothing is sent";
    }
}

// Each row's arguments end in --help; the listed pieces must appear on standard output, the run
// must succeed, and no state file may be made.
TEST(RynRefusals, HelpListsTheModelOperationsAndTheirDefaults) {
    // The defaults are the pages' "Default Values".
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> shown;
    } helps[] = {
        {{"Ryn412", "configure", "--help"},
         {"--gain", "=4095", "=cdcm7005", "--adc-divider", "=3"}},
        {{"Ryn455", "--help"}, {"configure", "control", "start"}},
        {{"Ryn455", "configure", "--help"}, {"--clock-divider", "=2", "--vcxo", "=100", "=AB"}},
        {{"Ryn479", "--help"}, {"clock", "configure", "start", "stop"}},
        {{"capture", "Ryn479", "--help"}, {"=648", "=128", "--drda", "=5", "--channel-i-only"}},
        {{"Ryn448", "configure", "--help"}, {"=memory", "=500", "=25", "=sine"}},
        {{"capture", "Ryn427", "--help"}, {"--source", "=host", "=500", "=25", "--address"}},
        {{"capture", "--help"}, {"--bytes", "--avoid", "--format", "Ryn412", "Ryn479"}},
    };
    for (const auto& help : helps) {
        RynBench bench;
        const auto run = bench.Run(help.args);
        // Only the first argument names the row in a failure, so rows sharing it, such as the two
        // Ryn455 ones, are told apart by the text shown.
        EXPECT_EQ(run.status, 0) << help.args[0];
        for (const std::string& text : help.shown) {
            EXPECT_NE(run.out.find(text), std::string::npos) << help.args[0] << " " << text;
        }
        EXPECT_FALSE(bench.Exists("sim.state"));
    }
}

// The same capture runs twice, once with a terminal and once with files, and only the terminal run
// may show a progress bar.
TEST(RynProgress, ABarOnATerminalAndNoneInAFile) {
    RynBench bench;
    // 1 microsecond a byte: the 2 MiB read takes about two seconds, read in 1 MiB blocks.
    bench.WriteConfig("[pci 0]\nmodel = Ryn412\nconfigured = yes\nlatency = comport 1\n");
    // 2097152 bytes is 2 MiB, two of the 1 MiB blocks.
    const std::vector<std::string> args{"capture",  "Ryn412", "--bytes", "2097152",
                                        "--format", "raw",    "-o",      "d.raw"};
    // Standard output and error both go to the terminal, so everything the run wrote is in err.
    const auto terminal = bench.RunOnTerminal(args);
    EXPECT_EQ(terminal.status, 0) << terminal.err;
    // After the first 1 MiB block the bar is half full: 12 of its 24 cells are '#'.
    EXPECT_NE(terminal.err.find("capture: [############............] 1.0 MiB of 2.0 MiB"),
              std::string::npos)
        << terminal.err;
    // A time estimate follows the bar, and the run ends with a summary of the bytes and time.
    EXPECT_NE(terminal.err.find("s left"), std::string::npos) << terminal.err;
    EXPECT_NE(terminal.err.find("capture: 2.0 MiB in "), std::string::npos) << terminal.err;

    const auto file = bench.Run(args);
    EXPECT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(file.err.find("capture:"), std::string::npos) << file.err;
    // No escape character either, so no terminal control sequence reaches a file.
    EXPECT_EQ(file.err.find('\033'), std::string::npos);
    // Read block by block, the bytes are those of one read.
    const std::vector<uint8_t> stream =
        rynsim::CaptureBytes(rynsim::CaptureLayout::kWordsAB, rynsim::Signal{}, 0, 2097152);
    // EXPECT_TRUE over == reports a mismatch without printing the two 2 MiB strings, as EXPECT_EQ
    // would.
    EXPECT_TRUE(bench.ReadFile("d.raw") == std::string(stream.begin(), stream.end()));
}

TEST(RynInterrupt, CtrlCCancelsAConfigurationCleanly) {
    RynBench bench;
    // Every byte on the comport takes 20 ms: the configuration would take minutes.
    bench.WriteConfig("[pci 0]\nlatency = comport 20000\n");
    // One 0xFF byte and 4000 bytes of 0x5A: 4001 bytes at 20 ms each is about 80 seconds of
    // transfer.
    bench.WriteFile("design.bit", std::string("\xFF") + std::string(4000, '\x5A'));
    // Start returns at once with the child's process id, so the test can signal it while it runs.
    const int pid = bench.Start({"configure", "design.bit"});
    // Let it reach its transfer (the module is reset first, which records the session).
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // SIGINT is the signal Ctrl-C sends.
    ASSERT_EQ(kill(pid, SIGINT), 0);
    const auto start = std::chrono::steady_clock::now();
    const auto run = bench.Finish(pid);
    // Ten seconds is far below the 80 the transfer would take, so the run must stop soon after the
    // signal.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Finish also gives 128 + 2 = 130 when the process is killed by SIGINT, so the "ryn:
    // cancelled" message is what shows ryn handled the signal and exited itself.
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_NE(run.err.find("ryn: cancelled"), std::string::npos) << run.err;
    // The drivers were closed as usual: the state was saved, without a configuration.
    ASSERT_TRUE(bench.LoadState());
    EXPECT_FALSE(rynsim::LastConfiguration(Carrier::kPci, 0).configured);
}

}  // namespace
