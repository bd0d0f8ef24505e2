// SPDX-License-Identifier: GPL-3.0-or-later
// ryn MODEL OPERATION: each operation a page drives, checked against what the simulated module
// runs with afterwards (decoded from the registers it kept) or the words it received.
#include <gtest/gtest.h>

#include <algorithm>

#include "RynRun.h"
#include "SimFixture.h"

namespace {

using rynsim::Carrier;
using rynsim::ClockSource;
using ryntest::RynBench;

// Requires LoadState first: it reads every command word that board 0 on the PCI carrier received
// and reports whether any of them equals word.
bool Received(uint32_t word) {
    const std::vector<uint32_t> words = rynsim::ReceivedCommandWords(Carrier::kPci, 0);
    return std::find(words.begin(), words.end(), word) != words.end();
}

// One row per operation: the model, ryn's arguments, the exact stdout expected, and the clock
// source and frequency the decoded registers must show afterwards.
struct ClockCase {
    const char* model;
    std::vector<std::string> args;
    std::string out;
    ClockSource source;
    double frequencyMHz;
};

TEST(RynModelOperations, TheSamplingClockRunsAtWhatTheOperationPrints) {
    // Ryn479: the oscillator up to 600 MHz, the synthesizer above; Ryn448: the oscillator up to
    // 960 MHz, the synthesizer (halved by the DAC) above.
    const ClockCase cases[] = {
        {"Ryn479",
         {"Ryn479", "clock", "--sampling-frequency", "500"},
         "500\n",
         ClockSource::kOscillator,
         500},
        {"Ryn479",
         {"Ryn479", "clock", "--sampling-frequency", "101"},
         "100\n",
         ClockSource::kOscillator,
         100},
        {"Ryn479",
         {"Ryn479", "configure", "--sampling-frequency", "648", "--drda", "7"},
         "648\n",
         ClockSource::kSynthesizer,
         648},
        {"Ryn448",
         {"Ryn448", "clock", "--sampling-frequency", "1000"},
         "500\n",
         ClockSource::kSynthesizer,
         500},
        {"Ryn448",
         {"Ryn448", "configure", "--sampling-frequency", "480", "--signal-frequency", "20"},
         "sampling_frequency_mhz=480\nsignal_frequency_mhz=20\n",
         ClockSource::kOscillator,
         480},
    };
    // A fresh bench per case, so no register state carries over from one case to the next.
    for (const ClockCase& c : cases) {
        RynBench bench;
        bench.WriteConfig(std::string("[pci 0]\nmodel = ") + c.model + "\nconfigured = yes\n");
        const auto run = bench.Run(c.args);
        // Failures name the operation (args[1]) and the requested value (args[3]).
        ASSERT_EQ(run.status, 0) << c.args[1] << " " << c.args[3] << "\n" << run.err;
        EXPECT_EQ(run.out, c.out) << c.args[1] << " " << c.args[3];
        ASSERT_TRUE(bench.LoadState());
        // The decoder reads the registers as the case's model; the table holds only Ryn448 and
        // Ryn479, so any other name means Ryn479.
        rynsim::SetModel(
            Carrier::kPci, 0,
            c.model == std::string("Ryn448") ? rynsim::Model::kRyn448 : rynsim::Model::kRyn479);
        const rynsim::SamplingClock clock = rynsim::DecodedSamplingClock(Carrier::kPci, 0);
        EXPECT_EQ(clock.source, c.source) << c.args[1] << " " << c.args[3];
        EXPECT_EQ(clock.frequencyMHz, c.frequencyMHz) << c.args[1] << " " << c.args[3];
    }
}

TEST(RynModelOperations, Ryn448OutputSwitchesTheEnableBitThatAReadBackShows) {
    RynBench bench;
    bench.WriteConfig("[pci 0]\nmodel = Ryn448\nconfigured = yes\n");
    // "on" then "off" run on the same bench, so "off" must clear the bit that "on" set.
    for (const auto& [state, bit] : {std::pair{"on", 0x10u}, std::pair{"off", 0x00u}}) {
        ASSERT_EQ(bench.Run({"Ryn448", "output", state}).status, 0) << state;
        const auto read = bench.Run({"reg", "read", "0x9"});
        ASSERT_EQ(read.status, 0) << read.err;
        // The read prints "0x009=0x" followed by hex digits; the digits from offset 8 are parsed
        // and only bit 0x10 is compared.
        ASSERT_EQ(read.out.substr(0, 8), "0x009=0x") << read.out;
        EXPECT_EQ(std::stoul(read.out.substr(8), nullptr, 16) & 0x10u, bit) << state;
    }
}

TEST(RynModelOperations, Ryn455ArmsTheByteCountAndConfiguresTheClockChip) {
    RynBench bench;
    bench.WriteConfig("[pci 0]\nmodel = Ryn455\nconfigured = yes\n");
    // For 0x12345 bytes the low half 0x2345 goes in a word starting 0x1010, and the high half
    // 0x0001 in a word starting 0x1011, with 0x8000 added, giving 0x8001.
    ASSERT_EQ(bench.Run({"Ryn455", "start", "--bytes", "0x12345", "--channels", "A"}).status, 0);
    ASSERT_TRUE(bench.LoadState());
    EXPECT_TRUE(Received(0x10102345u));            // count, low half
    EXPECT_TRUE(Received(0x10110000u | 0x8001u));  // high half with the latch strobe

    // The converter outputs divide by what was asked, the same outputs each time.
    long outputs = -1;
    for (const uint32_t divider : {5u, 7u}) {
        // The program's own options may also follow the command.
        const auto run = bench.Run({"Ryn455", "configure", "--vcxo", "245.76", "--clock-divider",
                                    std::to_string(divider), "-q", "--board", "0"});
        ASSERT_EQ(run.status, 0) << run.err;
        // With "-q" after the command the run must print nothing to stderr.
        EXPECT_EQ(run.err, "");
        ASSERT_TRUE(bench.LoadState());
        const rynsim::Ad9510Settings chip = rynsim::DecodedAd9510(Carrier::kPci, 0);
        EXPECT_NEAR(chip.vcxoMHz, 245.76, 1e-9);
        // Counts the outputs whose ratio is the requested divider; divider 7 must give the same
        // count as divider 5.
        const long divided =
            std::count(std::begin(chip.dividerRatio), std::end(chip.dividerRatio), divider);
        EXPECT_GT(divided, 0) << divider;
        EXPECT_TRUE(outputs < 0 || divided == outputs) << divider;
        outputs = divided;
    }
}

// SimFixture supplies Open(), which gives this process its own library handle for generating the
// expected waveform.
class RynPlayback : public ryntest::SimFixture {};

TEST_F(RynPlayback, Ryn427PlayFillsTheMemoryWithTheGeneratorsWaveform) {
    RynBench bench;
    bench.WriteConfig("[pci 0]\nmodel = Ryn427\nconfigured = yes\n");
    const auto run = bench.Run({"Ryn427", "play", "--bytes", "40", "--signal", "triangle",
                                "--sampling-frequency", "400", "--signal-frequency", "50",
                                "--address", "0x100"});
    ASSERT_EQ(run.status, 0) << run.err;

    // The same waveform from the library here.
    std::vector<int32_t> expected(10);
    auto generic = Open();
    // Selection 1 matches "--signal triangle" (entry 1 of the option test's waveform words), and
    // 400 and 50 are ryn's two frequencies.
    generic->get()->GenerateWaveform(1, 32767, 400.0f, 50.0f, expected.data(), 40);

    ASSERT_TRUE(bench.LoadState());
    const std::vector<uint32_t> memory = rynsim::MemoryWords(Carrier::kPci, 0, 0x100, 10);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(memory[i], static_cast<uint32_t>(expected[i])) << i;
    }
    // At least one memory word must be non-zero, so memory that was never written cannot match an
    // all-zero waveform.
    EXPECT_NE(std::count(memory.begin(), memory.end(), 0u), 10);
}

