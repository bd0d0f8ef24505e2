// SPDX-License-Identifier: LGPL-2.1-or-later
// Ryn463: a module with no operations beyond the common ones. The interface exists so that callers
// hold a pointer of the model's own type.
#pragma once

#include <cstdint>

#include "IFRynFPGA.h"

struct IFRyn463 : IFRynFPGA {};

// Exports: the pointer type for a caller that binds the library by name, and the prototypes for
// one that links it. The close takes the object as the open returned it (any of its interfaces).
extern "C" {
using PFN_Ryn463Open = IFRyn463* (*)(uint32_t index);
RYN_API IFRyn463* Ryn463Open(uint32_t index);
RYN_API void Ryn463Close(IFRynFPGA* object);
}
