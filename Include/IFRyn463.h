// Ryn463: a module with no operations beyond the common ones. The interface exists so that callers
// hold a pointer of the model's own type.
#pragma once

#include <cstdint>

#include "IFRynFPGA.h"

struct IFRyn463 : IFRynFPGA {};

extern "C" {
using PFN_Ryn463Open = IFRyn463* (*)(uint32_t index);
}
