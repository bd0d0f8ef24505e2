// SPDX-License-Identifier: GPL-3.0-or-later
// The Ryn479 page's module steps on the simulated module: the clock the module runs at after
// Configure ADC, what its ADC received, the byte-split captures and the stop step after every
// attempt.
#include "AcquisitionFiles8.h"
#include "PageFlowFixture.h"
#include "Ryn479Flows.h"

namespace {

using rynsim::Carrier;
using rynsim::Link;

// Each test runs against PCI board 0, which is set to the Ryn479 model before the module object is
// opened, so the object binds to that model.
class Ryn479FlowsTest : public PageFlowFixture {
protected:
    void SetUp() override {
        PageFlowFixture::SetUp();
        rynsim::SetModel(Carrier::kPci, 0, rynsim::Model::kRyn479);
        // A null object stops the test here, because every test passes m_module into the flow
        // steps.
        m_module = OpenModel<IFRyn479>("Ryn479");
        ASSERT_NE(m_module, nullptr);
    }
    IFRyn479* m_module = nullptr;
};

TEST_F(Ryn479FlowsTest, ConfigureRunsTheModuleAtTheFrequencyItReportsWithTheSettingsSent) {
    zentrim::Ryn479Parameters p;
    p.samplingFrequency = 648;
    p.settings.drda = 3;
    p.settings.analogGain = 200;
    // The step returns 0 on success and logs nothing; it may write the frequency the module
    // reports back into p.samplingFrequency, and the next checks rely on that.
    ASSERT_EQ(zentrim::Ryn479ConfigureAdcStep(m_module, *m_host, p), 0);
    EXPECT_EQ(m_log.text, "");
    const rynsim::SamplingClock clock = rynsim::DecodedSamplingClock(Carrier::kPci, 0);
    EXPECT_DOUBLE_EQ(clock.frequencyMHz, p.samplingFrequency);
    // The reported frequency must equal the decoded simulated clock exactly and stay within 2 of
    // the 648 requested.
    EXPECT_NEAR(p.samplingFrequency, 648.0, 2.0);
    // The ADC's words 1 and 7 as the serial register file received them last.
    const std::vector<uint32_t> words = rynsim::ReceivedCommandWords(Carrier::kPci, 0);
    std::vector<uint16_t> adc(8);
    uint32_t index = 0;
    for (const uint32_t word : words) {
        // The address sits in bits 16 to 27: word 0x080B0007 gives address 0x80B and selects index
        // 7, and a later word with address 0x80C stores its low 16 bits at that index.
        const uint32_t address = (word >> 16) & 0xFFF;
        if (address == 0x80B) {
            index = word & 0xFFFF;
        } else if (address == 0x80C && index < 8) {
            adc[index] = static_cast<uint16_t>(word);
        }
    }
    // Analog gain 200 is expected in both the low and the high byte of word 1.
    EXPECT_EQ(adc[1], 200 | 200 << 8);
    EXPECT_EQ(adc[7], 0x04C0 | 3 << 3 | 3);
}

TEST_F(Ryn479FlowsTest, AFrequencyThatMakesNoSenseSendsNothing) {
    // The cast wraps -5 to 4294967291, so both a zero and a huge frequency must be refused.
    for (const uint32_t frequency : {0u, static_cast<uint32_t>(-5)}) {
        zentrim::Ryn479Parameters p;
        p.samplingFrequency = frequency;
        m_log.text.clear();
        // Counting the received words before the call shows that the refused step sends none.
        const size_t before = rynsim::ReceivedCommandWords(Carrier::kPci, 0).size();
        EXPECT_EQ(zentrim::Ryn479ConfigureAdcStep(m_module, *m_host, p), 1);
        EXPECT_EQ(m_log.text, std::string("\r\n") + zentrim::kRyn479BadFrequencyLine);
        EXPECT_EQ(rynsim::ReceivedCommandWords(Carrier::kPci, 0).size(), before);
    }
}

TEST_F(Ryn479FlowsTest, TestModeCaptureSplitsTheModulesBytePairsIntoTwoFiles) {
    zentrim::Ryn479Parameters p;
    p.samplingFrequency = 648;
    p.settings.testMode = 1;
    ASSERT_EQ(zentrim::Ryn479ConfigureAdcStep(m_module, *m_host, p), 0);
    p.bytes = 64;
    // The capture covers 70 bytes; the 6 avoided bytes come first and are dropped, and the
    // remaining 64 split into 32 A values and 32 B values.
    p.bytesToAvoid = 6;
    ASSERT_EQ(zentrim::Ryn479AcquireAndStop(m_module, *m_host, p, true), 0);
    const std::vector<uint8_t> stream = rynsim::CaptureBytes(
        rynsim::CaptureLayout::kBytePairsIQ, rynsim::GetSignal(Carrier::kPci, 0), 0, 70,
        rynsim::ActiveSampleFormat(Carrier::kPci, 0));
    std::vector<uint32_t> expectA;
    std::vector<uint32_t> expectB;
    // Starting at 6 skips the avoided bytes; each even byte goes to file A and each odd byte to
    // file B.
    for (size_t i = 6; i < 70; i += 2) {
        expectA.push_back(stream[i]);
        expectB.push_back(stream[i + 1]);
    }
    EXPECT_EQ(FileValues("dataA.txt"), expectA);
    EXPECT_EQ(FileValues("dataB.txt"), expectB);
    EXPECT_FALSE(Exists("data.txt"));
    EXPECT_TRUE(
        m_log.text.ends_with("\r\nAcquisition done.\r\n\r\n* Stop acquisition ...\r\nDone."));
    // Stopped: the module holds the capture switch at 6 again.
    EXPECT_EQ(rynsim::Register(Carrier::kPci, 0, 0), 6);
}

TEST_F(Ryn479FlowsTest, AFailedAcquisitionStillStopsTheCapture) {
    zentrim::Ryn479Parameters p;
    p.bytes = 0;
    // With zero bytes requested the acquisition fails with 1, yet the stop step still runs and its
    // lines follow the error.
    EXPECT_EQ(zentrim::Ryn479AcquireAndStop(m_module, *m_host, p, false), 1);
    EXPECT_EQ(m_log.text, std::string("\r\n") + zentrim::kNoBytesLine +
                              "\r\nERROR: Failed to acquire data"
                              "\r\n\r\n* Stop acquisition ...\r\nDone.");
    EXPECT_EQ(rynsim::Register(Carrier::kPci, 0, 0), 6);
    EXPECT_FALSE(Exists("data.txt"));

    // A count read from a negative field is refused before the capture is armed.
    m_log.text.clear();
    p.bytes = -5;
    EXPECT_EQ(zentrim::Ryn479AcquireAndStop(m_module, *m_host, p, true), 1);
    EXPECT_TRUE(m_log.text.starts_with(std::string("\r\n") + zentrim::kNegativeCountLine +
                                       "\r\nERROR: Failed to acquire data"));
    // The negative count is refused before any capture layout is armed.
    EXPECT_EQ(rynsim::ActiveCapture(Carrier::kPci, 0), rynsim::CaptureLayout::kNone);

    // Without a module object both steps fail and say so.
    m_log.text.clear();
    // With a null module both the acquisition and the stop report their errors, and the result is
    // 1.
    EXPECT_EQ(zentrim::Ryn479AcquireAndStop(nullptr, *m_host, p, false), 1);
    EXPECT_EQ(m_log.text,
              "\r\nERROR: Failed to acquire data\r\n\r\n* Stop acquisition ..."
              "\r\nERROR: Failed to stop acquisition");
}

TEST(Ryn479FieldLimit, KeepsAnalogGainAndOffsetWithinTheirRange) {
    // Digit strings are clamped to 0..255, including one too long for 32 bits; "-4" becomes "0";
    // empty text and text with non-digits stay as typed.
    const std::pair<std::string, std::string> cases[] = {
        {"300", "255"}, {"256", "255"},   {"255", "255"},
        {"0", "0"},     {"12ab", "12ab"}, {"-4", "0"},
        {"", ""},       {"x9", "x9"},     {"99999999999", "255"},
    };
    for (const auto& [typed, shown] : cases) {
        std::string text = typed;
        const bool replaced = zentrim::ApplyFieldLimit(&text);
        EXPECT_EQ(text, shown) << typed;
        // The returned flag is true exactly when the text was changed.
        EXPECT_EQ(replaced, text != typed) << typed;
    }
}

}  // namespace
