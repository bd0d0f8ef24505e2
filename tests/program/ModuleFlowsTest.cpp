// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's library flows on the simulated carrier: their log lines on success and on
// failure, what the module saw, and the read's time-out.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ModuleFlows.h"
#include "ScratchDir.h"
#include "SimFixture.h"

namespace {

using rynsim::Carrier;
using rynsim::Link;

// Runs the main window's library flows against the simulated carrier on PCI slot 0 and checks the
// exact log text and the simulator's counters. RecordingLog turns each appended line into "\r\n"
// plus the line, and a clear empties it. Its text starts as "before", so a test can tell whether a
// flow cleared the log (configure, reset) or only appended to it (read, store). The fixture moves
// the working directory into a scratch folder before opening the module, so relative file names
// land there.
class RecordingLog : public zentrim::ILogSink {
public:
    void ClearLog() override { text.clear(); }
    void AppendLog(const std::string& line) override { text += "\r\n" + line; }
    std::string text = "before";
};

class ModuleFlowsTest : public ryntest::SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        // The old directory is saved first so that TearDown can go back to it after the module is
        // released.
        m_home = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.Path());
        m_module = Open();
    }
    void TearDown() override {
        m_module.reset();
        std::filesystem::current_path(m_home);
        SimFixture::TearDown();
    }
    IFRynFPGA* Fpga() { return m_module->get(); }

    std::unique_ptr<ryntest::OpenModule> m_module;
    RecordingLog m_log;
    std::filesystem::path m_home;
    ryntest::ScratchDir m_dir{"zentrim-flow"};
};

TEST_F(ModuleFlowsTest, ConfigureFpgaClearsTheLogAndReportsItsFourLines) {
    // The length of 8 keeps the embedded zero byte, which a plain literal would end at.
    std::ofstream("design.bit", std::ios::binary)
        << std::string("header\0\x01", 8) << "\xFF\x12\x34\x56";
    EXPECT_EQ(zentrim::ConfigureFpgaFlow(Fpga(), m_log, "design.bit", false), 0);
    // No "before" is left, so the flow cleared the log and then appended an empty line and its
    // heading.
    EXPECT_EQ(m_log.text, "\r\n\r\n* Configuring FPGA ...\r\nFPGA configured successfully");
    EXPECT_EQ(rynsim::LastConfiguration(Carrier::kPci, 0).loads, 1u);
}

TEST_F(ModuleFlowsTest, ConfigureFpgaLogsTheLibraryTextOnFailure) {
    // An empty path makes the library fail before any load, which is why loads stays 0.
    EXPECT_EQ(zentrim::ConfigureFpgaFlow(Fpga(), m_log, "", false), 1);
    const std::string heading =
        "\r\n\r\n* Configuring FPGA ...\r\nERROR: FPGA configuration failed:\r\n";
    ASSERT_EQ(m_log.text.rfind(heading, 0), 0u) << m_log.text;
    EXPECT_GT(m_log.text.size(), heading.size());  // the library's text follows on its own line
    EXPECT_EQ(rynsim::LastConfiguration(Carrier::kPci, 0).loads, 0u);
}

TEST_F(ModuleFlowsTest, EveryFlowDoesNothingWithoutAModuleObject) {
    char buffer[4];
    EXPECT_EQ(zentrim::ConfigureFpgaFlow(nullptr, m_log, "x.bit", true), 1);
    EXPECT_EQ(zentrim::ReadDataFlow(nullptr, m_log, buffer, 4, 0, {}), 1);
    EXPECT_EQ(zentrim::StoreDataFlow(nullptr, m_log, "x.txt", buffer, 4, 16), 1);
    EXPECT_EQ(zentrim::ResetFlow(nullptr, m_log), 1);
    // "before" is still whole, so a flow with a null object neither clears nor appends.
    EXPECT_EQ(m_log.text, "before");
}

