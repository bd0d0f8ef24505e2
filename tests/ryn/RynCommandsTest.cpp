// SPDX-License-Identifier: GPL-3.0-or-later
// ryn's register, configuration, board, log and replay commands, run as separate programs; what
// the simulated module received and kept is read back from the state file they share.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <nlohmann/json.hpp>

#include "RynRun.h"

namespace {

using rynsim::Carrier;
using ryntest::RynBench;

constexpr const char* kConfiguredRyn412 = "[pci 0]\nmodel = Ryn412\nconfigured = yes\n";

std::vector<uint32_t> Words() {
    return rynsim::ReceivedCommandWords(Carrier::kPci, 0);
}

// A bitstream: a header without 0xFF, then configuration bytes from the first 0xFF on.
std::string Bitstream() {
    std::string bytes = "header of the design";
    for (int i = 0; i < 300; ++i) {
        bytes.push_back(static_cast<char>(i == 0 ? 0xFF : i * 7));
    }
    return bytes;
}

uint8_t Reversed(uint8_t b) {
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i) {
        r = static_cast<uint8_t>(r | ((b >> i) & 1) << (7 - i));
    }
    return r;
}

TEST(RynConfigure, SendsTheRawStreamAndTheModuleKeepsItForTheNextRun) {
    RynBench bench;
    const std::string bitstream = Bitstream();
    bench.WriteFile("design.bit", bitstream);

    const auto configured = bench.Run({"configure", "design.bit"});
    ASSERT_EQ(configured.status, 0) << configured.err;
    ASSERT_TRUE(bench.LoadState());
    const rynsim::Configuration config = rynsim::LastConfiguration(Carrier::kPci, 0);
    EXPECT_TRUE(config.configured);
    EXPECT_TRUE(config.startWord);
    std::vector<uint8_t> expected{0xBC, 0xBC, 0xBC, 0xBC};
    for (size_t i = bitstream.find('\xFF'); i < bitstream.size(); ++i) {
        expected.push_back(Reversed(static_cast<uint8_t>(bitstream[i])));
    }
    EXPECT_EQ(config.byteCount, expected.size());
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : expected) {
        crc ^= b;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    EXPECT_EQ(config.checksum, ~crc);

    // The next program finds the module configured: its register write is decoded and kept.
    ASSERT_EQ(bench.Run({"reg", "write", "0x20=0x1234"}).status, 0);
    const auto read = bench.Run({"reg", "read", "0x20"});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, "0x020=0x1234\n");
    ASSERT_TRUE(bench.LoadState());
    EXPECT_EQ(Words(), (std::vector<uint32_t>{0x20200000}));  // only this run's words
    EXPECT_EQ(rynsim::Register(Carrier::kPci, 0, 0x20), 0x1234);
}

TEST(RynConfigure, QuickBringsBackWhatTheModuleHolds) {
    RynBench bench;
    bench.WriteFile("design.bit", Bitstream());
    ASSERT_EQ(bench.Run({"configure", "design.bit"}).status, 0);
    const auto quick = bench.Run({"configure", "--quick", "design.bit"});
    ASSERT_EQ(quick.status, 0) << quick.err;
    ASSERT_TRUE(bench.LoadState());
    const rynsim::Configuration config = rynsim::LastConfiguration(Carrier::kPci, 0);
    EXPECT_TRUE(config.quick);
    EXPECT_TRUE(config.configured);
    EXPECT_EQ(config.loads, 2u);
}

