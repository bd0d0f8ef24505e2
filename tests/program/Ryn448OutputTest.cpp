// SPDX-License-Identifier: GPL-3.0-or-later
// The Ryn448 output helpers on the simulated module: the sequences the module received, the
// pattern it decoded, and the counts refused before anything is allocated.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "IFRynModels.h"
#include "NumberText.h"
#include "Ryn448Output.h"
#include "SimFixture.h"

namespace {

using rynsim::Carrier;

// Each line is preceded by "\n", so empty text means nothing was logged, and a single line has no
// second newline.
class RecordingLog final : public zentrim::ILogSink {
public:
    void ClearLog() override { text.clear(); }
    void AppendLog(const std::string& line) override { text += "\n" + line; }
    std::string text;
};

class Ryn448OutputTest : public ryntest::SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        // The model is set before the object is opened on board 0.
        rynsim::SetModel(Carrier::kPci, 0, rynsim::Model::kRyn448);
        m_object = Library().Get<PFN_Ryn448Open>("Ryn448Open")(0);
        m_closer = std::make_unique<ryntest::OpenModule>(Library(), m_object);
    }
    void TearDown() override {
        m_closer.reset();
        SimFixture::TearDown();
    }
    std::vector<uint32_t> Words() { return rynsim::ReceivedCommandWords(Carrier::kPci, 0); }

    IFRyn448* m_object = nullptr;
    std::unique_ptr<ryntest::OpenModule> m_closer;
    RecordingLog m_log;
};

// Points are 2 × sampling / signal / 8, truncated, with at least one point. Counts above 2048 or
// non-positive frequencies are refused. For example, 960 / 0.05859375 / 8 is exactly 2048.
TEST(Ryn448WaveformPoints, OnePeriodInWholePointsOrRefused) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        uint32_t sampling;
        float signal;
        bool accepted;
        uint32_t points;
    };
    const Case cases[] = {
        {480, 5.0f, true, 24},           // 960 / 5 / 8
        {480, 1000.0f, true, 1},         // faster than a point: one point
        {480, inf, true, 1},             //
        {480, 0.05859375f, true, 2048},  // exactly the memory
        {480, 0.0585f, false, 0},        // one point more
        {480, 0.000003f, false, 0},      // 40,000,000 points: would wrap a byte count
        {480, 0.0f, false, 0},
        {480, -5.0f, false, 0},
        {480, std::nanf(""), false, 0},
        {0xFFFFFFFFu, 1.0f, false, 0},  // twice the frequency does not wrap either
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sampling << " / " << c.signal);
        uint32_t points = 0;
        // The point count is compared only when the call accepts the input.
        EXPECT_EQ(zentrim::Ryn448WaveformPoints(c.sampling, c.signal, &points), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(points, c.points);
        }
    }
}

// For selections 0, 1 and 3, a 5 MHz signal at 480 MHz already gives 24 whole points, so sampling
// and signal stay unchanged. Every bank of both channels loads and plays 24 points, and its last
// 96 samples must match the generator's output.
TEST_F(Ryn448OutputTest, MemoryDataLoadsTheGeneratedPatternForOnePeriod) {
    for (uint32_t selection : {0u, 1u, 3u}) {
        SCOPED_TRACE(selection);
        uint32_t sampling = 480;
        float signal = 5.0f;
        ASSERT_EQ(zentrim::ConfigureOutput(m_object, m_log, zentrim::kRyn448MemoryData, &sampling,
                                           &signal, selection, true),
                  0u)
            << m_log.text;
        EXPECT_EQ(sampling, 480u);
        EXPECT_FLOAT_EQ(signal, 5.0f);
        EXPECT_NEAR(rynsim::DecodedSamplingClock(Carrier::kPci, 0).frequencyMHz, 480.0, 1e-9);

        // 24 points, 768 bytes of waveform: what the generator gives at twice the clock.
        std::vector<int32_t> waveform(8 * 24);
        m_object->GenerateWaveform(selection, zentrim::kRyn448Amplitude, 960.0f, 5.0f,
                                   waveform.data(), 768);
        const rynsim::DacState dac = rynsim::DecodedDac(Carrier::kPci, 0);
        for (uint32_t channel = 0; channel < 2; ++channel) {
            for (uint32_t bank = 0; bank < 2; ++bank) {
                const rynsim::DacBank& loaded = dac.channels[channel].banks[bank];
                EXPECT_EQ(loaded.loadPoints, 24u);
                EXPECT_EQ(loaded.playPoints, 24u);
                std::vector<int16_t> expected;
                // Even indices go to channel 0 and odd to channel 1, 192 / 2 = 96 samples each,
                // keeping the low 16 bits.
                for (uint32_t i = channel; i < waveform.size(); i += 2) {
                    expected.push_back(static_cast<int16_t>(waveform[i] & 0xFFFF));
                }
                std::vector<int16_t> last(loaded.samples.end() - 96, loaded.samples.end());
                EXPECT_EQ(last, expected) << "channel " << channel << " bank " << bank;
            }
        }
        EXPECT_EQ(dac.control, 0x000B);
    }
}

// 100000 MHz is less than one point, so one point is used and the signal moves to 960 / 8 = 120.
// For 7 MHz there are 17 points, and the signal moves to 960 / (17 × 8) = 960 / 136.
TEST_F(Ryn448OutputTest, MemoryDataMovesTheSignalOntoWholePoints) {
    uint32_t sampling = 480;
    float signal = 100000.0f;  // higher than a point: one point, F / 8
    ASSERT_EQ(zentrim::ConfigureMemoryData(m_object, m_log, &sampling, &signal, 0, true), 0u);
    EXPECT_FLOAT_EQ(signal, 120.0f);
    EXPECT_EQ(rynsim::DecodedDac(Carrier::kPci, 0).channels[0].banks[0].loadPoints, 1u);
    signal = 7.0f;  // 960 / 7 / 8 = 17.1: 17 points
    ASSERT_EQ(zentrim::ConfigureMemoryData(m_object, m_log, &sampling, &signal, 0, true), 0u);
    EXPECT_FLOAT_EQ(signal, 960.0f / 136.0f);
}

