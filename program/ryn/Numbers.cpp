// SPDX-License-Identifier: GPL-3.0-or-later
#include "Numbers.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace ryn::cli {

// Digits only: no sign, no white space anywhere (strtoull would skip and take them).
std::optional<uint32_t> ParseNumber(const std::string& text, uint32_t high) {
    // Hex needs at least one character after the prefix, so "0x" alone is read as decimal and then
    // rejected at the 'x'.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const auto digit = [hex](char c) {
        return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                   : std::isdigit(static_cast<unsigned char>(c)) != 0;
    };
    // Checking every character before strtoull keeps out what it would quietly accept: "-1" would
    // otherwise wrap to a huge value. Empty text is refused here too.
    if (text.empty() || !std::all_of(text.begin() + (hex ? 2 : 0), text.end(), digit)) {
        return std::nullopt;
    }
    // strtoull reports overflow only by setting errno to ERANGE, so a stale value from an earlier
    // call must be cleared first.
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, hex ? 16 : 10);
    // The bound check catches text too large for the register, e.g. "0x1000" is 4096, above 0xFFF.
    if (*end != '\0' || errno != 0 || value > high) {
        return std::nullopt;
    }
    // No bits are lost, since value is at most high, which is itself a uint32_t.
    return static_cast<uint32_t>(value);
}

std::optional<uint32_t> ParseRegisterAddress(const std::string& text, std::string* reason) {
    // reason is written only on failure, so it must point to a string whenever the text can be
    // bad.
    const auto address = ParseNumber(text, kMaxRegisterAddress);
    if (!address) {
        *reason = "register address \"" + text + "\" is not a number from 0 to 0xFFF";
    }
    return address;
}

std::optional<RegisterWrite> ParseRegisterWrite(const std::string& text, std::string* reason) {
    // Only the first '=' splits; any later '=' stays in the value text and fails its digit check.
    const auto equals = text.find('=');
    if (equals == std::string::npos) {
        *reason = "\"" + text + "\" is not ADDRESS=VALUE";
        return std::nullopt;
    }
    // On a bad address the reason is already set by ParseRegisterAddress. For example, "0x10=5"
    // gives address 16 and value 5.
    const auto address = ParseRegisterAddress(text.substr(0, equals), reason);
    if (!address) {
        return std::nullopt;
    }
    const std::string valueText = text.substr(equals + 1);
    const auto value = ParseNumber(valueText, kMaxRegisterValue);
    if (!value) {
        *reason = "register value \"" + valueText + "\" is not a number from 0 to 0xFFFF";
        return std::nullopt;
    }
    // The narrowing keeps the value, since it was bounded by 0xFFFF.
    return RegisterWrite{*address, static_cast<uint16_t>(*value)};
}

}  // namespace ryn::cli
