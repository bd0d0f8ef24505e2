// SPDX-License-Identifier: GPL-3.0-or-later
// The Ryn448 DAC output: the module's own pattern ("direct data") or a test waveform generated on
// the host and loaded into the DAC's pattern memory ("memory data"), at a sampling clock from the
// on-board clock or the external input.
#pragma once

#include <cstdint>
#include <string>

#include "IFRyn448.h"
#include "ModuleFlows.h"

namespace zentrim {

inline constexpr uint32_t kRyn448DirectData = 0;
inline constexpr uint32_t kRyn448MemoryData = 1;
// Points the pattern memory holds (each point is four samples per channel).
inline constexpr uint32_t kRyn448MaxPoints = 2048;
inline constexpr int32_t kRyn448Amplitude = 32767;

// The page's values as its controls give them; the configuration returns the frequencies reached
// in the first two.
struct Ryn448Parameters {
    uint32_t samplingFrequency = 500;  // MHz
    float signalFrequency = 20.83f;    // MHz
    uint8_t onBoardClock = 1;
    uint32_t signalSelection = 0;  // waveform type
    uint32_t memoryData = kRyn448DirectData;
};

// Points of 8 samples in one period of the signal at twice the sampling frequency (at least 1),
// computed in double so that no count wraps; false when the result is not a number or beyond
// what the pattern memory holds.
bool Ryn448WaveformPoints(uint32_t samplingFrequency, float signalFrequency, uint32_t* points);

// The signal frequency as the page writes it back: two decimals, or as many more as it takes for
// the text, read again at this sampling frequency, to give the same number of points.
std::string Ryn448SignalText(uint32_t samplingFrequency, float signalFrequency);

// Each returns 0 on success and 1 on failure; a module failure is logged as "ERROR: <text>".
// samplingFrequency comes back as the frequency the module runs at, signalFrequency as the one
// that fits a whole number of points.
uint32_t ConfigureOutput(IFRyn448* module, ILogSink& log, uint32_t memoryData,
                         uint32_t* samplingFrequency, float* signalFrequency,
                         uint32_t signalSelection, bool onBoardClock);
uint32_t ConfigureDirectData(IFRyn448* module, ILogSink& log, uint32_t* samplingFrequency,
                             bool onBoardClock);
uint32_t ConfigureMemoryData(IFRyn448* module, ILogSink& log, uint32_t* samplingFrequency,
                             float* signalFrequency, uint32_t signalSelection, bool onBoardClock);

}  // namespace zentrim
