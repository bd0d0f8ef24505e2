// SPDX-License-Identifier: LGPL-2.1-or-later
// Samples as decimal text lines, fast: the library's capture files and the programs' streamed
// captures write the same bytes with the same code.
#pragma once

#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ryn::text {

inline constexpr char kLineEnd[] = "\r\n";
inline constexpr size_t kLineEndBytes = sizeof kLineEnd - 1;
// Longest sample line: 20 digits (2^64 - 1) and the line end; also room for the 8-byte store of
// the short lines.
inline constexpr size_t kMaxSampleBytes = kLineEndBytes + 20;

namespace detail {

constexpr std::array<char, 200> MakeDigitPairs() {
    std::array<char, 200> pairs{};
    for (size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}

inline constexpr std::array<char, 200> kDigitPairs = MakeDigitPairs();

constexpr std::array<uint64_t, 20> MakePowersOfTen() {
    std::array<uint64_t, 20> powers{};
    uint64_t power = 1;
    for (uint64_t& entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}

inline constexpr std::array<uint64_t, 20> kPowersOfTen = MakePowersOfTen();

}  // namespace detail

// Number of decimal digits without a branch per digit: log10 estimated from the bit width
// (1233 / 4096 is just above log10(2)), then corrected by one comparison.
inline unsigned DecimalDigits(uint64_t value) {
    const uint64_t odd = value | 1;  // the same digit count; keeps 0 at one digit
    const auto estimate = static_cast<unsigned>(std::bit_width(odd) * 1233) >> 12;
    return estimate + 1 - (odd < detail::kPowersOfTen[estimate] ? 1 : 0);
}

// Values wider than 16 bits: std::to_chars is as fast as a hand-rolled writer here. out has room
// for the longest value.
template <typename Integer>
char* WriteDecimal(char* out, Integer value) {
    return std::to_chars(out, out + kMaxSampleBytes, value).ptr;
}

inline char* EndLine(char* out) {
    std::memcpy(out, kLineEnd, kLineEndBytes);
    return out + kLineEndBytes;
}

// The common case of samples up to 16 bits, below 100000: all five digits and the line end are
// put together in one 64-bit word, the leading zeros shifted out, and the word stored at once.
// Writes up to 8 bytes at out; returns the end of the line.
inline char* WriteShortLine(char* out, uint32_t value) {
    // Characters are placed from the low byte up; the byte swap below makes that memory order on
    // any machine.
    const auto pair = [](uint32_t twoDigits) {
        return uint64_t{static_cast<uint8_t>(detail::kDigitPairs[2 * twoDigits])} |
               uint64_t{static_cast<uint8_t>(detail::kDigitPairs[2 * twoDigits + 1])} << 8;
    };
    const uint32_t high = value / 100;
    uint64_t text = uint64_t{static_cast<uint8_t>('0' + high / 100)} | pair(high % 100) << 8 |
                    pair(value % 100) << 24;
    const unsigned digits = DecimalDigits(value);
    text >>= 8 * (5 - digits);
    text |= uint64_t{0x0A0D} << (8 * digits);  // "\r\n" in memory order
    if constexpr (std::endian::native == std::endian::big) {
        text = __builtin_bswap64(text);
    }
    std::memcpy(out, &text, sizeof text);
    return out + digits + kLineEndBytes;
}

// The line of one stored element (its value and the line end) as the capture files give it:
// elements of up to 8 and 16 bits widened with their sign and masked to the width, wider ones below
// 32 bits masked, 32 bits signed, and 33 to 64 bits masked and unsigned. `element` points at `size`
// bytes (1, 2, 4 or 8). Returns the end.
inline char* WriteSampleLine(char* out, const uint8_t* element, size_t size, uint32_t bits) {
    if (size == 1) {
        const auto value = static_cast<int8_t>(element[0]);
        return WriteShortLine(out, static_cast<uint32_t>(int32_t{value}) & ((1u << bits) - 1));
    }
    if (size == 2) {
        int16_t value;
        std::memcpy(&value, element, sizeof value);
        return WriteShortLine(out, static_cast<uint32_t>(int32_t{value}) & ((1u << bits) - 1));
    }
    if (size == 4 && bits < 32) {
        uint32_t value;
        std::memcpy(&value, element, sizeof value);
        return EndLine(WriteDecimal(out, value & ((1u << bits) - 1)));
    }
    if (size == 4) {
        int32_t value;
        std::memcpy(&value, element, sizeof value);
        return EndLine(WriteDecimal(out, value));
    }
    uint64_t value;
    std::memcpy(&value, element, sizeof value);
    const uint64_t mask = bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
    return EndLine(WriteDecimal(out, value & mask));
}

// The lines of every value below 2^bits (bits up to 16), made once by WriteShortLine: an entry
// holds a line's bytes in memory order and, in its eighth byte, which no line of five digits
// reaches, the line's length. A line is then one load and one 8-byte store, with no division and
// no branch on the number of digits; the bytes are WriteShortLine's own.
class ShortLineTable {
public:
    static constexpr uint32_t kMaxBits = 16;

    explicit ShortLineTable(uint32_t bits) : m_entries(size_t{1} << bits) {
        for (uint32_t value = 0; value < m_entries.size(); ++value) {
            char line[sizeof(uint64_t)] = {};
            const char* end = WriteShortLine(line, value);
            line[sizeof line - 1] = static_cast<char>(end - line);
            std::memcpy(&m_entries[value], line, sizeof line);
        }
    }

    // The line of a value below 2^bits. Writes 8 bytes at out; returns the end of the line.
    char* Write(char* out, uint32_t value) const {
        const uint64_t entry = m_entries[value];
        std::memcpy(out, &entry, sizeof entry);
        const auto length = std::endian::native == std::endian::little
                                ? static_cast<size_t>(entry >> 56)
                                : static_cast<size_t>(entry & 0xFF);
        return out + length;
    }

private:
    std::vector<uint64_t> m_entries;
};

// The element size of a sample width, as the capture files take them: 1, 2, 4 or 8 bytes.
constexpr size_t ElementBytes(uint32_t bits) {
    return bits <= 8 ? 1 : bits <= 16 ? 2 : bits <= 32 ? 4 : 8;
}

}  // namespace ryn::text