TEST(RynModelOperations, Ryn412ControlWritesTheSelectedChannelAndFormat) {
    RynBench bench;
    bench.WriteConfig("[pci 0]\nmodel = Ryn412\nconfigured = yes\n");
    ASSERT_EQ(bench.Run({"Ryn412", "control", "--channels", "B", "--external-trigger"}).status, 0);
    ASSERT_TRUE(bench.LoadState());
    const std::vector<uint32_t> words = rynsim::ReceivedCommandWords(Carrier::kPci, 0);
    ASSERT_EQ(words.size(), 1u);
    // Only one word is sent: its high half must be 0x101C, and bits 8 and 9 must hold 2.
    EXPECT_EQ(words[0] & 0xFFFF0000u, 0x101C0000u);
    EXPECT_EQ(words[0] & 0x0300u, 0x0200u);
}

TEST(RynModelOperations, FailuresEndWithTheRecordAndTheirStatus) {
    const struct {
        std::vector<std::string> args;
        int status;
        std::string record;
        std::string flowLine;
    } cases[] = {
        // The fourth word sent fails in the middle of the flow.
        {{"Ryn455", "configure"}, 1, "ryn: error 0x00050001 (", "ERROR: Failed to configure ADCs"},
        {{"Ryn448", "clock", "--sampling-frequency", "480"}, 1, "ryn: error 0x00050001 (", ""},
        // No board 3 on the carrier.
        {{"--board", "3", "Ryn479", "stop"}, 4, "ryn: error 0x000C0008 (", ""},
    };
    for (const auto& c : cases) {
        RynBench bench;
        // Every case uses a config that fails the write after skipping 3 (the fourth) with
        // 0x00050001, once.
        bench.WriteConfig(
            "[pci 0]\nconfigured = yes\nerror = comport_write 0x00050001 skip=3 count=1\n");
        const auto run = bench.Run(c.args);
        EXPECT_EQ(run.status, c.status) << c.args[0] << "\n" << run.err;
        EXPECT_NE(run.err.find(c.record), std::string::npos) << run.err;
        // An empty flowLine is always found, so only the first case checks a line from the flow.
        EXPECT_NE(run.err.find(c.flowLine), std::string::npos) << run.err;
        // A failed run prints nothing on stdout.
        EXPECT_EQ(run.out, "") << c.args[0];
    }
}

}  // namespace