// A raw file of the user's that bears the name the library's temporary file once had is sent as
// it is and kept.
TEST(RynConfigure, AUsersRawDataTmpIsSentAndKept) {
    RynBench bench;
    const std::string raw = std::string("\xBC\xBC\xBC\xBC\x12\x34\x00\xBC\xBC\xBC", 10);
    bench.WriteFile("RawData.tmp", raw);
    const auto run = bench.Run({"configure", "RawData.tmp"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(bench.ReadFile("RawData.tmp"), raw);
    ASSERT_TRUE(bench.LoadState());
    const rynsim::Configuration config = rynsim::LastConfiguration(Carrier::kPci, 0);
    EXPECT_TRUE(config.configured);
    EXPECT_EQ(config.byteCount, 6u);
}

TEST(RynRegisters, WriteLoadAndReadSendTheirWordsInOrder) {
    RynBench bench;
    bench.WriteConfig(kConfiguredRyn412);
    ASSERT_EQ(bench.Run({"reg", "write", "0x1C=0x0004", "32=5"}).status, 0);
    ASSERT_TRUE(bench.LoadState());
    EXPECT_EQ(Words(), (std::vector<uint32_t>{0x101C0004, 0x10200005}));

    bench.WriteFile("regs.txt", "# clock words\n0x10 0x00AB\n0x11=0x0001   # second\n\n");
    ASSERT_EQ(bench.Run({"reg", "load", "regs.txt", "--verify"}).status, 0);
    ASSERT_TRUE(bench.LoadState());
    EXPECT_EQ(Words(), (std::vector<uint32_t>{0x101000AB, 0x10110001, 0x20100000, 0x20110000}));
    EXPECT_EQ(rynsim::Register(Carrier::kPci, 0, 0x1C), 0x0004);  // kept from the first run

    const auto read = bench.Run({"reg", "read", "0x10", "0x1C"});
    ASSERT_EQ(read.status, 0);
    EXPECT_EQ(read.out, "0x010=0x00AB\n0x01C=0x0004\n");
}

TEST(RynRegisters, VerifyReportsEveryRegisterTheModuleCorrupted) {
    RynBench bench;
    bench.WriteConfig(std::string(kConfiguredRyn412) + "corrupt_register = 0x21 0x0100\n");
    const auto run = bench.Run({"reg", "write", "--verify", "0x20=0x10", "0x21=0x3", "0x21=0x4"});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("register 0x021: wrote 0x0004, read back 0x0104"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("register 0x020"), std::string::npos);
    EXPECT_NE(run.err.find("1 of 2 registers did not read back as written"), std::string::npos);

    // Without --verify the same writes pass unnoticed.
    EXPECT_EQ(bench.Run({"reg", "write", "0x21=0x3"}).status, 0);
}

TEST(RynRegisters, AnUnansweredReadEndsWithTheRecordAndStatus1) {
    RynBench bench;  // a fresh module: no configuration, so no register answers
    const auto run = bench.Run({"reg", "read", "0x1C"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("ryn: error 0x000C000A (RynFPGA1"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

TEST(RynLog, ARecordedRunReplaysToTheSameWords) {
    RynBench bench;
    bench.WriteConfig("[pci 0]\nmodel = Ryn412\n");
    bench.WriteFile("design.bit", Bitstream());
    ASSERT_EQ(bench.Run({"--log", "setup.log", "configure", "design.bit"}).status, 0);
    ASSERT_EQ(
        bench.Run({"--log", "regs.log", "reg", "write", "--verify", "0x1C=0x8", "0x21=7"}).status,
        0);
    ASSERT_EQ(
        bench.Run({"--log", "adc.log", "Ryn412", "configure", "--clock-chip", "ad9510"}).status, 0);
    ASSERT_TRUE(bench.LoadState());
    const std::vector<uint32_t> recorded = Words();
    ASSERT_GT(recorded.size(), 20u);

    // One log of the whole setup, replayed on a fresh module.
    const std::string setup =
        bench.ReadFile("setup.log") + bench.ReadFile("regs.log") + bench.ReadFile("adc.log");
    EXPECT_NE(setup.find(" configure design.bit\n"), std::string::npos);
    EXPECT_NE(setup.find(" word 0x101c0008\n"), std::string::npos);
    bench.WriteFile("bench.log", setup);
    std::remove(bench.StatePath().c_str());
    const auto replay = bench.Run({"replay", "bench.log"});
    ASSERT_EQ(replay.status, 0) << replay.err;
    ASSERT_TRUE(bench.LoadState());
    std::vector<uint32_t> expected = {0x101C0008, 0x10210007, 0x201C0000, 0x20210000};
    expected.insert(expected.end(), recorded.begin(), recorded.end());
    EXPECT_EQ(Words(), expected);
    EXPECT_TRUE(rynsim::LastConfiguration(Carrier::kPci, 0).configured);
}

// Runs ryn with files limited to `bytes`, as on a disk that fills up: writes beyond fail.
ryntest::RynResult RunWithFileSizeLimit(const RynBench& bench, const std::vector<std::string>& args,
                                        rlim_t bytes) {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    limited.rlim_cur = bytes;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // the child inherits it
    setrlimit(RLIMIT_FSIZE, &limited);
    const int pid = bench.Start(args);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    return bench.Finish(pid);
}

// A log that cannot be written is never lost in silence: one that cannot take its first line is
// refused before anything is sent, one that fills up during the run fails the run.
TEST(RynLog, ALogThatCannotBeWrittenFailsTheRun) {
    RynBench bench;
    bench.WriteConfig(kConfiguredRyn412);
    const auto full = bench.Run({"--log", "/dev/full", "reg", "write", "0x10=5"});
    EXPECT_EQ(full.status, 2);
    EXPECT_NE(full.err.find(std::string("ryn: cannot create the log /dev/full: ") +
                            std::strerror(ENOSPC)),
              std::string::npos)
        << full.err;
    EXPECT_FALSE(bench.LoadState()) << "the module was not even opened";

    // A hundred words make a log of about 4 KiB; the module's state file takes less than 2 KiB.
    std::vector<std::string> args = {"--log", "words.log", "reg", "write"};
    for (int value = 1; value <= 100; ++value) {
        args.push_back("0x10=" + std::to_string(value));
    }
    const auto cut = RunWithFileSizeLimit(bench, args, 3000);
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(
        cut.err.find(std::string("ryn: cannot write the log words.log: ") + std::strerror(EFBIG)),
        std::string::npos)
        << cut.err;
    EXPECT_EQ(bench.ReadFile("words.log").size(), 3000u);
}

TEST(RynBoards, ListsTheBoardsOfBothCarriers) {
    RynBench bench;
    bench.WriteConfig("[pci]\nboards = 2\n[usb]\nboards = 1\n[usb 0]\ninfo_type = 9\n");
    const auto json = bench.Run({"boards", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto list = nlohmann::json::parse(json.out);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["carrier"], "PCI");
    EXPECT_EQ(list[1]["carrier"], "PCI");
    EXPECT_EQ(list[1]["index"], 1);
    EXPECT_EQ(list[2]["carrier"], "USB");
    EXPECT_EQ(list[2]["type"], 9);

    const auto table = bench.Run({"boards"});
    ASSERT_EQ(table.status, 0);
    EXPECT_EQ(std::count(table.out.begin(), table.out.end(), '\n'), 4);
    EXPECT_NE(table.out.find("USB"), std::string::npos);
    ASSERT_TRUE(bench.LoadState());
    EXPECT_TRUE(Words().empty());
}

// A board that has gone is listed as gone, not as present, and the command fails with the
// driver's record; the boards around it are listed as they are.
TEST(RynBoards, ABoardThatHasGoneIsReportedAsGone) {
    RynBench bench;
    bench.WriteConfig("[pci]\nboards = 3\n[pci 1]\ngone = yes\n");
    const auto json = bench.Run({"boards", "--json"});
    EXPECT_EQ(json.status, 1);
    const auto list = nlohmann::json::parse(json.out);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["gone"], false);
    EXPECT_EQ(list[1]["index"], 1);
    EXPECT_EQ(list[1]["gone"], true);
    EXPECT_FALSE(list[1].contains("serial"));
    EXPECT_EQ(list[2]["index"], 2);
    EXPECT_EQ(list[2]["gone"], false);

    const auto table = bench.Run({"boards"});
    EXPECT_EQ(table.status, 1);
    EXPECT_NE(table.out.find("PCI          1  gone\n"), std::string::npos) << table.out;
    EXPECT_EQ(std::count(table.out.begin(), table.out.end(), '\n'), 4);
    EXPECT_NE(table.err.find("ryn: PCI board 1 has gone\nryn: error 0x000B0003"), std::string::npos)
        << table.err;
}

}  // namespace

namespace {

TEST(RynState, AStateFileThatCannotBeReadFailsTheOpenAndIsKept) {
    ryntest::RynBench bench;
    const std::string broken = "rynsim state 2\nboard pci 0\nregister 0x1000 0x1\nend\n";
    bench.WriteFile("sim.state", broken);
    const auto run = bench.Run({"reg", "read", "0x1"});
    EXPECT_EQ(run.status, 4);
    EXPECT_NE(
        run.err.find("state file " + bench.StatePath() + ":3: register address out of range: 4096"),
        std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("ryn: error 0x000C0007"), std::string::npos) << run.err;
    EXPECT_EQ(bench.ReadFile("sim.state"), broken);
}

}  // namespace
