// SPDX-License-Identifier: LGPL-2.1-or-later
// What each carrier driver of this project says of itself, the simulated ones and the network
// ones alike: its version and build, and the text of an error code (the code table's).
#pragma once

#include <cstdint>

#include "RynExc.h"

namespace ryn::driver {

inline constexpr uint32_t kDllVersion = 0x00010000;
inline constexpr uint32_t kDllBuild = 1;
inline constexpr uint32_t kPluginVersion = 0x00010000;

inline intptr_t ErrorText(uint32_t code) {
    RYNExc record{};
    record.nCode = code;
    return reinterpret_cast<intptr_t>(GetErrorText(record));
}

}  // namespace ryn::driver
