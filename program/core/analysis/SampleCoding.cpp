// SPDX-License-Identifier: GPL-3.0-or-later
#include "SampleCoding.h"

namespace ryn::analysis {

std::string_view CodingName(SampleCoding coding) {
    // Any coding other than offset binary gets the two's complement name.
    return coding == SampleCoding::kOffsetBinary ? "offset_binary" : "twos_complement";
}

std::optional<SampleCoding> ParseCoding(std::string_view name) {
    // Names match exactly, case included, so "Offset" gives nothing.
    if (name == "offset_binary" || name == "offset") {
        return SampleCoding::kOffsetBinary;
    }
    if (name == "twos_complement" || name == "twos") {
        return SampleCoding::kTwosComplement;
    }
    return std::nullopt;
}

}  // namespace ryn::analysis
