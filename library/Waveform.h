// SPDX-License-Identifier: LGPL-2.1-or-later
// Periodic test signals for DAC modules, as 32-bit integer samples from 0 to twice the amplitude.
#pragma once

#include <cstdint>

namespace ryn {

enum WaveformType : uint32_t {
    kWaveSine = 0,
    kWaveTriangle = 1,
    kWaveSquare = 2,
    kWaveRisingRamp = 3,
    kWaveFallingRamp = 4,
};

// Fills bytes / 4 samples of one period sampleRate / signalFreq long (in samples). An unknown type
// does nothing; a null buffer or no bytes raises 0x000C0003; a zero rate or frequency zeroes all
// the bytes.
void GenerateWaveform(uint32_t type, int32_t amplitude, float sampleRate, float signalFreq,
                      int32_t* buffer, uint32_t bytes);

}  // namespace ryn
