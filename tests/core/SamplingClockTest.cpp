// SPDX-License-Identifier: GPL-3.0-or-later
// The words of the shared sampling clock that no single model request reaches: the oscillator's
// divider ranges, and the synthesizer counters outside the models' ranges.
#include <gtest/gtest.h>

#include "SamplingClock.h"

namespace {

TEST(OscillatorWord, EachRangeScalesTheFrequencyInto200To510) {
    struct Case {
        uint32_t frequencyMHz;
        uint16_t word;
        uint32_t programmedMHz;
    };
    const Case cases[] = {
        {50, 0x2CC8, 50},   {100, 0x2AC8, 100}, {101, 0x2AC8, 100}, {480, 0x29E0, 480},
        {648, 0x2F44, 648}, {649, 0x2F44, 648}, {200, 0x28C8, 200}, {510, 0x29FE, 510},
        {511, 0x29FE, 510}, {512, 0x2F00, 512}, {950, 0x2FDB, 950}, {1020, 0x2FFE, 1020},
        {1022, 0, 0},       {48, 0, 0},         {0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OscillatorWord(c.frequencyMHz), c.word) << c.frequencyMHz << " MHz";
        EXPECT_EQ(OscillatorFrequency(c.word), c.programmedMHz) << c.frequencyMHz << " MHz";
    }
}

TEST(SynthesizerWords, CountersAndTheFrequencyTheyGive) {
    struct Case {
        uint32_t frequencyMHz;
        uint32_t n;
        uint32_t resultMHz;
    };
    const Case cases[] = {
        {640, 0x2803, 640},      {600, 0x244B, 594},  // B 18, A 24: A limited to B
        {607, 0x244B, 594},      {608, 0x2603, 608}, {1000, 0x3E23, 1000},
        {962, 0x3C0B, 962},      {100, 0x060F, 99},  // A limited to B: 3 x 32 + 3
        {50, 0x0603, 96},                            // B below 3: B = 3, A = 0
        {0, 0x0603, 96},                             //
        {70000, 0xFFFFF, 65631},  // B above 2047: A from f - 65504, limited to 127
    };
    for (const Case& c : cases) {
        const SynthesizerSetting setting = SynthesizerWords(c.frequencyMHz);
        EXPECT_EQ(setting.r, 0x0002002Au) << c.frequencyMHz << " MHz";
        EXPECT_EQ(setting.n, c.n) << c.frequencyMHz << " MHz";
        EXPECT_EQ(setting.resultMHz, c.resultMHz) << c.frequencyMHz << " MHz";
    }
}

}  // namespace
