// SPDX-License-Identifier: LGPL-2.1-or-later
// Ryn455: four ADCs in two pairs clocked by an AD9510 fed from one of two VCXOs. The slot order
// and the record layout are part of the library's contract: do not reorder, insert or remove.
#pragma once

#include <cstddef>
#include <cstdint>

#include "IFRynFPGA.h"

// Register 0x1C. Of each 8-bit flag only bit 0 counts.
struct Ryn455Control {
    uint8_t reserved0;           // bit 0; callers pass 0
    uint8_t externalClock;       // bit 1
    uint8_t triggerInvertingAB;  // bit 3
    uint8_t externalTriggerAB;   // bit 4
    uint8_t triggerInvertingCD;  // bit 6
    uint8_t externalTriggerCD;   // bit 7
    int32_t channelSelectionAB;  // bits 8-9
    int32_t channelSelectionCD;  // bits 10-11
    uint8_t dataFormatAB;        // bit 12
    uint8_t dataFormatCD;        // bit 13
};

// The layout is what callers built against any version of this header pass.
static_assert(sizeof(Ryn455Control) == 20 && offsetof(Ryn455Control, channelSelectionAB) == 8 &&
              offsetof(Ryn455Control, dataFormatAB) == 16);

inline constexpr uint32_t kRyn455Vcxo100MHz = 0;
inline constexpr uint32_t kRyn455Vcxo245MHz = 1;

struct IFRyn455 : IFRynFPGA {
    virtual void ResetDevices() = 0;
    // Rebuilds the register image (ADC words, AD9510 words, register 0x1D) and sends it.
    virtual void ConfigureConverters(uint32_t testMode, uint32_t vcxo, uint32_t clockDivider) = 0;
    // Writes register 0x1C with both pairs' acquisition disabled.
    virtual void SetControl(const Ryn455Control* control) = 0;
    // Programs the byte count of the capture and arms it.
    virtual void StartAcquisition(const Ryn455Control* control, uint32_t bytes) = 0;
};

// Exports: the pointer type for a caller that binds the library by name, and the prototypes for
// one that links it. The close takes the object as the open returned it (any of its interfaces).
extern "C" {
using PFN_Ryn455Open = IFRyn455* (*)(uint32_t index);
RYN_API IFRyn455* Ryn455Open(uint32_t index);
RYN_API void Ryn455Close(IFRynFPGA* object);
}
