// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration file: what it sets, and how a file that cannot be read or parsed is reported
// (path, line, reason) and fails the driver's open instead of falling back to defaults.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "DriverFixture.h"
#include "ScenarioDir.h"
#include "StderrCapture.h"

namespace ryntest {
namespace {

using rynsim::Carrier;
using rynsim::Model;

// Path of the example configuration file under the source tree; RYN_SOURCE_DIR is joined to it as
// adjacent string literals, and the first test checks every value the file sets.
const std::string kExample = RYN_SOURCE_DIR "/drivers/sim/example.conf";

// Sets RYNSIM_CONFIG for one test and removes it again.
class ConfigVariable {
public:
    // The overwrite flag of 1 replaces any value already in the environment, so the drivers' open
    // reads this test's file.
    explicit ConfigVariable(const std::string& path) {
        ::setenv(rynsim::kConfigVariable, path.c_str(), 1);
    }
    // Unsets the variable rather than restoring an earlier value, so a value present before the
    // test is gone after it.
    ~ConfigVariable() { ::unsetenv(rynsim::kConfigVariable); }
    // Copying is deleted so that only one object unsets the variable.
    ConfigVariable(const ConfigVariable&) = delete;
    ConfigVariable& operator=(const ConfigVariable&) = delete;
};

class ConfigFileTest : public DriverTest {
protected:
    // Writes the content to a new file for each call, named sim1.conf, sim2.conf and so on because
    // the counter is pre-incremented. The temporary ofstream is flushed and closed at the end of
    // the statement, so the file is complete before LoadConfigFile reads it.
    std::string File(const std::string& content) {
        const std::string path = m_dir.Path() + "sim" + std::to_string(++m_files) + ".conf";
        std::ofstream(path) << content;
        return path;
    }
    // Directory that holds the files written by File and the path used for the missing-file case.
    ScenarioDir m_dir;
    // Count of files written so far; it keeps every file name in one test distinct.
    int m_files = 0;
};

TEST_F(ConfigFileTest, TheExampleFileSetsCarriersBoardsSignalAndFaults) {
    const rynsim::ConfigResult result = rynsim::LoadConfigFile(kExample);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(rynsim::BoardCount(Carrier::kPci), 2u);
    EXPECT_EQ(rynsim::BoardCount(Carrier::kUsb), 1u);
    EXPECT_EQ(rynsim::FittedModel(Carrier::kPci, 0), Model::kRyn412);
    EXPECT_EQ(rynsim::FittedModel(Carrier::kPci, 1), Model::kRyn586);
    EXPECT_EQ(rynsim::FittedModel(Carrier::kUsb, 0), Model::kRyn479);
    const rynsim::Signal signal = rynsim::GetSignal(Carrier::kPci, 0);
    EXPECT_EQ(signal.waveform, rynsim::Waveform::kSine);
    EXPECT_DOUBLE_EQ(signal.frequency, 0.0125);
    EXPECT_DOUBLE_EQ(signal.amplitude, 0.8);
    EXPECT_EQ(signal.seed, 7u);

    // The first PCI board allocates a buffer only because the example file sets driver_buffers =
    // yes.
    IRynBoard* first = OpenPci(0);
    EXPECT_NE(first->AllocateBuffer(8, 0, 0, nullptr), nullptr) << "driver_buffers = yes";
    IRynBoard* second = m_drivers.rynOpenBoard(1);
    ASSERT_NE(second, nullptr);
    uint32_t word = 0;
    // Two transfers are opened and closed on the second board, and the third open is expected to
    // throw with code 0x00050001.
    for (int i = 0; i < 2; ++i) {
        second->CloseTransfer(second->OpenTransfer(kRynTransferQlk, 0, &word, 4));
    }
    EXPECT_EQ(ThrownBy([&] { second->OpenTransfer(kRynTransferQlk, 0, &word, 4); }).code,
              0x00050001u);
}

// One broken file: its content, the line the error must name, and a piece of text the error must
// contain.
struct BadFile {
    const char* content;
    uint32_t line;
    const char* reason;
};

const BadFile kBadFiles[] = {
    {"[pci]\nboards = three\n", 2, "boards must be an unsigned number"},
    {"boards = 2\n", 1, "outside a section"},
    {"[pcie]\n", 1, "unknown section"},
    {"[pci]\nboards = 3\n[pci 0]\nmodel = Ryn999\n", 4, "unknown model \"Ryn999\""},
    {"[pci 0]\nfrequency = 0.7\n", 2, "frequency must be a number from 0 to 0.5"},
    {"[usb 1]\nlatency = comport\n", 2, "latency takes a link and microseconds per byte"},
    {"[pci 0]\nnever_answers = channel 16\n", 2, "channel number must be below 16"},
    {"[pci 0]\nerror = comport_read\n", 2, "error takes an operation and a code"},
    {"[pci 0]\nerror = comport_jump 5\n", 2, "unknown operation"},
    {"[pci 0]\nlock_faults = dcm_xy\n", 2, "unknown lock fault"},
    {"[pci]\n\n# a comment\nwhatever\n", 4, "expected \"key = value\""},
    {"[usb]\nopen = maybe\n", 2, "open must be ok, fail or a number"},
    // Numbers outside their range are refused before anything is built for them.
    {"[pci]\nboards = 4000000000\n", 2, "boards must be at most 64"},
    {"[usb]\nboards = 65\n", 2, "boards must be at most 64"},
    {"[pci 64]\n", 1, "board index must be at most 63"},
    {"[pci 0]\nleftover_words = 5000\n", 2, "leftover_words must be at most 4096"},
    {"[pci 0]\nlatency = qlk 2000000\n", 2, "latency must be at most 1000000"},
    {"[pci 0]\ntrace = 0\n", 2, "trace must be on, off or a number of entries above 0"},
    {"[pci 0]\ncommand_words = 99999999\n", 2, "command_words must be at most 10000000"},
    {"[pci 0]\ndcm_ab_polls = 1001\n", 2, "dcm_ab_polls must be at most 1000"},
    {"[pci 0]\nexternal_clock = 20000\n", 2, "external_clock must be a number from 0 to 10000"},
    {"[pci 0]\nconfigured = maybe\n", 2, "configured must be yes or no"},
};

// Each bad file must fail with an error that starts with "path:line: ", which rfind(prefix, 0) ==
// 0 checks, and that contains the reason anywhere in it.
TEST_F(ConfigFileTest, ABadFileNamesItsPathLineAndReasonAndChangesNothing) {
    for (const BadFile& bad : kBadFiles) {
        const std::string path = File(bad.content);
        const rynsim::ConfigResult result = rynsim::LoadConfigFile(path);
        EXPECT_FALSE(result.ok) << bad.content;
        const std::string prefix = path + ":" + std::to_string(bad.line) + ": ";
        EXPECT_EQ(result.error.rfind(prefix, 0), 0u) << result.error;
        EXPECT_NE(result.error.find(bad.reason), std::string::npos) << result.error;
    }
    EXPECT_EQ(rynsim::BoardCount(Carrier::kPci), 1u) << "a line before the bad one was applied";
}

TEST_F(ConfigFileTest, ModuleSettingsOfTheFileTakeEffect) {
    // Fresh modules start unconfigured, so an answer from register 7 can only come from configured
    // = yes.
    rynsim::SetFreshModulesConfigured(false);
    const rynsim::ConfigResult result = rynsim::LoadConfigFile(
        File("[pci 0]\nconfigured = yes\ntrace = 2\ncommand_words = off\n"
             "external_clock = 125.5\nclock_chip_polls = never\nstep_polls = 2\n"));
    ASSERT_TRUE(result.ok) << result.error;
    IRynBoard* board = OpenPci();
    EXPECT_EQ(ReadRegister(board, 7), 0x00070000u) << "configured = yes: the module answers";
    // Writing 6 to 0x801 switches the source to the external clock, so the decoded sampling clock
    // must equal the file's external_clock of 125.5 MHz. After three writes, trace = 2 keeps only
    // the last two entries, and command_words = off records none.
    WriteRegisters(board, {{0x801, 6}, {1, 0x0008}, {1, 0}});
    EXPECT_EQ(rynsim::Trace(Carrier::kPci, 0).size(), 2u) << "trace = 2 keeps the last two";
    EXPECT_TRUE(rynsim::ReceivedCommandWords(Carrier::kPci, 0).empty());
    EXPECT_DOUBLE_EQ(rynsim::DecodedSamplingClock(Carrier::kPci, 0).frequencyMHz, 125.5);
}

TEST_F(ConfigFileTest, AMissingFileIsReportedAsUnreadable) {
    // The name is in the scenario directory, but no file with it is ever written.
    const std::string path = m_dir.Path() + "missing.conf";
    const rynsim::ConfigResult result = rynsim::LoadConfigFile(path);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error.rfind(path + ":0: cannot be read", 0), 0u) << result.error;
}

TEST_F(ConfigFileTest, ABadFileNamedInTheEnvironmentFailsEachDriversOpenWithAMessage) {
    const std::string path = File("[pci]\nboards = 2\n[pci 0]\nsignal = wobble\n");
    const ConfigVariable variable(path);
    ryntest::StderrCapture capture;
    const int pci = m_drivers.rynOpen();
    const int usb = m_drivers.usbOpen(0);
    // The captured text is taken right after both opens and before either driver is closed.
    const std::string stderrText = capture.Text();
    m_drivers.rynClose();
    m_drivers.usbClose();
    EXPECT_NE(pci, 0);
    EXPECT_NE(usb, 0);
    // Each driver prefixes the same message with its own name, so both must have reported the
    // failure.
    for (const char* driver : {"RynDrv: ", "RynDrvUsb: "}) {
        const std::string line =
            std::string(driver) + "configuration file " + path + ":4: unknown signal \"wobble\"";
        EXPECT_NE(stderrText.find(line), std::string::npos) << stderrText;
    }
    // The valid boards = 2 in the failed file was not applied, and the count stays at 1.
    EXPECT_EQ(rynsim::BoardCount(Carrier::kPci), 1u) << "no silent fallback, no half a file";
}

TEST_F(ConfigFileTest, AGoodFileNamedInTheEnvironmentIsAppliedAtEveryOpen) {
    // The variable stays set until the end of the test, so every open below reads this file.
    const ConfigVariable variable(File("[pci]\nboards = 3\nopen = 5\n[usb]\nopen = fail\n"));
    EXPECT_EQ(m_drivers.rynOpen(), 5);
    // With open = fail in the [usb] section, usbOpen returns 1.
    EXPECT_EQ(m_drivers.usbOpen(0), 1);
    EXPECT_EQ(rynsim::BoardCount(Carrier::kPci), 3u);
    EXPECT_NE(m_drivers.rynOpenBoard(2), nullptr);
    m_drivers.rynClose();
    m_drivers.usbClose();
    // The count is changed by hand between opens. The next open restores 3, which shows that the
    // file is loaded again at each open.
    rynsim::SetBoardCount(Carrier::kPci, 1);
    EXPECT_EQ(m_drivers.rynOpen(), 5);
    EXPECT_EQ(rynsim::BoardCount(Carrier::kPci), 3u);
    m_drivers.rynClose();
}

}  // namespace
}  // namespace ryntest
