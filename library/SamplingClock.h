// SPDX-License-Identifier: LGPL-2.1-or-later
// The sampling clock that Ryn448 and Ryn479 share: a programmable oscillator, a PLL synthesizer
// and a clock source switch behind the same registers. The two boards differ only in the ranges
// and in how the synthesizer relates to the sampling frequency, which their rows below say.
#pragma once

#include <cstdint>

#include "IFRynFPGA.h"

struct SamplingClockModel {
    uint32_t oscillatorMaxMHz;   // the oscillator runs from 50 MHz up to this
    uint32_t synthesizerMinMHz;  // the synthesizer runs from this up to 1000 MHz
    // The synthesizer runs at this multiple of the sampling frequency; on the on-board clock the
    // module divides it down again.
    uint32_t synthesizerFactor;
    // On the on-board clock the oscillator serves while factor x frequency is at most this.
    uint32_t oscillatorUpToMHz;
};

//                                       oscillator  synthesizer  factor  oscillator while
//                                       up to       from                 factor x f <=
inline constexpr SamplingClockModel kRyn448Clock{500, 960, 2, 960};
inline constexpr SamplingClockModel kRyn479Clock{950, 600, 1, 600};

// Clock source codes of register 0x801.
inline constexpr uint16_t kClockSynthesizer = 0;
inline constexpr uint16_t kClockOscillator = 1;
inline constexpr uint16_t kClockExternal = 6;

struct SynthesizerSetting {
    uint32_t r;          // reference latch
    uint32_t n;          // counter latch
    uint32_t resultMHz;  // the frequency these latches program
};

// Programs the clock for a sampling frequency and returns the frequency the module then samples
// at (on the external clock: the synthesizer's frequency, as the boards have always reported).
uint32_t SetSamplingClock(IFRynFPGA& module, const SamplingClockModel& model, uint32_t frequencyMHz,
                          bool onBoardClock);

void SelectClockSource(IFRynFPGA& module, uint16_t code);
// Programs the oscillator for frequencyMHz, limited to its range, and returns the frequency the
// programmed word gives (the oscillator only runs at even frequencies).
uint32_t SetOscillator(IFRynFPGA& module, const SamplingClockModel& model, uint32_t frequencyMHz);
// Programs the synthesizer for frequencyMHz, limited to its range (0 switches it off), waits for
// it to settle and returns the frequency it was set to.
uint32_t SetSynthesizer(IFRynFPGA& module, const SamplingClockModel& model, uint32_t frequencyMHz);
void WriteSynthesizerLatches(IFRynFPGA& module, uint32_t latch0, uint32_t latch1, uint32_t latch2,
                             uint32_t latch3);

// The oscillator's control word for a frequency (0 when no divider setting reaches it), and the
// frequency a control word programs (0 for the word 0).
uint16_t OscillatorWord(uint32_t frequencyMHz);
uint32_t OscillatorFrequency(uint16_t word);
SynthesizerSetting SynthesizerWords(uint32_t frequencyMHz);
