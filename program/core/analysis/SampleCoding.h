// SPDX-License-Identifier: GPL-3.0-or-later
// How a converter's codes stand for signed values: offset binary (0 is the most negative value,
// half the range is zero) or two's complement with the top bit of the width as the sign. The
// modules deliver either, as their data-format setting says; the files keep the codes as stored,
// masked to the sample width, and every figure is taken on the signed values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ryn::analysis {

enum class SampleCoding { kOffsetBinary, kTwosComplement };

// "offset_binary" or "twos_complement", the names the metadata and the options use.
std::string_view CodingName(SampleCoding coding);
// The coding of a name as CodingName gives it, also "offset" and "twos"; nothing otherwise.
std::optional<SampleCoding> ParseCoding(std::string_view name);

// The signed value of a code of `bits` bits (1 to 32). Bits above the width are ignored.
constexpr int32_t SignedValue(uint32_t code, uint32_t bits, SampleCoding coding) {
    const uint64_t span = uint64_t{1} << bits;
    const uint64_t masked = code & (span - 1);
    const uint64_t half = span >> 1;
    if (coding == SampleCoding::kOffsetBinary) {
        return static_cast<int32_t>(static_cast<int64_t>(masked) - static_cast<int64_t>(half));
    }
    return static_cast<int32_t>(masked >= half
                                    ? static_cast<int64_t>(masked) - static_cast<int64_t>(span)
                                    : static_cast<int64_t>(masked));
}

// The code of a signed value, the inverse of SignedValue for values in range.
constexpr uint32_t CodeOf(int32_t value, uint32_t bits, SampleCoding coding) {
    const uint64_t span = uint64_t{1} << bits;
    const int64_t shifted = coding == SampleCoding::kOffsetBinary
                                ? int64_t{value} + static_cast<int64_t>(span >> 1)
                                : value;
    return static_cast<uint32_t>(static_cast<uint64_t>(shifted) & (span - 1));
}

// A signed value as a share of full scale: -1 at the most negative code, just below 1 at the
// most positive.
constexpr double FullScaleShare(double value, uint32_t bits) {
    return value / static_cast<double>(uint64_t{1} << (bits - 1));
}

// A signed value in volts, for a converter whose input range spans `fullScaleVpp` volts peak to
// peak.
constexpr double Volts(double value, uint32_t bits, double fullScaleVpp) {
    return FullScaleShare(value, bits) * fullScaleVpp / 2;
}

}  // namespace ryn::analysis
