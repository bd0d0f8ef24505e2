// SPDX-License-Identifier: LGPL-2.1-or-later
// Ryn586: four ADCs in two pairs, each with a clock manager that must lock, and a clock chip that
// is programmed, read back and waited for. The slot order and the record layout are part of the
// library's contract: do not reorder, insert or remove.
#pragma once

#include <cstddef>
#include <cstdint>

#include "IFRynFPGA.h"

struct Ryn586ClockSettings {
    uint8_t reserved0;
    uint8_t lockBypass;  // bit 0: bypass the clock chip's lock and skip the wait for it
    int32_t reserved4;
    int32_t outputSelect;  // 0 to 4
};

// The layout is what callers built against any version of this header pass.
static_assert(sizeof(Ryn586ClockSettings) == 12 && offsetof(Ryn586ClockSettings, lockBypass) == 1 &&
              offsetof(Ryn586ClockSettings, outputSelect) == 8);

// Results of ConfigureModule; GetStatusText gives their texts.
inline constexpr uint32_t kRyn586Ok = 0;
inline constexpr uint32_t kRyn586ClockReadBack = 1;
inline constexpr uint32_t kRyn586ClockNotLocked = 2;
inline constexpr uint32_t kRyn586DcmAbNotLocked = 3;
inline constexpr uint32_t kRyn586DcmCdNotLocked = 4;

struct IFRyn586 : IFRynFPGA {
    // Register 1 := 0x0008, then 0x0000.
    virtual void ResetDevices() = 0;
    // Programs the clock chip and the ADCs and waits for the locks; returns 0 or the code of the
    // first check that failed.
    virtual uint32_t ConfigureModule(uint32_t adcMode, const Ryn586ClockSettings* settings) = 0;
    // Reads bytes of pair AB (resp. CD) samples and splits them per channel; 0 ok, 1 out of memory.
    virtual uint32_t ReadChannelsAB(uint32_t bytes, int16_t* outA, int16_t* outB) = 0;
    virtual uint32_t ReadChannelsCD(uint32_t bytes, int16_t* outC, int16_t* outD) = 0;
    virtual uint16_t ReadRegister1() = 0;
    // Static text of a ConfigureModule result.
    virtual const char* GetStatusText(uint32_t code) = 0;
};

// Exports: the pointer type for a caller that binds the library by name, and the prototypes for
// one that links it. The close takes the object as the open returned it (any of its interfaces).
extern "C" {
using PFN_Ryn586Open = IFRyn586* (*)(uint32_t index);
RYN_API IFRyn586* Ryn586Open(uint32_t index);
RYN_API void Ryn586Close(IFRynFPGA* object);
}
