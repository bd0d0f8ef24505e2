// SPDX-License-Identifier: GPL-3.0-or-later
#include "NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace zentrim {

namespace {

// Returns the index of the first character that is not a blank, or text.size() when the text is
// empty or all blanks. Blanks are the space and '\t' through '\r' (tab, line feed, vertical tab,
// form feed, carriage return).
size_t SkipSpace(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    return i;
}

// The leading whole number of `text` (after blanks, with its sign), its magnitude held at `cap`.
int64_t ParseLeadingCapped(const std::string& text, int64_t cap) {
    size_t i = SkipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t magnitude = 0;
    // Clamping at every digit keeps magnitude * 10 + 9 far inside int64, since magnitude never
    // exceeds cap. For example, "99999999999" with cap 2147483648 stops growing at 2147483648.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = std::min<int64_t>(cap, magnitude * 10 + (text[i] - '0'));
    }
    return negative ? -magnitude : magnitude;
}

}  // namespace

int32_t ParseLeadingInt(const std::string& text) {
    // The cap is one past INT32_MAX so that "-2147483648" reads exactly as INT32_MIN. The positive
    // side is then cut back to INT32_MAX: "9999999999" gives 2147483647 and "-9999999999" gives
    // -2147483648.
    const int64_t value =
        ParseLeadingCapped(text, int64_t{std::numeric_limits<int32_t>::max()} + 1);
    return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

int64_t ParseLeadingCount(const std::string& text) {
    // Nothing is narrowed here: "-5" stays -5, and "5000000000" becomes 4294967296.
    return ParseLeadingCapped(text, int64_t{std::numeric_limits<uint32_t>::max()} + 1);
}

float ParseLeadingFloat(const std::string& text) {
    // The plus sign is skipped here because std::from_chars does not accept one.
    size_t i = SkipSpace(text);
    if (i < text.size() && text[i] == '+') {
        ++i;
    }
    const char* begin = text.data() + i;
    const char* end = text.data() + text.size();
    float value = 0.0f;
    // from_chars always uses '.' as the decimal point and stops at the first character outside the
    // number. Text with no number gives invalid_argument, which reads as 0 below.
    const auto result = std::from_chars(begin, end, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too small to show is zero; too large is the largest value of its sign.
        double wide = 0.0;
        // Reading again as a double tells an underflow from an overflow. For example, "1e-50"
        // reads as about 1e-50, so it returns 0, while "-1e50" returns -FLT_MAX.
        std::from_chars(begin, end, wide);
        if (std::fabs(wide) < 1.0) {
            return 0.0f;
        }
        const bool negative = begin < end && *begin == '-';
        return negative ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
    }
    return result.ec == std::errc() ? value : 0.0f;
}

std::string FormatInt(int32_t value) {
    return std::to_string(value);
}

std::string FormatFloat2(float value) {
    char buffer[64];
    // Fixed notation with 2 decimals: 3.14159f gives "3.14". Even FLT_MAX written this way, with
    // its sign and ".00", fits well within the 64 bytes.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                      std::chars_format::fixed, 2);
    return std::string(buffer, result.ptr);
}

}  // namespace zentrim
