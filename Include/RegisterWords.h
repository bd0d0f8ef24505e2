// SPDX-License-Identifier: LGPL-2.1-or-later
// The register command words on the command port, as the library sends them and as callers that
// talk to the port directly (a replay of recorded words) must send them.
#pragma once

#include <cstdint>

namespace ryn {

inline constexpr uint32_t kRegisterWriteCommand = 0x10000000;
inline constexpr uint32_t kRegisterReadCommand = 0x20000000;
inline constexpr uint32_t kRegisterCommandMask = 0xF0000000;
// A register transfer never waits longer than this, whatever the object's time-out.
inline constexpr uint32_t kRegisterTimeoutMs = 1000;

// The read command of a register address (0 to 0xFFF).
constexpr uint32_t RegisterReadWord(uint32_t address) {
    return kRegisterReadCommand | (address & 0xFFF) << 16;
}

}  // namespace ryn
