// SPDX-License-Identifier: GPL-3.0-or-later
// The Ryn455 page's module steps on the simulated module: the clock chip it runs with after
// Configure ADC, the byte count a capture stops at, and the files it leaves.
#include "PageFlowFixture.h"
#include "Ryn455Flows.h"

namespace {

using rynsim::Carrier;
using rynsim::Link;

class Ryn455FlowsTest : public PageFlowFixture {
protected:
    void SetUp() override {
        PageFlowFixture::SetUp();
        rynsim::SetModel(Carrier::kPci, 0, rynsim::Model::kRyn455);
        m_module = OpenModel<IFRyn455>("Ryn455");
        ASSERT_NE(m_module, nullptr);
    }
    IFRyn455* m_module = nullptr;
    std::vector<uint32_t> m_waits;
    // Each requested delay is recorded instead of slept, so tests can check its value and whether
    // it happened at all.
    zentrim::WaitMs m_wait = [this](uint32_t ms) { m_waits.push_back(ms); };
};

// With the 245 VCXO and divider 4, the step logs nothing and waits 1000 ms once. The decoded chip
// shows about 245.76 MHz with divider 4 not bypassed. With the 100 MHz VCXO, the divider for
// output 0 is bypassed.
TEST_F(Ryn455FlowsTest, ConfigureProgramsTheChosenVcxoAndDividerAndWaitsForTheClock) {
    zentrim::Ryn455Parameters p;
    p.vcxo = kRyn455Vcxo245MHz;
    p.clockDivider = 4;
    ASSERT_EQ(zentrim::Ryn455ConfigureAdcStep(m_module, *m_host, p, m_wait), 0);
    EXPECT_EQ(m_log.text, "");
    EXPECT_EQ(m_waits, (std::vector<uint32_t>{1000}));
    const rynsim::Ad9510Settings chip = rynsim::DecodedAd9510(Carrier::kPci, 0);
    ASSERT_TRUE(chip.written);
    EXPECT_NEAR(chip.vcxoMHz, 245.76, 0.01);
    EXPECT_EQ(chip.dividerRatio[0], 4u);
    EXPECT_FALSE(chip.dividerBypassed[0]);
    // Both pairs enabled with both channels selected.
    EXPECT_EQ(rynsim::Register(Carrier::kPci, 0, 0x1C), 0x0F24);

    p.vcxo = kRyn455Vcxo100MHz;
    ASSERT_EQ(zentrim::Ryn455ConfigureAdcStep(m_module, *m_host, p, m_wait), 0);
    EXPECT_TRUE(rynsim::DecodedAd9510(Carrier::kPci, 0).dividerBypassed[0]);
}

// 1024 bytes plus 8 avoided are counted and delivered as 1032. Samples start after the first 8
// bytes, in 4-byte groups: channel A from the first two bytes and B from the next two, each masked
// to 14 bits.
TEST_F(Ryn455FlowsTest, TheCaptureIsCountedForEveryByteTheFlowReads) {
    zentrim::Ryn455Parameters p;
    p.bytes = 1024;
    p.bytesToAvoid = 8;
    ASSERT_EQ(zentrim::Ryn455AcquireStep(m_module, *m_host, p), 0);
    const rynsim::CaptureCount count = rynsim::CaptureByteCount(Carrier::kPci, 0);
    EXPECT_TRUE(count.counted);
    EXPECT_EQ(count.bytes, 1032u);
    EXPECT_EQ(count.delivered, 1032u);
    // Both channels: two files of 14-bit samples, the avoided word dropped.
    const std::vector<uint8_t> stream =
        rynsim::CaptureBytes(rynsim::CaptureLayout::kWordsAB, rynsim::GetSignal(Carrier::kPci, 0),
                             0, 1032, rynsim::ActiveSampleFormat(Carrier::kPci, 0));
    std::vector<uint32_t> expectA;
    std::vector<uint32_t> expectB;
    // (1032 − 8) / 4 gives 256 values for each file.
    for (size_t i = 8; i < 1032; i += 4) {
        expectA.push_back((stream[i] | stream[i + 1] << 8) & 0x3FFF);
        expectB.push_back((stream[i + 2] | stream[i + 3] << 8) & 0x3FFF);
    }
    EXPECT_EQ(FileValues("dataA.txt"), expectA);
    EXPECT_EQ(FileValues("dataB.txt"), expectB);
    EXPECT_FALSE(Exists("data.txt"));
}

// With one channel selected on both pairs, the count is just the 64 bytes. That is 32 two-byte
// values, written to the save file itself.
TEST_F(Ryn455FlowsTest, OneChannelGoesToTheSaveFileItself) {
    zentrim::Ryn455Parameters p;
    p.control.channelSelectionAB = p.control.channelSelectionCD = 1;
    p.bytes = 64;
    ASSERT_EQ(zentrim::Ryn455AcquireStep(m_module, *m_host, p), 0);
    EXPECT_EQ(rynsim::CaptureByteCount(Carrier::kPci, 0).bytes, 64u);
    EXPECT_EQ(FileValues("data.txt").size(), 32u);
    EXPECT_FALSE(Exists("dataA.txt"));
}

// Each pair is rejected: zero, negative, unreadable, or together beyond 31 bits, as with
// 0x40000000 + 0x40000000. Each returns 1 with an error line and no trace. The log is cleared each
// time, so only the last case's line remains.
TEST_F(Ryn455FlowsTest, CountsThatCannotBeReadArmNothing) {
    const std::pair<zentrim::FieldCount, zentrim::FieldCount> counts[] = {
        {0, 0},           {0, 16},         {0xFFFFFFFF, 1},         {-5, 0},
        {16, 0x80000000}, {0x7FFFFFFF, 1}, {0x40000000, 0x40000000}};
    for (const auto& [bytes, avoid] : counts) {
        zentrim::Ryn455Parameters p;
        p.bytes = bytes;
        p.bytesToAvoid = avoid;
        m_log.text.clear();
        rynsim::ClearTrace(Carrier::kPci, 0);
        EXPECT_EQ(zentrim::Ryn455AcquireStep(m_module, *m_host, p), 1);
        EXPECT_TRUE(m_log.text.starts_with("\r\nERROR: ")) << m_log.text;
        EXPECT_TRUE(rynsim::Trace(Carrier::kPci, 0).empty());
    }
    // Beyond the module's 31-bit counter, with a line of its own.
    EXPECT_EQ(m_log.text, std::string("\r\n") + zentrim::kRyn455CountLine);
    EXPECT_FALSE(Exists("dataA.txt"));
    EXPECT_FALSE(rynsim::CaptureByteCount(Carrier::kPci, 0).counted);
}

TEST_F(Ryn455FlowsTest, AModuleFailureEndsTheStepWithItsText) {
    // The link never answers and the timeout is 50, so configuration fails with the module's text
    // and no wait. A null module also returns 1.
    rynsim::SetLinkFault(Carrier::kPci, 0, Link::kComport, {.neverAnswers = true});
    m_module->SetTimeout(50);
    zentrim::Ryn455Parameters p;
    EXPECT_EQ(zentrim::Ryn455ConfigureAdcStep(m_module, *m_host, p, m_wait), 1);
    EXPECT_TRUE(m_log.text.starts_with("\r\nERROR: ")) << m_log.text;
    EXPECT_TRUE(m_waits.empty());
    EXPECT_EQ(zentrim::Ryn455ConfigureAdcStep(nullptr, *m_host, p, m_wait), 1);
}

// Text that reads as 0 or 1 becomes "2": "01" and "1x" read as 1. Empty text, text starting with a
// non-digit, and "-1" are left as typed.
TEST(Ryn455DividerMinimum, ZeroAndOneBecomeTwo) {
    const std::pair<std::string, std::string> cases[] = {
        {"0", "2"}, {"1", "2"}, {"01", "2"},  {"1x", "2"},  {"3", "3"},
        {"2", "2"}, {"", ""},   {"a1", "a1"}, {"-1", "-1"},
    };
    for (const auto& [typed, shown] : cases) {
        std::string text = typed;
        zentrim::ApplyDividerMinimum(&text);
        EXPECT_EQ(text, shown) << typed;
    }
}

}  // namespace
