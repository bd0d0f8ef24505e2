// SPDX-License-Identifier: GPL-3.0-or-later
// `ryn analyse FILE...`: each file's capture opened and its channels' figures printed as a table,
// as JSON or as CSV. Needs neither the module library nor a board.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ryn::cli {

struct AnalyseOptions {
    std::vector<std::string> files;  // one capture each
    enum class Output { kTable, kJson, kCsv } output = Output::kTable;
    std::string window = "blackman-harris";
    size_t fftSize = 0;  // 0: the largest power of two the capture holds
    size_t averages = 1;
    size_t highestHarmonic = 6;
    std::optional<double> fullScaleVpp;
    std::optional<double> sampleRateHz;
    std::optional<std::string> coding;
    std::optional<uint32_t> sampleBits;
};

// The exit status: 0, 1 when a file cannot be read or analysed (reported on standard error with
// the file and line, the other files still analysed), 2 for options that do not go together.
int RunAnalyse(const AnalyseOptions& options);

}  // namespace ryn::cli
