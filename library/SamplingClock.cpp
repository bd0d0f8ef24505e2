// SPDX-License-Identifier: LGPL-2.1-or-later
#include "SamplingClock.h"

#include <algorithm>
#include <limits>

#include "Thread.h"

namespace {

constexpr uint32_t kOscillatorMinMHz = 50;
constexpr uint32_t kSynthesizerMaxMHz = 1000;
constexpr uint32_t kSynthesizerSettleMs = 100;

constexpr uint32_t kRegOscillator = 0x800;
constexpr uint32_t kRegClockSource = 0x801;
constexpr uint32_t kRegFirstLatch = 0x802;  // four latches, two registers each, low half first

// The oscillator word: a range prefix and the frequency scaled into 200 to 510.
struct OscillatorRange {
    uint16_t prefix;
    uint32_t multiply;  // word value = frequency x multiply / divide
    uint32_t divide;
};
// Tried in order, so the first range whose scaled value lands in 200 to 510 wins: 100 MHz gives
// 100 under x1, too low, then 200 under x2, so its word is 0x2A00 | 200.
constexpr OscillatorRange kOscillatorRanges[] = {
    // prefix   x   /
    {0x2800, 1, 1},
    {0x2A00, 2, 1},
    {0x2C00, 4, 1},
    {0x2E00, 1, 2},
};
constexpr uint32_t kOscillatorValueMin = 200;
constexpr uint32_t kOscillatorValueMax = 510;
// The value never exceeds 510, so it fits the nine bits this mask leaves below the prefix.
constexpr uint16_t kOscillatorPrefixMask = 0xFE00;

constexpr uint32_t kSynthesizerReference = 0x0002002A;

// The address goes in the top 16 bits and the value in the low 16, so a wider value loses its
// upper half; that is why latches go out as two halves.
void WriteRegisterValue(IFRynFPGA& module, uint32_t address, uint32_t value) {
    module.WriteRegister(address << 16 | (value & 0xFFFF));
}

}  // namespace

uint32_t SetSamplingClock(IFRynFPGA& module, const SamplingClockModel& model, uint32_t frequencyMHz,
                          bool onBoardClock) {
    // Widened, so that a huge request cannot wrap round into the oscillator's range.
    const uint64_t synthesizerMHz = uint64_t{frequencyMHz} * model.synthesizerFactor;
    const auto synthesizerRequest = static_cast<uint32_t>(
        std::min<uint64_t>(synthesizerMHz, std::numeric_limits<uint32_t>::max()));
    // With kRyn448Clock, 400 MHz on the on-board clock needs 800 <= 960, so the oscillator runs at
    // 400; 600 MHz needs 1200, so the synthesizer is asked for 1200, clamped to 1000, and 1000 / 2
    // = 500 is returned.
    if (onBoardClock && synthesizerMHz <= model.oscillatorUpToMHz) {
        SelectClockSource(module, kClockOscillator);
        const uint32_t result = SetOscillator(module, model, frequencyMHz);
        SetSynthesizer(module, model, 0);
        return result;
    }
    SelectClockSource(module, kClockSynthesizer);
    uint32_t result = SetSynthesizer(module, model, synthesizerRequest);
    // The clamp in SetOscillator lifts 0 to 50 MHz, so the unused oscillator is programmed at its
    // minimum.
    SetOscillator(module, model, 0);
    if (onBoardClock) {
        result /= model.synthesizerFactor;
    } else {
        SelectClockSource(module, kClockExternal);
    }
    return result;
}

void SelectClockSource(IFRynFPGA& module, uint16_t code) {
    WriteRegisterValue(module, kRegClockSource, code);
}

uint32_t SetOscillator(IFRynFPGA& module, const SamplingClockModel& model, uint32_t frequencyMHz) {
    const uint32_t limited = std::clamp(frequencyMHz, kOscillatorMinMHz, model.oscillatorMaxMHz);
    const uint16_t word = OscillatorWord(limited);
    WriteRegisterValue(module, kRegOscillator, word);
    return OscillatorFrequency(word);
}

uint32_t SetSynthesizer(IFRynFPGA& module, const SamplingClockModel& model, uint32_t frequencyMHz) {
    const uint32_t limited = std::clamp(frequencyMHz, model.synthesizerMinMHz, kSynthesizerMaxMHz);
    // For a request of 0 the latches stay zero, yet resultMHz is the clamped minimum, not 0.
    SynthesizerSetting setting{0, 0, limited};
    if (frequencyMHz != 0) {
        setting = SynthesizerWords(limited);
    }
    // Latches 0 and 1 are always zero; the wait below follows every write, including a switch-off.
    WriteSynthesizerLatches(module, 0, 0, setting.r, setting.n);
    ryn::platform::SleepMs(kSynthesizerSettleMs);
    return setting.resultMHz;
}

void WriteSynthesizerLatches(IFRynFPGA& module, uint32_t latch0, uint32_t latch1, uint32_t latch2,
                             uint32_t latch3) {
    const uint32_t latches[] = {latch0, latch1, latch2, latch3};
    uint32_t address = kRegFirstLatch;
    for (const uint32_t latch : latches) {
        WriteRegisterValue(module, address++, latch & 0xFFFF);
        WriteRegisterValue(module, address++, latch >> 16);
    }
}

uint16_t OscillatorWord(uint32_t frequencyMHz) {
    // Clearing bit 0 rounds odd requests down: 401 becomes 400, which the x1 range takes as it is.
    const uint32_t even = frequencyMHz & ~1u;
    for (const OscillatorRange& range : kOscillatorRanges) {
        const uint64_t value = uint64_t{even} * range.multiply / range.divide;
        if (value >= kOscillatorValueMin && value <= kOscillatorValueMax) {
            return static_cast<uint16_t>(range.prefix | value);
        }
    }
    // Only an even frequency below 50 or above 1020 falls through every range.
    return 0;
}

uint32_t OscillatorFrequency(uint16_t word) {
    const auto prefix = static_cast<uint16_t>(word & kOscillatorPrefixMask);
    const uint32_t value = word & static_cast<uint16_t>(~kOscillatorPrefixMask);
    for (const OscillatorRange& range : kOscillatorRanges) {
        if (range.prefix == prefix) {
            // The inverse of the scaling in OscillatorWord: 475 under prefix 0x2E00 gives 475 x 2
            // / 1 = 950. The word 0 matches no prefix.
            return value * range.divide / range.multiply;
        }
    }
    return 0;
}

SynthesizerSetting SynthesizerWords(uint32_t frequencyMHz) {
    // The frequency splits as b x 32 + a, with a limited to 127 and to b, so the result can fall
    // below the request: 600 gives b 18 and a 24, cut to 18, so 594.
    uint32_t b = frequencyMHz >> 5;
    uint32_t a = frequencyMHz & 31;
    if (b > 2047) {
        b = 2047;
        a = static_cast<uint32_t>(static_cast<float>(frequencyMHz) - 65504.0f);
        a = std::min(std::min(a, 127u), b);
    } else if (b < 3) {
        // Below 96 MHz, b 3 with a 0 gives 96.
        b = 3;
        a = 0;
    } else {
        a = std::min(std::min(a, 127u), b);
    }
    // The counter latch puts b above a seven-bit a and shifts both past two low bits set to 3: for
    // 1000, b 31 and a 8 give 15907.
    return {kSynthesizerReference, ((b << 7 | a) << 2) | 3, b * 32 + a};
}
