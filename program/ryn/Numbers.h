// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers as a person types them on the command line or in a register file: decimal, or
// hexadecimal with 0x.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ryn::cli {

// The value when the whole text is a number not above high; nothing otherwise.
std::optional<uint32_t> ParseNumber(const std::string& text, uint32_t high);

struct RegisterWrite {
    uint32_t address = 0;
    uint16_t value = 0;
};

inline constexpr uint32_t kMaxRegisterAddress = 0xFFF;
inline constexpr uint32_t kMaxRegisterValue = 0xFFFF;

// "ADDR=VALUE"; on failure the reason, which names the text.
std::optional<RegisterWrite> ParseRegisterWrite(const std::string& text, std::string* reason);
std::optional<uint32_t> ParseRegisterAddress(const std::string& text, std::string* reason);

}  // namespace ryn::cli
