// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated module's state between ryn runs, as a script meets it: a state file cut short is
// refused like a damaged one and left as it is; files are replaced only when something changed;
// the Ryn427 memory is read only by the runs that need it; a state that cannot be kept fails the
// run with a message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "RynRun.h"

namespace {

using rynsim::Carrier;
using ryntest::RynBench;

constexpr const char* kConfiguredRyn412 = "[pci 0]\nmodel = Ryn412\nconfigured = yes\n";
constexpr const char* kConfiguredRyn427 = "[pci 0]\nmodel = Ryn427\nconfigured = yes\n";

ino_t Inode(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(RynState, AStateFileCutShortIsRefusedAndKept) {
    RynBench bench;
    bench.WriteConfig(kConfiguredRyn412);
    ASSERT_EQ(bench.Run({"reg", "write", "0x20=0x55"}).status, 0);
    const std::string whole = bench.ReadFile("sim.state");
    const size_t line = whole.find("register 0x20 0x55\n");
    ASSERT_NE(line, std::string::npos) << whole;
    // "register 0x20 0x55" cut to "register 0x20 0", then cut at the end of that line and before
    // the last line.
    for (const size_t cut : {line + 15, line + 19, whole.size() - 4}) {
        const std::string shortened = whole.substr(0, cut);
        bench.WriteFile("sim.state", shortened);
        const auto run = bench.Run({"reg", "read", "0x20"});
        EXPECT_EQ(run.status, 4) << cut;
        EXPECT_EQ(run.out, "") << cut;
        EXPECT_NE(run.err.find("RynDrv: state file " + bench.StatePath() + ":"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("no \"end\" line: the file is cut short"), std::string::npos)
            << run.err;
        EXPECT_EQ(bench.ReadFile("sim.state"), shortened) << "left as it was";
    }
    bench.WriteFile("sim.state", whole);
    const auto read = bench.Run({"reg", "read", "0x20"});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, "0x020=0x0055\n");
}

// A run that changes nothing leaves every file as it was; a run that sends words replaces the
// state file and writes its words, and leaves the memory file of a memory it did not touch.
TEST(RynState, FilesAreWrittenOnlyWhenTheirContentChanged) {
    RynBench bench;
    bench.WriteConfig(kConfiguredRyn427);
    ASSERT_EQ(bench.Run({"Ryn427", "play", "--bytes", "64"}).status, 0);
    const std::string state = bench.StatePath();
    const std::string memory = state + ".pci0.memory";
    const std::string words = state + ".pci0.words";
    ASSERT_NE(Inode(memory), 0u);
    ASSERT_NE(Inode(words), 0u);

    ASSERT_EQ(bench.Run({"boards"}).status, 0);
    EXPECT_EQ(Inode(words), 0u) << "the last run sent no words";
    const ino_t stateFile = Inode(state);
    const ino_t memoryFile = Inode(memory);
    ASSERT_EQ(bench.Run({"boards"}).status, 0);
    EXPECT_EQ(Inode(state), stateFile) << "nothing changed: not written";

    ASSERT_EQ(bench.Run({"reg", "write", "0x21=3"}).status, 0);
    EXPECT_NE(Inode(state), stateFile);
    EXPECT_NE(Inode(words), 0u);
    EXPECT_EQ(Inode(memory), memoryFile) << "the memory did not change";
    ASSERT_TRUE(bench.LoadState());
    EXPECT_EQ(rynsim::ReceivedCommandWords(Carrier::kPci, 0), std::vector<uint32_t>{0x10210003});
    EXPECT_EQ(rynsim::MemoryWords(Carrier::kPci, 0, 0, 16).size(), 16u);
}

// Runs that do not touch the memory never read its file: a damaged one fails only the playback.
TEST(RynState, OnlyARunThatNeedsTheMemoryReadsItsFile) {
    RynBench bench;
    bench.WriteConfig(kConfiguredRyn427);
    ASSERT_EQ(bench.Run({"Ryn427", "play", "--bytes", "64"}).status, 0);
    std::string memory = bench.ReadFile(bench.StatePath() + ".pci0.memory");
    memory[100] ^= 0x40;  // inside the pages: only a full read finds it
    bench.WriteFile("sim.state.pci0.memory", memory);

    EXPECT_EQ(bench.Run({"boards"}).status, 0);
    const auto write = bench.Run({"reg", "write", "0x20=1"});
    EXPECT_EQ(write.status, 0) << write.err;
    const auto playback =
        bench.Run({"capture", "Ryn427", "--bytes", "64", "--source", "mxb", "-o", "played.txt"});
    EXPECT_EQ(playback.status, 1);
    EXPECT_NE(
        playback.err.find("RynSim: state file " + bench.StatePath() + ".pci0.memory: is damaged"),
        std::string::npos)
        << playback.err;
    EXPECT_NE(playback.err.find("ryn: error 0x000B0008"), std::string::npos) << playback.err;

    // Cut short, it is refused when the run starts, as a cut state file is.
    bench.WriteFile("sim.state.pci0.memory", memory.substr(0, 1000));
    const auto boards = bench.Run({"boards"});
    EXPECT_EQ(boards.status, 4);
    EXPECT_NE(boards.err.find("the file is cut short"), std::string::npos) << boards.err;
}

TEST(RynState, AStateThatCannotBeKeptFailsTheRun) {
    RynBench bench;
    bench.WriteConfig(kConfiguredRyn412);
    ASSERT_EQ(bench.Run({"reg", "write", "0x20=5"}).status, 0);

    // The new state file cannot be written beside the old one.
    std::filesystem::create_directory(bench.PathOf("sim.state.new"));
    const auto unsaved = bench.Run({"reg", "write", "0x20=7"});
    EXPECT_EQ(unsaved.status, 1);
    EXPECT_NE(unsaved.err.find(": state file not saved: " + bench.StatePath() +
                               ".new: cannot be written"),
              std::string::npos)
        << unsaved.err;
    std::filesystem::remove(bench.PathOf("sim.state.new"));
    const auto read = bench.Run({"reg", "read", "0x20"});
    EXPECT_EQ(read.out, "0x020=0x0005\n") << "the next run finds the state before the failure";

    // Without its lock the state cannot be kept at all: the run stops before anything is sent.
    std::filesystem::create_directory(bench.PathOf("sim.state.lock.d"));
    std::filesystem::remove(bench.PathOf("sim.state.lock"));
    std::filesystem::rename(bench.PathOf("sim.state.lock.d"), bench.PathOf("sim.state.lock"));
    const auto unlocked = bench.Run({"reg", "write", "0x20=9"});
    EXPECT_EQ(unlocked.status, 4);
    EXPECT_NE(unlocked.err.find("RynDrv: state file " + bench.StatePath() + ": cannot be kept: "),
              std::string::npos)
        << unlocked.err;
    std::filesystem::remove(bench.PathOf("sim.state.lock"));
    EXPECT_EQ(bench.Run({"reg", "read", "0x20"}).out, "0x020=0x0005\n");
}

}  // namespace
