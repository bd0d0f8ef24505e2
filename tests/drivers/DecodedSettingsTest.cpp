// SPDX-License-Identifier: GPL-3.0-or-later
// What the module runs with after the words a model driver sends: the sampling clock of Ryn448 and
// Ryn479, the AD9510 and CDCM7005 clock chips of Ryn412 and Ryn455, and the Ryn448 DAC path. The
// words below are written out as the drivers send them for the examples given with each model.
#include "DriverFixture.h"

namespace ryntest {
namespace {

using rynsim::Carrier;
using rynsim::ClockSource;
using rynsim::Model;

// WriteSynthesizerLatches (0, 0, R, N), low half first.
std::vector<RegisterWrite> Latches(uint32_t r, uint32_t n) {
    // The registers 0x802 to 0x809 are written in order. The first four get zero, then R and N are
    // split into 16-bit halves, low half first. For example, kReference 0x0002002A gives 0x806 =
    // 0x002A and 0x807 = 0x0002.
    return {{0x802, 0},
            {0x803, 0},
            {0x804, 0},
            {0x805, 0},
            {0x806, static_cast<uint16_t>(r & 0xFFFF)},
            {0x807, static_cast<uint16_t>(r >> 16)},
            {0x808, static_cast<uint16_t>(n & 0xFFFF)},
            {0x809, static_cast<uint16_t>(n >> 16)}};
}

// Concatenates the parts in order. The order matters, because the writes reach the module in
// sequence and the later ones in a case depend on the earlier ones.
std::vector<RegisterWrite> Joined(std::initializer_list<std::vector<RegisterWrite>> parts) {
    std::vector<RegisterWrite> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

constexpr uint32_t kReference = 0x0002002A;
constexpr uint32_t kCounters962 = 0x3C0B;   // B 30, A 2
constexpr uint32_t kCounters1000 = 0x3E23;  // B 31, A 8

// One clock case. The writes are sent to a board of the given model, after the external clock is
// set to externalMHz. The source, synthesizer frequency and sampling frequency are what the module
// must decode from them.
struct ClockCase {
    const char* name;
    Model model;
    std::vector<RegisterWrite> writes;
    double externalMHz;
    ClockSource source;
    double synthesizerMHz;
    double frequencyMHz;
};

// Cases that send Latches(0, 0) or no latches at all expect a synthesizer frequency of 0. Only the
// external cases set externalMHz above 0.
const ClockCase kClockCases[] = {
    // Ryn448, on-board clock, 480 MHz: the oscillator.
    {"Ryn448At480", Model::kRyn448, Joined({{{0x801, 1}, {0x800, 0x29E0}}, Latches(0, 0)}), 0,
     ClockSource::kOscillator, 0, 480},
    // 481 MHz: the synthesizer at 962, which the DAC halves.
    {"Ryn448At481", Model::kRyn448,
     Joined({{{0x801, 0}}, Latches(kReference, kCounters962), {{0x800, 0x2CC8}}}), 0,
     ClockSource::kSynthesizer, 962, 481},
    // External clock of 500 MHz: the synthesizer asked for 1000, the source switched to the input.
    {"Ryn448External500", Model::kRyn448,
     Joined({{{0x801, 0}}, Latches(kReference, kCounters1000), {{0x800, 0x2CC8}, {0x801, 6}}}), 500,
     ClockSource::kExternal, 1000, 500},
    // Ryn479, on-board clock, 1200 MHz: the synthesizer clamped to 1000.
    {"Ryn479At1200", Model::kRyn479,
     Joined({{{0x801, 0}}, Latches(kReference, kCounters1000), {{0x800, 0x2CC8}, {0x34, 1}}}), 0,
     ClockSource::kSynthesizer, 1000, 1000},
    // 30 MHz: the oscillator clamped to 50.
    {"Ryn479At30", Model::kRyn479,
     Joined({{{0x801, 1}, {0x800, 0x2CC8}}, Latches(0, 0), {{0x34, 1}}}), 0,
     ClockSource::kOscillator, 0, 50},
    // An oscillator word of the highest range: 648 MHz.
    {"Ryn479Oscillator648",
     Model::kRyn479,
     {{0x801, 1}, {0x800, 0x2F44}},
     0,
     ClockSource::kOscillator,
     0,
     648},
    // A word the oscillator does not take programs nothing.
    {"Ryn479BadOscillatorWord",
     Model::kRyn479,
     {{0x801, 1}, {0x800, 0x01E0}},
     0,
     ClockSource::kOscillator,
     0,
     0},
};

// Lets GoogleTest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const ClockCase& c, std::ostream* out) {
    *out << c.name;
}

class SamplingClockTest : public DriverTest, public ::testing::WithParamInterface<ClockCase> {};

// The model and the external clock are set before the board is opened and written, so the decode
// sees both.
TEST_P(SamplingClockTest, TheModuleRunsAtTheFrequencyTheWordsProgram) {
    const ClockCase& c = GetParam();
    rynsim::SetModel(Carrier::kPci, 0, c.model);
    rynsim::SetExternalClock(Carrier::kPci, 0, c.externalMHz);
    WriteRegisters(OpenPci(), c.writes);
    const rynsim::SamplingClock clock = rynsim::DecodedSamplingClock(Carrier::kPci, 0);
    EXPECT_EQ(clock.source, c.source);
    EXPECT_DOUBLE_EQ(clock.synthesizerMHz, c.synthesizerMHz);
    EXPECT_DOUBLE_EQ(clock.frequencyMHz, c.frequencyMHz);
}

// Each case name becomes the test name, so the names must stay unique and use only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Clocks, SamplingClockTest, ::testing::ValuesIn(kClockCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The 26 AD9510 words of registers 0x30 to 0x49.
std::vector<RegisterWrite> Ad9510Burst(const std::vector<uint16_t>& words) {
    // Word k goes to register 0x30 + k, so 26 words cover 0x30 to 0x49.
    std::vector<RegisterWrite> writes;
    for (uint32_t k = 0; k < words.size(); ++k) {
        writes.push_back({0x30 + k, words[k]});
    }
    return writes;
}

TEST_F(DriverTest, Ad9510BurstsOfRyn455DecodeToTheirVcxoLevelsAndDividers) {
    struct Case {
        const char* name;
        std::vector<uint16_t> words;
        double vcxoMHz;
        uint32_t ratios[8];
    };
    const Case cases[] = {
        // The default image: VCXO 245.76 MHz, clock divider 1.
        {"default",
         {0x0010, 0x0000, 0x0600, 0x0000, 0x0047, 0x0110, 0x00F4, 0,     0,
          0,      0,      0x0808, 0x0808, 0x0201, 0x0103, 0x0200, 0,     0,
          0,      0,      0,      0,      0x0011, 0x0011, 0x0025, 0x0100},
         245.76,
         {2, 2, 2, 2, 2, 2, 4, 4}},
        // VCXO 100 MHz bypasses the dividers; clock divider 7 (fields 0x32) under the bypass.
        {"vcxo 100 MHz, divider 7",
         {0x0010, 0x0000, 0x0000, 0x0005, 0x0047, 0x0008, 0x0001, 0,      0,
          0,      0,      0x0808, 0x0808, 0x0201, 0x0103, 0x0200, 0x8032, 0x8032,
          0x8032, 0x8032, 0x8000, 0x8000, 0x8011, 0x8011, 0x0025, 0x0100},
         100,
         {1, 1, 1, 1, 1, 1, 1, 1}},
        // VCXO 245.76 MHz, clock divider 7: 3 low and 4 high cycles.
        {"vcxo 245.76 MHz, divider 7",
         {0x0010, 0x0000, 0x0600, 0x0000, 0x0047, 0x0110, 0x00F4, 0,      0,
          0,      0,      0x0808, 0x0808, 0x0201, 0x0103, 0x0200, 0x0032, 0x0032,
          0x0032, 0x0032, 0,      0,      0x0011, 0x0011, 0x0025, 0x0100},
         245.76,
         {7, 7, 7, 7, 2, 2, 4, 4}},
    };
    IRynBoard* board = OpenPci();
    rynsim::SetModel(Carrier::kPci, 0, Model::kRyn455);
    // Before any burst the chip is reported as unwritten.
    EXPECT_FALSE(rynsim::DecodedAd9510(Carrier::kPci, 0).written);
    // The bursts are sent one after another without a reset between them. Each burst writes all 26
    // registers, so nothing from the previous case is left over.
    for (const Case& c : cases) {
        WriteRegisters(board, Ad9510Burst(c.words));
        const rynsim::Ad9510Settings chip = rynsim::DecodedAd9510(Carrier::kPci, 0);
        EXPECT_TRUE(chip.written) << c.name;
        EXPECT_NEAR(chip.vcxoMHz, c.vcxoMHz, 1e-9) << c.name;
        for (uint32_t i = 0; i < 8; ++i) {
            EXPECT_EQ(chip.dividerRatio[i], c.ratios[i]) << c.name << " output " << i;
        }
        // The expected output levels are the same for every case.
        const uint8_t levels[8] = {0x08, 0x08, 0x08, 0x08, 0x01, 0x02, 0x03, 0x01};
        for (uint32_t i = 0; i < 8; ++i) {
            EXPECT_EQ(chip.outputLevel[i], levels[i]) << c.name << " output " << i;
        }
    }
    // A module reset has to clear the decoded chip state along with the registers.
    board->ResetModule();
    EXPECT_FALSE(rynsim::DecodedAd9510(Carrier::kPci, 0).written) << "a reset clears the chip";
}

TEST_F(DriverTest, Cdcm7005BurstOfRyn412DecodesToItsDividers) {
    struct Case {
        const char* name;
        uint16_t adcWord14, word15;
        uint32_t adc, dac;
    };
    // The default image (dividers 2 and 1) and dividers 5 and 3.
    const Case cases[] = {{"default", 0x5070, 0xD24A, 2, 1}, {"5 and 3", 0xB070, 0xD6DD, 5, 3}};
    rynsim::SetModel(Carrier::kPci, 0, Model::kRyn412);
    IRynBoard* board = OpenPci();
    for (const Case& c : cases) {
        // Only registers 0x14 and 0x15 differ between the cases. The reference divider, feedback
        // divider and prescaler are therefore expected to be the same in both.
        WriteRegisters(board, {{0x10, 0xF7CC},
                               {0x11, 0x007F},
                               {0x12, 0x007C},
                               {0x13, 0x0000},
                               {0x14, c.adcWord14},
                               {0x15, c.word15},
                               {0x16, 0x003C}});
        const rynsim::Cdcm7005Settings chip = rynsim::DecodedCdcm7005(Carrier::kPci, 0);
        EXPECT_TRUE(chip.written);
        EXPECT_EQ(chip.referenceDivider, 2047u) << c.name;
        EXPECT_EQ(chip.feedbackDivider, 499u) << c.name;
        EXPECT_EQ(chip.prescalerCode, 4u) << c.name;
        // Outputs Y0 and Y4 carry the ADC divider, and Y1 to Y3 carry the DAC divider.
        const uint32_t outputs[5] = {c.adc, c.dac, c.dac, c.dac, c.adc};
        for (uint32_t y = 0; y < 5; ++y) {
            EXPECT_EQ(chip.outputDivider[y], outputs[y]) << c.name << " Y" << y;
        }
    }
}

// One Ryn448 DAC command as the driver sends it.
void DacCommand(std::vector<RegisterWrite>& out, uint16_t code, uint16_t address,
                std::initializer_list<uint16_t> data) {
    // Missing data words are zero. The address is masked to 10 bits for codes up to 3 and to 7
    // bits otherwise. Codes 6 and above send 0x905, 0x904 and 0x903 with the high word first;
    // lower codes send only 0x903, masked to 12 bits. Then 0x902 gets the first word, and the code
    // goes to 0x900 last, after all its operands.
    uint16_t d[4] = {};
    std::copy(data.begin(), data.end(), d);
    out.push_back({0x901, static_cast<uint16_t>(address & (code <= 3 ? 0x3FF : 0x7F))});
    if (code >= 6) {
        out.push_back({0x905, d[3]});
        out.push_back({0x904, d[2]});
        out.push_back({0x903, d[1]});
    } else {
        out.push_back({0x903, static_cast<uint16_t>(d[1] & 0xFFF)});
    }
    out.push_back({0x902, d[0]});
    out.push_back({0x900, code});
}

void LengthWord(std::vector<RegisterWrite>& out, uint16_t address, uint32_t select, uint32_t flag,
                uint32_t points) {
    // For example, 3 points, select 1 and flag 0 give 0x800000 | 0x400000 | 2 << 11 = 0xC01000. It
    // is sent as code 5 with the low half 0x1000 and the high half 0x00C0. Points of 0 would wrap
    // to a count field of 0x7FF.
    const uint32_t v = flag << 25 | select << 23 | 0x400000 | ((points - 1) & 0x7FF) << 11;
    DacCommand(out, 5, address,
               {static_cast<uint16_t>(v & 0xFFFF), static_cast<uint16_t>(v >> 16)});
}

// ConfigureDac (1, samples, points): the whole waveform load.
std::vector<RegisterWrite> WaveformLoad(const std::vector<int16_t>& samples, uint32_t points) {
    std::vector<RegisterWrite> out;
    // These five code-1 writes are the only chip writes the decoder records; the test expects five
    // of them, with 0x1C3 = 0x07E0 fourth.
    for (auto [a, d] : std::initializer_list<std::pair<uint16_t, uint16_t>>{
             {0x1B2, 0}, {0x1C0, 0}, {0x1C1, 0}, {0x1C3, 0x07E0}, {0x1C4, 0x0081}}) {
        DacCommand(out, 1, a, {d});
    }
    // Registers 0x10 and 0x20 are set to 0 before loading and set to 1 twice after it.
    DacCommand(out, 5, 0x10, {0});
    DacCommand(out, 5, 0x20, {0});
    // Point j of channel 1 takes samples 8j, 8j+2, 8j+4 and 8j+6, and channel 2 takes the odd
    // samples next to them. The channels therefore interleave sample by sample, which the test
    // undoes by splitting on i % 2.
    const auto point = [&](uint32_t channel, uint32_t j) {
        const size_t base = 8 * j + (channel == 1 ? 0 : 1);
        DacCommand(
            out, 7, channel == 1 ? 0x13 : 0x23,
            {static_cast<uint16_t>(samples[base]), static_cast<uint16_t>(samples[base + 2]),
             static_cast<uint16_t>(samples[base + 4]), static_cast<uint16_t>(samples[base + 6])});
    };
    // The passes run in the order channel 2 bank 0, channel 1 bank 0, channel 2 bank 1, then
    // channel 1 bank 1. Each pass sends the first point, then a length word with flag 1, then the
    // remaining points, which is points + 1 commands per pass.
    for (auto [channel, select] : {std::pair{2u, 0u}, {1u, 0u}, {2u, 1u}, {1u, 1u}}) {
        point(channel, 0);
        LengthWord(out, channel == 1 ? 0x12 : 0x22, select, 1, points);
        for (uint32_t j = 1; j < points; ++j) {
            point(channel, j);
        }
    }
    for (int twice = 0; twice < 2; ++twice) {
        DacCommand(out, 5, 0x10, {1});
        DacCommand(out, 5, 0x20, {1});
    }
    DacCommand(out, 5, 0x00, {0x0010});
    DacCommand(out, 5, 0x11, {0x0033});
    DacCommand(out, 5, 0x21, {0x0033});
    // The final length words, with flag 0, cover both banks of both channels.
    LengthWord(out, 0x12, 0, 0, points);
    LengthWord(out, 0x12, 1, 0, points);
    LengthWord(out, 0x22, 0, 0, points);
    LengthWord(out, 0x22, 1, 0, points);
    return out;
}

TEST_F(DriverTest, Ryn448PatternMemoryHoldsTheLoadedWaveformPerChannel) {
    rynsim::SetModel(Carrier::kPci, 0, Model::kRyn448);
    IRynBoard* board = OpenPci();
    for (const uint32_t points : {1u, 3u}) {
        // The reset unconfigures the module, so it is set configured again before loading.
        board->ResetModule();  // clears the DAC state
        rynsim::SetConfigured(Carrier::kPci, 0, true);
        std::vector<int16_t> samples(8 * points);
        for (size_t i = 0; i < samples.size(); ++i) {
            // Values run from -7000 upward in steps of 1000; with 1 point the eight samples are
            // -7000 to 0.
            samples[i] = static_cast<int16_t>(1000 * static_cast<int>(i) - 7000);
        }
        WriteRegisters(board, WaveformLoad(samples, points));
        WriteRegister(board, 9, 0x0010);  // EnableOutput (1)
        const rynsim::DacState dac = rynsim::DecodedDac(Carrier::kPci, 0);
        std::vector<int16_t> channel1;
        std::vector<int16_t> channel2;
        for (size_t i = 0; i < samples.size(); ++i) {
            (i % 2 == 0 ? channel1 : channel2).push_back(samples[i]);
        }
        for (uint32_t bank = 0; bank < 2; ++bank) {
            EXPECT_EQ(dac.channels[0].banks[bank].samples, channel1) << points << " bank " << bank;
            EXPECT_EQ(dac.channels[1].banks[bank].samples, channel2) << points << " bank " << bank;
            EXPECT_EQ(dac.channels[0].banks[bank].loadPoints, points);
            EXPECT_EQ(dac.channels[1].banks[bank].playPoints, points);
        }
        EXPECT_EQ(dac.channels[0].selectedBank, 1u);
        // This value equals the last length word sent to 0x22: select 1, flag 0, so 0x00C00000 |
        // (points - 1) << 11.
        EXPECT_EQ(dac.channels[1].lengthWord, 0x00C00000u | (points - 1) << 11);
        EXPECT_TRUE(dac.outputEnabled);
        // The count is 4 passes of points + 1 commands, plus 18: 5 chip writes, 2 clears, 4 sets,
        // 3 register writes and 4 final length words. With 3 points this gives 34.
        EXPECT_EQ(dac.commands.size(), 4 * (points + 1) + 18);
        ASSERT_EQ(dac.chipWrites.size(), 5u);
        EXPECT_EQ(dac.chipWrites[3], (std::pair<uint16_t, uint32_t>{0x1C3, 0x07E0}));
    }
}

}  // namespace
}  // namespace ryntest
