// Ryn436: a module with no operations beyond the common ones. The interface exists so that callers
// hold a pointer of the model's own type.
#pragma once

#include <cstdint>

#include "IFRynFPGA.h"

struct IFRyn436 : IFRynFPGA {};

extern "C" {
using PFN_Ryn436Open = IFRyn436* (*)(uint32_t index);
}