// The refused signals log exactly the burst-size line and issue no DAC command. The sampling clock
// still reads 480.
TEST_F(Ryn448OutputTest, ATooLongPatternIsRefusedBeforeAnyDacCommand) {
    for (float signal : {0.000003f, std::nanf(""), -5.0f}) {
        SCOPED_TRACE(signal);
        m_log.text.clear();
        rynsim::ClearTrace(Carrier::kPci, 0);
        uint32_t sampling = 480;
        float moved = signal;
        EXPECT_EQ(zentrim::ConfigureMemoryData(m_object, m_log, &sampling, &moved, 0, true), 1u);
        EXPECT_EQ(m_log.text,
                  "\nERROR: The burst size is too big. The maximum burst size is 16K/8 = 2048.");
        EXPECT_TRUE(rynsim::DecodedDac(Carrier::kPci, 0).commands.empty());
        EXPECT_EQ(sampling, 480u);  // the clock step ran and tells what it set
    }
}

// Direct data leaves the signal untouched and sends a fixed word sequence. The DAC receives ten
// commands and ends with its output enabled.
TEST_F(Ryn448OutputTest, DirectDataSendsItsSequence) {
    uint32_t sampling = 480;
    float signal = 5.0f;
    ASSERT_EQ(zentrim::ConfigureOutput(m_object, m_log, zentrim::kRyn448DirectData, &sampling,
                                       &signal, 0, true),
              0u);
    EXPECT_EQ(signal, 5.0f);  // untouched
    const std::vector<uint32_t> words = Words();
    ASSERT_GE(words.size(), 5u);
    EXPECT_EQ(words[0], 0x10090000u);  // output off
    EXPECT_EQ(words[1], 0x1000000Bu);  // control 1, 1, 1
    EXPECT_EQ(std::vector<uint32_t>(words.end() - 3, words.end()),
              (std::vector<uint32_t>{0x1000000B, 0x10000002, 0x10090010}));
    const rynsim::DacState dac = rynsim::DecodedDac(Carrier::kPci, 0);
    ASSERT_EQ(dac.commands.size(), 10u);  // the default set-up
    EXPECT_EQ(dac.commands[0].code, 1);
    EXPECT_EQ(dac.commands[0].address, 0x1B2);
    EXPECT_EQ(dac.commands[9].address, 0x21);
    EXPECT_TRUE(dac.outputEnabled);
    EXPECT_EQ(dac.control, 0x0002);
    EXPECT_TRUE(m_log.text.empty());
}

// Mode 2 and a null object return 1 without sending words or logging. Then, with a write failing
// after three words, each mode logs exactly one error line.
TEST_F(Ryn448OutputTest, FailuresAreLoggedAndReported) {
    uint32_t sampling = 480;
    float signal = 5.0f;
    EXPECT_EQ(zentrim::ConfigureOutput(m_object, m_log, 2, &sampling, &signal, 0, true), 1u);
    EXPECT_EQ(zentrim::ConfigureOutput(nullptr, m_log, 0, &sampling, &signal, 0, true), 1u);
    EXPECT_EQ(zentrim::ConfigureOutput(nullptr, m_log, 1, &sampling, &signal, 0, true), 1u);
    EXPECT_TRUE(Words().empty());
    EXPECT_TRUE(m_log.text.empty());

    rynsim::OperationError error;
    error.skip = 3;
    rynsim::SetOperationError(Carrier::kPci, 0, rynsim::Operation::kComportWrite, error);
    for (uint32_t mode : {0u, 1u}) {
        m_log.text.clear();
        EXPECT_EQ(zentrim::ConfigureOutput(m_object, m_log, mode, &sampling, &signal, 0, true), 1u);
        EXPECT_EQ(m_log.text.rfind("\nERROR: ", 0), 0u) << m_log.text;
        // Searching from index 1 skips the leading newline, so any further newline would mean a
        // second line.
        EXPECT_EQ(m_log.text.find('\n', 1), std::string::npos);  // one line
    }
}

}  // namespace

namespace {

// The written-back signal frequency gives the same points when it is read again: 0.0610352 MHz
// at 500 MHz is 2048 points, which "0.06" would make 2083 and refuse.
TEST(Ryn448SignalText, TakesTheDigitsThatGiveTheSamePointsAgain) {
    // The text must match, and parsing it back must give the same point count as the original
    // frequency; "5.00" for 5 MHz at 480 MHz keeps 24 points.
    const struct {
        uint32_t sampling;
        float signal;
        const char* text;
    } cases[] = {
        {500, 0.0610352f, "0.06104"},
        {480, 5.0f, "5.00"},
        {500, 20.8333f, "20.83"},
        {50, 20.0f, "20.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = zentrim::Ryn448SignalText(c.sampling, c.signal);
        EXPECT_EQ(text, c.text);
        uint32_t before = 0;
        uint32_t again = 0;
        ASSERT_TRUE(zentrim::Ryn448WaveformPoints(c.sampling, c.signal, &before));
        ASSERT_TRUE(
            zentrim::Ryn448WaveformPoints(c.sampling, zentrim::ParseLeadingFloat(text), &again));
        EXPECT_EQ(again, before);
    }
}

}  // namespace
