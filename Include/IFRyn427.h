// SPDX-License-Identifier: LGPL-2.1-or-later
// Ryn427: a memory module that plays a block of its memory to the host link or the MXB bus. The
// slot order is part of the library's contract: do not reorder, insert or remove.
#pragma once

#include <cstdint>

#include "IFRynFPGA.h"

struct IFRyn427 : IFRynFPGA {
    // Programs the block length in bytes and the memory start address.
    virtual void SetupPlayback(uint32_t bytes, uint32_t address) = 0;
    // Starts moving the programmed block.
    virtual void StartPlayback() = 0;
    // Fills the module memory sample by sample; a null buffer or a count of 0 does nothing.
    virtual void WriteMemory(const uint32_t* samples, uint32_t bytes) = 0;
};

// Exports: the pointer type for a caller that binds the library by name, and the prototypes for
// one that links it. The close takes the object as the open returned it (any of its interfaces).
extern "C" {
using PFN_Ryn427Open = IFRyn427* (*)(uint32_t index);
RYN_API IFRyn427* Ryn427Open(uint32_t index);
RYN_API void Ryn427Close(IFRynFPGA* object);
}
