// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <cstdint>

namespace ryn::platform {

// The code of the calling thread's last failed platform call (a system error number).
uint32_t LastError();
void SetLastError(uint32_t code);

}  // namespace ryn::platform
