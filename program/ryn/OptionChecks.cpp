// SPDX-License-Identifier: GPL-3.0-or-later
#include "OptionChecks.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

namespace ryn::cli {

// CLI11 accepts the text when the function returns an empty string and otherwise shows the
// returned message. This validator checks only the shape of the text; range checks run as separate
// validators.
CLI::Validator WholeNumber() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            // Decimal, or 0x, 0o and 0b with their digits, as the options take them.
            std::string_view digits = text;
            // One leading minus is allowed, so "-0x10" passes the shape check.
            if (digits.starts_with('-')) {
                digits.remove_prefix(1);
            }
            std::string_view allowed = "0123456789";
            // Only lowercase prefixes are matched: "0X1F" keeps the decimal digit set and is
            // refused at the 'X'.
            for (const auto& [prefix, set] : {std::pair{"0x", "0123456789abcdefABCDEF"},
                                              std::pair{"0o", "01234567"}, std::pair{"0b", "01"}}) {
                if (digits.starts_with(prefix)) {
                    digits.remove_prefix(2);
                    allowed = set;
                    break;
                }
            }
            // An empty remainder, as in "-" or "0b", is refused.
            const bool whole =
                !digits.empty() && digits.find_first_not_of(allowed) == std::string_view::npos;
            return whole ? std::string() : text + " is not a number";
        },
        "NUMBER");
}

CLI::Validator PositiveFiniteNumber() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            char* end = nullptr;
            // strtod also takes "nan", "inf" and exponents. That is why the end pointer and the
            // value are both checked below.
            const double value = std::strtod(text.c_str(), &end);
            // If end still points at the start, nothing was converted. If it does not point at the
            // terminator, there is trailing text, as in "1.5MHz".
            if (text.empty() || end == text.c_str() || *end != '\0') {
                return text + " is not a number";
            }
            // "nan", "inf" and overflowing text such as "1e999" (which gives infinity) parse
            // completely, so they are refused here, along with 0 and negatives.
            if (!std::isfinite(value) || value <= 0) {
                return text + " is not a positive number";
            }
            return {};
        },
        "POSITIVE");
}

}  // namespace ryn::cli
