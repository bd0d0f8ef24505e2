// SPDX-License-Identifier: LGPL-2.1-or-later
// Ryn412: two ADCs and two DACs clocked by an AD9510 or a CDCM7005 clock chip. The slot order and
// the record layouts are part of the library's contract: do not reorder, insert or remove.
#pragma once

#include <cstddef>
#include <cstdint>

#include "IFRynFPGA.h"

// Register 0x1C. Of each 8-bit flag only bit 0 counts.
struct Ryn412Control {
    uint8_t reserved0;         // bit 0; callers pass 0
    uint8_t externalClock;     // bit 1
    uint8_t triggerInverting;  // bit 4
    uint8_t externalTrigger;   // bit 5
    int32_t channelSelection;  // bits 8-9: 1 channel A, 2 channel B, 3 both
    uint8_t dataFormat;        // bit 2
};

// DAC offset (11 bits) and gain (12 bits) of each channel.
struct Ryn412Levels {
    int32_t offsetA;
    int32_t gainA;
    int32_t offsetB;
    int32_t gainB;
};

// 3-bit divider codes of the clock chip's ADC and DAC outputs.
struct Ryn412Dividers {
    int32_t adcDivider;
    int32_t dacDivider;
};

// The layout is what callers built against any version of this header pass.
static_assert(sizeof(Ryn412Control) == 12 && offsetof(Ryn412Control, channelSelection) == 4 &&
              offsetof(Ryn412Control, dataFormat) == 8);
static_assert(sizeof(Ryn412Levels) == 16 && sizeof(Ryn412Dividers) == 8);

inline constexpr uint32_t kRyn412ClockChipAd9510 = 0;
inline constexpr uint32_t kRyn412ClockChipCdcm7005 = 1;

struct IFRyn412 : IFRynFPGA {
    // Resets the ADCs, the DACs and the given clock chip (0 AD9510, 1 CDCM7005).
    virtual void ResetDevices(uint32_t clockChip) = 0;
    // Rebuilds the register image from the arguments (null records take their defaults) and sends
    // it. A clock chip other than 0 or 1 raises 0x000C0006 before anything is sent.
    virtual void ConfigureConverters(uint32_t testMode, const Ryn412Levels* levels,
                                     uint32_t clockChip, const Ryn412Dividers* dividers,
                                     uint32_t vcxo) = 0;
    // Writes register 0x1C with acquisition disabled (null: both channels, all flags clear).
    virtual void SetControl(const Ryn412Control* control) = 0;
    // Arms a capture with the given control settings.
    virtual void StartAcquisition(const Ryn412Control* control) = 0;
};

// Exports: the pointer type for a caller that binds the library by name, and the prototypes for
// one that links it. The close takes the object as the open returned it (any of its interfaces).
extern "C" {
using PFN_Ryn412Open = IFRyn412* (*)(uint32_t index);
RYN_API IFRyn412* Ryn412Open(uint32_t index);
RYN_API void Ryn412Close(IFRynFPGA* object);
}
