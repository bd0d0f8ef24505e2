// SPDX-License-Identifier: LGPL-2.1-or-later
// Driver error codes the simulated carriers raise beyond those the module library names.
#pragma once

#include <cstdint>

#include "RynErrorCodes.h"

namespace rynsim {

// A board that has gone away answers every call with this.
inline constexpr uint32_t kErrBoardGone = 0x000B0003;
// A blocked USB read or write ended by the USB cancel.
inline constexpr uint32_t kErrUsbCancelled = ryn::kErrDriverCancelled;

}  // namespace rynsim
