// SPDX-License-Identifier: LGPL-2.1-or-later
// What the module runs with after the words the host wrote to its clock chips and DAC, decoded
// from the word layouts (documented with the structures in RynSim.h), never from the formulas
// that made the words.
#include "Module.h"

namespace rynsim::detail {

namespace {

constexpr double kReferenceMHz = 10.0;

// Ratio of each AD9510 prescaler code (dual-modulus ones by their lower ratio).
constexpr uint32_t kAd9510Prescaler[8] = {1, 2, 2, 4, 8, 16, 32, 3};

// Example: 0x2990 has the marker bits 0x2800, mode 0 in bits 9-10 and value 0x190 = 400, giving
// 400; 0x2B90 sets mode 1 and gives 200. A word failing the checks gives 0.
double OscillatorFrequency(uint16_t word) {
    // Bits 11 and 13 mark a valid word; bits 12, 14 and 15 are clear.
    const uint32_t value = word & 0x1FF;
    if ((word & 0xF800) != 0x2800 || value < 200 || value > 510) {
        return 0;
    }
    switch ((word >> 9) & 3) {
        case 0:
            return value;
        case 1:
            return value / 2.0;
        case 2:
            return value / 4.0;
        default:
            return value * 2.0;
    }
}

}  // namespace

SamplingClock Module::DecodeSamplingClock() const {
    SamplingClock clock;
    clock.sourceCode = m_registers[0x801];
    // Source codes 0, 1 and 6 are known; any other is kUnknown, and the frequency then keeps its
    // default.
    switch (clock.sourceCode) {
        case 0:
            clock.source = ClockSource::kSynthesizer;
            break;
        case 1:
            clock.source = ClockSource::kOscillator;
            break;
        case 6:
            clock.source = ClockSource::kExternal;
            break;
        default:
            clock.source = ClockSource::kUnknown;
            break;
    }
    clock.oscillatorWord = m_registers[0x800];
    clock.oscillatorMHz = OscillatorFrequency(clock.oscillatorWord);
    bool counters = false;
    // Four 32-bit latches, the low half at 0x802 + 2k and the high half at 0x803 + 2k; the low two
    // bits tag the kind, and a later latch of the same kind overrides an earlier one.
    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t latch =
            static_cast<uint32_t>(m_registers[0x803 + 2 * k]) << 16 | m_registers[0x802 + 2 * k];
        clock.latches[k] = latch;
        if ((latch & 3) == 2) {
            clock.referenceDivider = (latch >> 2) & 0x3FFF;
        } else if ((latch & 3) == 3) {
            clock.counterA = (latch >> 2) & 0x7F;
            clock.counterB = (latch >> 9) & 0x1FFF;
            counters = true;
        }
    }
    // Example: R = 10, B = 3, A = 4 gives (96 + 4) * 10 / 10 = 100 MHz; without a counter latch or
    // with R = 0 the synthesizer frequency keeps its default.
    if (counters && clock.referenceDivider != 0) {
        clock.synthesizerMHz =
            (32.0 * clock.counterB + clock.counterA) * kReferenceMHz / clock.referenceDivider;
    }
    switch (clock.source) {
        case ClockSource::kOscillator:
            clock.frequencyMHz = clock.oscillatorMHz;
            break;
        case ClockSource::kSynthesizer:
            clock.frequencyMHz =
                m_model == Model::kRyn448 ? clock.synthesizerMHz / 2 : clock.synthesizerMHz;
            break;
        case ClockSource::kExternal:
            clock.frequencyMHz = m_externalClockMHz;
            break;
        case ClockSource::kUnknown:
            break;
    }
    return clock;
}

Ad9510Settings Module::DecodeAd9510() const {
    Ad9510Settings chip;
    // Words 0x30 to 0x49; the chip counts as written if any one of them was.
    for (uint32_t k = 0; k < 26; ++k) {
        chip.words[k] = m_registers[0x30 + k];
        chip.written = chip.written || m_written.test(0x30 + k);
    }
    const uint16_t* w = chip.words;
    chip.counterA = w[2] & 0x3F;
    chip.counterB = static_cast<uint32_t>((w[2] >> 8) & 0x1F) << 8 | (w[3] & 0xFF);
    chip.prescalerCode = (w[5] >> 2) & 7;
    chip.referenceDivider = static_cast<uint32_t>((w[5] >> 8) & 0x3F) << 8 | (w[6] & 0xFF);
    if (chip.referenceDivider != 0) {
        // Example: prescaler code 2 (ratio 2), B = 50, A = 0 and R = 1 give (2 * 50 + 0) * 10 / 1
        // = 1000 MHz.
        chip.vcxoMHz = (kAd9510Prescaler[chip.prescalerCode] * static_cast<double>(chip.counterB) +
                        chip.counterA) *
                       kReferenceMHz / chip.referenceDivider;
    }
    for (uint32_t i = 0; i < 4; ++i) {
        chip.outputLevel[2 * i] = static_cast<uint8_t>(w[0x0B + i] & 0xFF);
        chip.outputLevel[2 * i + 1] = static_cast<uint8_t>(w[0x0B + i] >> 8);
    }
    for (uint32_t i = 0; i < 8; ++i) {
        const uint16_t divider = w[0x10 + i];
        chip.dividerBypassed[i] = (divider & 0x8000) != 0;
        // The ratio is the low nibble plus the high nibble plus 2, so 0x0011 gives 4; with bit 15
        // set the divider is bypassed and the ratio is 1.
        chip.dividerRatio[i] =
            chip.dividerBypassed[i] ? 1 : (divider & 0xF) + ((divider >> 4) & 0xF) + 2;
    }
    return chip;
}

Cdcm7005Settings Module::DecodeCdcm7005() const {
    Cdcm7005Settings chip;
    for (uint32_t k = 0; k < 7; ++k) {
        chip.words[k] = m_registers[0x10 + k];
        chip.written = chip.written || m_written.test(0x10 + k);
    }
    const uint16_t* w = chip.words;
    // A 12-bit divider: the low byte of w[1] gives the high 8 bits, bits 12-15 of w[0] the low 4.
    chip.referenceDivider = static_cast<uint32_t>(w[1] & 0xFF) << 4 | ((w[0] >> 12) & 0xF);
    chip.feedbackDivider = (w[0] >> 2) & 0x3FF;
    chip.prescalerCode = (w[4] >> 10) & 7;
    for (uint32_t y = 0; y < 4; ++y) {
        chip.outputDivider[y] = (w[5] >> (3 * y)) & 7;
    }
    // The fifth output's divider sits in bits 13-15 of w[4], not in w[5].
    chip.outputDivider[4] = (w[4] >> 13) & 7;
    return chip;
}

DacState Module::Dac() const {
    DacState dac = m_dac;
    dac.commands = Trimmed(m_dac.commands);
    dac.chipWrites = Trimmed(m_dac.chipWrites);
    dac.controlWrites = Trimmed(m_dac.controlWrites);
    // Output enable is bit 4 of register 9; control is register 0 as last written.
    dac.outputEnabled = (m_registers[9] & 0x0010) != 0;
    dac.control = m_registers[0];
    return dac;
}

}  // namespace rynsim::detail
