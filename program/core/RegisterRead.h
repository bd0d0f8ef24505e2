// SPDX-License-Identifier: GPL-3.0-or-later
// A register read over the generic object, as the library's register read makes it: the read word
// on the command port, then the answer word within the register time-out.
#pragma once

#include <cstdint>
#include <functional>

#include "IFRynFPGA.h"

namespace zentrim {

// `sent` is told the read word once it went out. The object's own time-out is put back, whatever
// happens; a failed transfer throws RYNExc.
uint16_t ReadRegister(IFRynFPGA& fpga, uint32_t address,
                      const std::function<void(uint32_t word)>& sent = {});

}  // namespace zentrim