TEST_F(ModuleFlowsTest, ReadDataKeepsTheLogAndDeliversTheBytes) {
    rynsim::QueueBytes(Carrier::kPci, 0, Link::kComport, {1, 2, 3, 4, 5, 6});
    uint8_t buffer[6] = {};
    EXPECT_EQ(zentrim::ReadDataFlow(Fpga(), m_log, buffer, 6, kRynLinkComport, {}), 0);
    EXPECT_EQ(m_log.text, "before\r\n\r\n* Read data from the host comport ...\r\nDone.");
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(ModuleFlowsTest, AReadThatGetsNoBytesEndsInItsTimeOutAndRestoresTheObjects) {
    rynsim::LinkFault silent;
    silent.neverAnswers = true;
    // QLK never answers, and the 200 ms base keeps the wait for the time-out short.
    rynsim::SetLinkFault(Carrier::kPci, 0, Link::kQlk, silent);
    zentrim::ReadTimeout timeout;
    timeout.baseMs = 200;
    // Two earlier values, 0 and 777, show that the flow puts back whatever time-out was set before
    // it, not a fixed default.
    for (uint32_t previous : {0u, 777u}) {
        SCOPED_TRACE(previous);
        Fpga()->SetTimeout(previous);
        m_log.text.clear();
        std::vector<uint8_t> buffer(4096);
        EXPECT_EQ(zentrim::ReadDataFlow(Fpga(), m_log, buffer.data(), 4096, kRynLinkQlk, timeout),
                  1);
        EXPECT_EQ(m_log.text,
                  "\r\n\r\n* Read data from QLK ...\r\nERROR: Cannot read data:\r\n"
                  "The transmission (comport or QLK) has been timed out.\r\n"
                  "No byte came: the module may not be configured");
        EXPECT_EQ(Fpga()->GetTimeout(), previous);
    }
}

TEST(ReadTimeoutTest, GrowsWithTheByteCountAndNeverWraps) {
    zentrim::ReadTimeout timeout;
    // The time-out grows by 1000 ms per MiB. So 1<<20 bytes adds 1000, and 0xFFFFFFFF bytes counts
    // as 4096 MiB.
    EXPECT_EQ(timeout.For(0), zentrim::ReadTimeout::kDefaultBaseMs);
    EXPECT_EQ(timeout.For(1u << 20), zentrim::ReadTimeout::kDefaultBaseMs + 1000);
    EXPECT_EQ(timeout.For(0xFFFFFFFFu), zentrim::ReadTimeout::kDefaultBaseMs + 4096 * 1000);
    // A base near the top of uint32_t would overflow once the byte term is added. The result
    // saturates at 0xFFFFFFFF instead of wrapping to a small value.
    timeout.baseMs = 0xFFFFFFF0u;
    EXPECT_EQ(timeout.For(0xFFFFFFFFu), 0xFFFFFFFFu);
}

TEST_F(ModuleFlowsTest, StoreDataWritesOneValuePerLineAndReportsFailures) {
    const uint16_t samples[] = {1, 2, 40000};
    EXPECT_EQ(zentrim::StoreDataFlow(Fpga(), m_log, "out.txt", samples, sizeof samples, 16), 0);
    EXPECT_EQ(m_log.text, "before\r\n\r\n* Store data to file ...\r\nDone.");
    std::ifstream in("out.txt");
    const std::string stored((std::istreambuf_iterator<char>(in)), {});
    // Only a '1' is looked for, because the exact layout of the text is the library's.
    EXPECT_NE(stored.find('1'), std::string::npos);

    m_log.text.clear();
    // A missing directory makes the store fail, and the log keeps only the heading and the error
    // line from the library.
    EXPECT_EQ(
        zentrim::StoreDataFlow(Fpga(), m_log, "no/such/dir/out.txt", samples, sizeof samples, 16),
        1);
    EXPECT_EQ(
        m_log.text.rfind("\r\n\r\n* Store data to file ...\r\nERROR: Cannot store data:\r\n", 0),
        0u)
        << m_log.text;
}

TEST_F(ModuleFlowsTest, ResetLogsExactlyItsLinesOrTheFailureWithoutDone) {
    EXPECT_EQ(zentrim::ResetFlow(Fpga(), m_log), 0);
    EXPECT_EQ(m_log.text, "\r\n\r\nResetting TIM and carrier board ...\r\nDone");
    EXPECT_EQ(rynsim::Counters(Carrier::kPci, 0).resetCarrier, 1u);
    EXPECT_EQ(rynsim::Counters(Carrier::kPci, 0).resetModule, 1u);

    // The carrier reset is made to fail. The test then expects "ERROR:" with the simulator's text
    // and no "Done". resetModule staying at 1 shows the module reset is not run after the carrier
    // reset fails.
    rynsim::OperationError failure;
    failure.code = 0x000B0004;
    failure.text = "carrier would not reset";
    rynsim::SetOperationError(Carrier::kPci, 0, rynsim::Operation::kResetCarrier, failure);
    EXPECT_EQ(zentrim::ResetFlow(Fpga(), m_log), 1);
    EXPECT_EQ(m_log.text,
              "\r\n\r\nResetting TIM and carrier board ...\r\nERROR: carrier would not reset");
    EXPECT_EQ(rynsim::Counters(Carrier::kPci, 0).resetModule, 1u);
}

}  // namespace
