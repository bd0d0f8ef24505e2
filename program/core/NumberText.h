// SPDX-License-Identifier: GPL-3.0-or-later
// The number fields' text: read as "%d" / "%f" read (the leading number, the rest ignored) and
// written as "%d" / "%.2f", with "." as the decimal point whatever the user's locale, and values
// beyond the type's range saturating instead of wrapping. Text without a leading number reads 0.
#pragma once

#include <cstdint>
#include <string>

namespace zentrim {

int32_t ParseLeadingInt(const std::string& text);
// A byte count's field: the leading number as it was typed, negative or not, up to one past the
// largest 32-bit count (4294967296), so that a count no 32-bit read can take is told apart from
// one it can.
int64_t ParseLeadingCount(const std::string& text);
float ParseLeadingFloat(const std::string& text);
std::string FormatInt(int32_t value);
std::string FormatFloat2(float value);

}  // namespace zentrim
