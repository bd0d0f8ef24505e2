// `ryn capture MODEL`: a page's Acquire data flow (arm, read bytes to acquire plus bytes to avoid,
// store the page's text files), or the same capture as csv or raw bytes, and the metadata file
// beside the data. What differs between the models comes in a ModelCapture.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "AcquisitionFiles.h"
#include "Bench.h"
#include "Ryn427Acquire.h"

namespace ryn::cli {

enum class CaptureFormat { kText, kCsv, kRaw };

// What every capture takes, whatever the model.
struct CaptureOptions {
    uint32_t bytes = 1024;
    uint32_t avoid = 0;
    uint32_t link = kRynLinkComport;
    std::string output;
    CaptureFormat format = CaptureFormat::kText;
    bool configure = false;                // run the page's converter set-up first
    std::optional<std::string> bitstream;  // configure the FPGA first
    bool quick = false;
};

// The page flows' read and store services over the session's action context, which runs them on the
// worker with progress and Stop: for raw the bytes read are kept; text files are stored by the
// store-data flow, while for csv the stored samples are kept per file and for raw nothing is
// stored until the flow is done.
class CaptureHost final : public zentrim::IAcquisitionHost, public zentrim::IRyn427Host {
public:
    struct StoredFile {
        std::string name;
        std::vector<uint8_t> bytes;
        uint32_t bitsPerSample = 0;
    };

    explicit CaptureHost(CaptureFormat format) : m_format(format) {}
    // The action the flows run in; set before they run.
    void Attach(zentrim::ActionContext& context) { m_context = &context; }

    int ReadData(void* buffer, uint32_t bytes, uint32_t link) override;
    int StoreData(const char* file, const void* buffer, uint32_t bytes,
                  uint32_t bitsPerSample) override;
    void AddLog(const std::string& text) override { m_context->AppendLog(text); }
    void KeepRecord(const RYNExc& record) override { m_context->KeepRecord(record); }
    // Every word goes into the command log, the memory fill's too, so that a replay fills the
    // memory again.
    void InstallCallback() override {}
    void RemoveCallback() override {}

    const std::vector<uint8_t>& Received() const { return m_received; }
    const std::vector<StoredFile>& Stored() const { return m_stored; }

private:
    zentrim::ActionContext* m_context = nullptr;
    CaptureFormat m_format;
    std::vector<uint8_t> m_received;
    std::vector<StoredFile> m_stored;
};

// One model's part of a capture. The flows return 0 or 1, as the page flows do, and log their
// own steps and failures.
struct ModelCapture {
    std::string model;     // "Ryn455"
    std::string channels;  // "A", "B" or "AB"
    // The page's converter set-up (Configure ADC), run with --configure; null when the model has
    // none.
    std::function<int(CaptureHost&)> configure;
    std::function<int(CaptureHost&)> acquire;
    // The acquisition flow logs its own closing line.
    bool acquireLogsResult = false;
    // The sampling clock as this run programmed it (called after a successful set-up), else null.
    std::function<nlohmann::json()> samplingClock;
    // Anything else a reader of the capture needs (the Ryn427 waveform), or null.
    nlohmann::json extra;
};

// Runs the capture; the exit status. Failures are reported on standard error.
int RunCapture(Bench& bench, const CaptureOptions& options, const ModelCapture& model);

// CRC-32 (IEEE) of a file's bytes; nothing when it cannot be read.
std::optional<uint32_t> FileCrc32(const std::string& path);

}  // namespace ryn::cli
