// SPDX-License-Identifier: GPL-3.0-or-later
// The text forms of a capture parsed into codes: the pages' files (one decimal value per line)
// and ryn's csv (a header, then one row of columns per sample). Parsed with std::from_chars over
// the file's bytes mapped into memory; every error names the file and the line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ryn::analysis {

struct ParsedText {
    std::vector<std::vector<uint32_t>> columns;  // codes of each channel
    std::vector<std::string> names;              // the csv header's names; empty for text
    bool negative = false;                       // a value below 0 was read (stored as its
                                                 // 32-bit two's complement)
    uint32_t largest = 0;                        // largest non-negative value
};

// Empty lines and the date lines "DD/MM/YYYY at hh:mm:ss" that the library writes before an
// acquisition are skipped. Throws CaptureFileError.
ParsedText ParseTextFile(const std::string& path);
ParsedText ParseCsvFile(const std::string& path);

}  // namespace ryn::analysis
