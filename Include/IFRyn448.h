// SPDX-License-Identifier: LGPL-2.1-or-later
// Ryn448: a two-channel DAC with a pattern memory and a programmable sampling clock. The slot order
// is part of the library's contract: do not reorder, insert or remove.
#pragma once

#include <cstdint>

#include "IFRynFPGA.h"

struct IFRyn448 : IFRynFPGA {
    // mode 0: the DAC's own output ("direct data"); mode 1: loads count points of 8 samples each
    // from samples into the pattern memory (count 1 to 2048, else 0x000C0009 before any write).
    virtual void ConfigureDac(uint32_t mode, const int16_t* samples, uint32_t count) = 0;
    // Programs the sampling clock and returns the frequency in MHz that the module now runs at.
    virtual uint32_t SetSamplingClock(uint32_t frequencyMHz, bool onBoardClock) = 0;
    virtual void EnableOutput(bool enable) = 0;
    // Register 0 := bit3 << 3 | bit1 << 1 | bit0.
    virtual void SetControl(bool bit3, bool bit1, bool bit0) = 0;
};

// Exports: the pointer type for a caller that binds the library by name, and the prototypes for
// one that links it. The close takes the object as the open returned it (any of its interfaces).
extern "C" {
using PFN_Ryn448Open = IFRyn448* (*)(uint32_t index);
RYN_API IFRyn448* Ryn448Open(uint32_t index);
RYN_API void Ryn448Close(IFRynFPGA* object);
}
