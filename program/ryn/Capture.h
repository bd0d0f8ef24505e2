// `ryn capture`: the Ryn412 page's Acquire data flow (arm, read bytes to acquire plus bytes to
// avoid, drop the leading bytes, store), its text files or the csv / raw alternatives, and the
// metadata file beside them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Bench.h"
#include "Ryn412Settings.h"

namespace ryn::cli {

enum class CaptureFormat { kText, kCsv, kRaw };

struct CaptureRequest {
    std::string model = "Ryn412";
    uint32_t bytes = 1024;
    uint32_t avoid = 0;
    uint32_t link = kRynLinkComport;
    std::string output;
    CaptureFormat format = CaptureFormat::kText;
    Ryn412Settings settings;
    bool configureAdc = false;             // run Configure ADC first (the clock is then known)
    std::optional<std::string> bitstream;  // configure the FPGA first
    bool quick = false;
};

// The names of a two-channel capture: "data.txt" -> "dataA.txt", "dataB.txt" (before the first
// dot of the whole name).
std::pair<std::string, std::string> ChannelNames(const std::string& file);

// Runs the capture; the exit status. Failures are reported on standard error.
int RunCapture(Bench& bench, const CaptureRequest& request);

// CRC-32 (IEEE) of a file's bytes; nothing when it cannot be read.
std::optional<uint32_t> FileCrc32(const std::string& path);

}  // namespace ryn::cli
