// `ryn capture`: the Ryn412 page's Acquire data flow (arm, read bytes to acquire plus bytes to
// avoid, drop the leading bytes, store the text files), or the same capture as csv or raw bytes,
// and the metadata file beside the data.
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

// Runs the capture; the exit status. Failures are reported on standard error.
int RunCapture(Bench& bench, const CaptureRequest& request);

// CRC-32 (IEEE) of a file's bytes; nothing when it cannot be read.
std::optional<uint32_t> FileCrc32(const std::string& path);

}  // namespace ryn::cli
