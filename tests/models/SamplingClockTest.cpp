// SPDX-License-Identifier: GPL-3.0-or-later
// The sampling clock that Ryn448 and Ryn479 share, through each model's SetSamplingClock: which
// source, oscillator word and synthesizer latches a request gives, what it returns, and the pause
// that lets the synthesizer settle.
#include <chrono>
#include <string>
#include <vector>

#include "ModelFixture.h"

namespace ryntest {
namespace {

using namespace std::chrono_literals;

std::vector<Reg> Source(uint16_t code) {
    return {{0x801, code}};
}
std::vector<Reg> Oscillator(uint16_t word) {
    return {{0x800, word}};
}
// Latches 0 and 1 are always zero; R and N go to latches 2 and 3, low half first.
std::vector<Reg> Latches(uint32_t r, uint32_t n) {
    return {{0x802, 0},
            {0x803, 0},
            {0x804, 0},
            {0x805, 0},
            {0x806, static_cast<uint16_t>(r & 0xFFFF)},
            {0x807, static_cast<uint16_t>(r >> 16)},
            {0x808, static_cast<uint16_t>(n & 0xFFFF)},
            {0x809, static_cast<uint16_t>(n >> 16)}};
}
constexpr uint32_t kR = 0x0002002A;
const std::vector<Reg> kSynthesizerOff = Latches(0, 0);
const std::vector<Reg> kOscillatorOff = Oscillator(0x2CC8);  // 0 is limited to 50 MHz
const std::vector<Reg> kClockReady = {{0x34, 1}};            // Ryn479 only

std::vector<uint32_t> Words(std::initializer_list<std::vector<Reg>> parts) {
    std::vector<Reg> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return WriteWords(all);
}

struct ClockCase {
    const char* model;
    uint32_t frequencyMHz;
    bool onBoard;
    uint32_t result;
    std::vector<uint32_t> words;
};

class SamplingClock : public ModelFixture {
protected:
    uint32_t SetClock(const std::string& model, uint32_t frequencyMHz, bool onBoard) {
        IFRynFPGA* object = Opened(model);
        if (model == "Ryn448") {
            return static_cast<IFRyn448*>(object)->SetSamplingClock(frequencyMHz, onBoard);
        }
        return static_cast<IFRyn479*>(object)->SetSamplingClock(frequencyMHz, onBoard);
    }

private:
    IFRynFPGA* Opened(const std::string& model) {
        if (m_model != model) {
            rynsim::SetModel(CarrierInUse(), BoardIndex(),
                             model == "Ryn448" ? rynsim::Model::kRyn448 : rynsim::Model::kRyn479);
            m_object = OpenByName(model);
            m_model = model;
        }
        return m_object;
    }
    std::string m_model;
    IFRynFPGA* m_object = nullptr;
};

TEST_F(SamplingClock, EachRequestProgramsItsSourceOscillatorAndSynthesizer) {
    const std::vector<ClockCase> cases = {
        // Ryn448: oscillator while 2 x f <= 960, else the synthesizer at 2 x f (960 to 1000).
        {"Ryn448", 480, true, 480, Words({Source(1), Oscillator(0x29E0), kSynthesizerOff})},
        {"Ryn448", 481, true, 481,
         Words({Source(0), Latches(kR, 0x3C0B), kOscillatorOff})},  // 962 MHz
        {"Ryn448", 500, false, 1000,
         Words({Source(0), Latches(kR, 0x3E23), kOscillatorOff, Source(6)})},
        {"Ryn448", 1200, true, 500,
         Words({Source(0), Latches(kR, 0x3E23), kOscillatorOff})},  // limited to 1000 MHz
        {"Ryn448", 100, true, 100, Words({Source(1), Oscillator(0x2AC8), kSynthesizerOff})},
        // The oscillator runs at even frequencies only: 101 programs 100 and says so.
        {"Ryn448", 101, true, 100, Words({Source(1), Oscillator(0x2AC8), kSynthesizerOff})},
        {"Ryn448", 0, true, 50, Words({Source(1), Oscillator(0x2CC8), kSynthesizerOff})},
        // 2 x 2^31 must not wrap round to 0 and pass for an oscillator frequency.
        {"Ryn448", 0x80000000, true, 500, Words({Source(0), Latches(kR, 0x3E23), kOscillatorOff})},
        // Ryn479: oscillator up to 600 MHz, synthesizer at f (600 to 1000), then register 0x34.
        {"Ryn479", 1200, true, 1000,
         Words({Source(0), Latches(kR, 0x3E23), kOscillatorOff, kClockReady})},
        {"Ryn479", 30, true, 50,
         Words({Source(1), Oscillator(0x2CC8), kSynthesizerOff, kClockReady})},
        {"Ryn479", 50, true, 50,
         Words({Source(1), Oscillator(0x2CC8), kSynthesizerOff, kClockReady})},
        {"Ryn479", 480, true, 480,
         Words({Source(1), Oscillator(0x29E0), kSynthesizerOff, kClockReady})},
        {"Ryn479", 600, true, 600,
         Words({Source(1), Oscillator(0x2F2C), kSynthesizerOff, kClockReady})},
        // The counter A may not exceed B: 601 MHz (B 18, A 25) can only be had as 594 MHz.
        {"Ryn479", 601, true, 594,
         Words({Source(0), Latches(kR, 0x244B), kOscillatorOff, kClockReady})},
        {"Ryn479", 640, true, 640,
         Words({Source(0), Latches(kR, 0x2803), kOscillatorOff, kClockReady})},
        {"Ryn479", 648, true, 648,
         Words({Source(0), Latches(kR, 0x2823), kOscillatorOff, kClockReady})},
        {"Ryn479", 500, false, 594,
         Words({Source(0), Latches(kR, 0x244B), kOscillatorOff, Source(6), kClockReady})},
    };
    for (const ClockCase& c : cases) {
        const std::string call = std::string(c.model) + " SetSamplingClock (" +
                                 std::to_string(c.frequencyMHz) + (c.onBoard ? ", 1)" : ", 0)");
        ClearWords();
        EXPECT_EQ(SetClock(c.model, c.frequencyMHz, c.onBoard), c.result) << call;
        ExpectWords(c.words, call);

        // The synthesizer is given 100 ms to settle before anything else is sent.
        const std::vector<uint32_t> sent = SentWords();
        const std::vector<Clock::time_point> times = SentTimes();
        for (size_t i = 0; i + 1 < sent.size(); ++i) {
            if (sent[i] == WriteWord(0x809, static_cast<uint16_t>(sent[i] & 0xFFFF))) {
                EXPECT_GE(times[i + 1] - times[i], 100ms) << call << ": after the latches";
            }
        }
    }
}

// What the module decoded from those words: the source it switched to and the frequency its
// converter now runs at, which is what SetSamplingClock reported.
TEST_F(SamplingClock, TheModuleRunsAtTheFrequencyReported) {
    using rynsim::ClockSource;
    struct Decoded {
        const char* model;
        uint32_t frequencyMHz;
        bool onBoard;
        ClockSource source;
        double runsAtMHz;
    };
    const Decoded cases[] = {
        {"Ryn448", 480, true, ClockSource::kOscillator, 480},
        {"Ryn448", 481, true, ClockSource::kSynthesizer, 481},
        {"Ryn448", 101, true, ClockSource::kOscillator, 100},
        {"Ryn448", 1200, true, ClockSource::kSynthesizer, 500},
        {"Ryn448", 20, true, ClockSource::kOscillator, 50},
        {"Ryn479", 648, true, ClockSource::kSynthesizer, 648},
        {"Ryn479", 30, true, ClockSource::kOscillator, 50},
        {"Ryn479", 1200, true, ClockSource::kSynthesizer, 1000},
        {"Ryn479", 600, true, ClockSource::kOscillator, 600},
        {"Ryn479", 601, true, ClockSource::kSynthesizer, 594},
        {"Ryn479", 950, true, ClockSource::kSynthesizer, 950},
    };
    for (const Decoded& c : cases) {
        const std::string call =
            std::string(c.model) + " SetSamplingClock (" + std::to_string(c.frequencyMHz) + ")";
        const uint32_t reported = SetClock(c.model, c.frequencyMHz, c.onBoard);
        const rynsim::SamplingClock clock = rynsim::DecodedSamplingClock(CarrierInUse(), 0);
        EXPECT_EQ(clock.source, c.source) << call;
        EXPECT_EQ(clock.frequencyMHz, c.runsAtMHz) << call;
        EXPECT_EQ(clock.frequencyMHz, reported) << call << ": reported";
    }
}

// On the external clock the module runs at its input; the synthesizer is left programmed, and the
// operation reports the synthesizer's frequency (not halved on a Ryn448).
TEST_F(SamplingClock, OnTheExternalClockTheModuleRunsAtItsInput) {
    rynsim::SetExternalClock(CarrierInUse(), 0, 250);
    for (const char* model : {"Ryn448", "Ryn479"}) {
        const uint32_t reported = SetClock(model, 500, false);
        const rynsim::SamplingClock clock = rynsim::DecodedSamplingClock(CarrierInUse(), 0);
        EXPECT_EQ(clock.source, rynsim::ClockSource::kExternal) << model;
        EXPECT_EQ(clock.frequencyMHz, 250) << model;
        EXPECT_EQ(clock.synthesizerMHz, reported) << model;
    }
}

}  // namespace
}  // namespace ryntest
