// SPDX-License-Identifier: LGPL-2.1-or-later
// Ryn479: one I/Q ADC behind an 8-word serial register file, with a programmable sampling clock.
// The slot order and the record layout are part of the library's contract: do not reorder, insert
// or remove.
#pragma once

#include <cstddef>
#include <cstdint>

#include "IFRynFPGA.h"

struct Ryn479AdcSettings {
    uint8_t channelIOnly;        // "Channel I only ADC input", 0 or 1
    int32_t analogGain;          // 0 to 255
    int32_t offsetCompensation;  // 0 to 255
    uint8_t testMode;            // 0 or 1
    int32_t drda;                // 0 to 7
};

// The layout is what callers built against any version of this header pass.
static_assert(sizeof(Ryn479AdcSettings) == 20 && offsetof(Ryn479AdcSettings, testMode) == 12 &&
              offsetof(Ryn479AdcSettings, drda) == 16);

struct IFRyn479 : IFRynFPGA {
    // Register 0 := bit0 | bit1 << 1 | bit2 << 2.
    virtual void SetControl(bool bit0, bool bit1, bool bit2) = 0;
    // Computes the eight ADC words from the frequency and the settings and sends them.
    virtual void ConfigureAdc(const uint32_t* samplingFrequencyMHz,
                              const Ryn479AdcSettings* settings) = 0;
    // Programs the sampling clock and returns the frequency in MHz that the module now runs at.
    virtual uint32_t SetSamplingClock(uint32_t frequencyMHz, bool onBoardClock) = 0;
    // Arms a capture; with useBytes the module stops after the given byte count.
    virtual void StartAcquisition(uint32_t bytes, bool useBytes) = 0;
    // Ends a capture and drains what is left on the given link.
    virtual void StopAcquisition(uint32_t link) = 0;
    virtual void PulseRegister33() = 0;
    virtual void SetRegister34(uint16_t value) = 0;
    // Register 0x43 := mode for 1, 2 or 3, else 0.
    virtual void SetRegister43(uint32_t mode) = 0;
    virtual bool IsRegister0Set() = 0;
    // Answers of registers 0x20, 0x21, 0x28, 0x29, zero-extended.
    virtual void ReadRegisterSetA(uint32_t out[4]) = 0;
    // Answers of registers 0x22 to 0x25 and 0x2A to 0x2D, zero-extended.
    virtual void ReadRegisterSetB(uint32_t out[8]) = 0;
};

// Exports: the pointer type for a caller that binds the library by name, and the prototypes for
// one that links it. The close takes the object as the open returned it (any of its interfaces).
extern "C" {
using PFN_Ryn479Open = IFRyn479* (*)(uint32_t index);
RYN_API IFRyn479* Ryn479Open(uint32_t index);
RYN_API void Ryn479Close(IFRynFPGA* object);
}
