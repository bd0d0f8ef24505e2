// SPDX-License-Identifier: GPL-3.0-or-later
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

enum class CaptureFormat { kText, kCsv, kRaw, kSigmf };

// What every capture takes, whatever the model.
struct CaptureOptions {
    uint32_t bytes = 1024;
    uint32_t avoid = 0;
    uint32_t link = kRynLinkComport;
    std::string output;  // a SigMF recording: NAME, of NAME.sigmf-data and NAME.sigmf-meta
    CaptureFormat format = CaptureFormat::kText;
    bool configure = false;                // run the page's converter set-up first
    std::optional<std::string> bitstream;  // configure the FPGA first
    bool quick = false;
};

// The page flows' services over the session's action context, which runs them on the worker with
// progress and Stop. The capture streams into the page's text files, or into one csv file or the
// raw bytes at the output path; the files and the sample width are noted for the metadata.
class CaptureHost final : public zentrim::IRyn427Host {
public:
    CaptureHost(const CaptureOptions& options, std::string channels, bool twosComplement)
        : m_options(options), m_channels(std::move(channels)), m_twosComplement(twosComplement) {}
    // The action the flows run in; set before they run.
    void Attach(zentrim::ActionContext& context) { m_context = &context; }

    int ReadData(void* buffer, uint32_t bytes, uint32_t link) override {
        return m_context->ReadData(buffer, bytes, link);
    }
    int StoreData(const char* file, const void* buffer, uint32_t bytes,
                  uint32_t bitsPerSample) override {
        return m_context->StoreData(file, buffer, bytes, bitsPerSample);
    }
    int ReadBlocks(uint32_t bytes, uint32_t link, const zentrim::ReadBlock& block) override {
        return m_context->ReadBlocks(bytes, link, block);
    }
    std::unique_ptr<zentrim::CaptureSink> MakeSink(const zentrim::CaptureShape& shape,
                                                   const std::vector<std::string>& files) override;
    void AddLog(const std::string& text) override { m_context->AppendLog(text); }
    void KeepRecord(const RYNExc& record) override { m_context->KeepRecord(record); }
    // Every word goes into the command log, the memory fill's too, so that a replay fills the
    // memory again.
    void InstallCallback() override {}
    void RemoveCallback() override {}

    // The files the capture went to, and the width of its samples (0 before a capture).
    const std::vector<std::string>& Files() const { return m_files; }
    uint32_t BitsPerSample() const { return m_bitsPerSample; }
    // Whether the csv, raw or SigMF files could not be written.
    bool OutputFailed() const { return m_outputFailed; }
    // The SigMF metadata of a capture of this shape, made when the sink is (after the set-up, so
    // that it holds the sampling clock the run programmed).
    std::function<std::string(const zentrim::CaptureShape&)> sigmfMeta;

private:
    zentrim::ActionContext* m_context = nullptr;
    const CaptureOptions& m_options;
    std::string m_channels;
    bool m_twosComplement;
    std::vector<std::string> m_files;
    uint32_t m_bitsPerSample = 0;
    bool m_outputFailed = false;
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
    // Whether the codes are two's complement (the control word's data format this run wrote);
    // none when the model has no such setting (offset binary is assumed, as for the page's files).
    std::optional<bool> twosComplement;
};

// Runs the capture; the exit status. Failures are reported on standard error.
int RunCapture(Bench& bench, const CaptureOptions& options, const ModelCapture& model);

// The sampling clock in Hz that a model's clock settings (as ModelCapture::samplingClock gives
// them) program: the VCXO divided by the ADC's divider; none for an external clock, a clock chip
// other than the AD9510, or settings that do not say.
std::optional<double> SampleRateOf(const nlohmann::json& samplingClock);

// CRC-32 (IEEE) of a file's bytes; nothing when it cannot be read.
std::optional<uint32_t> FileCrc32(const std::string& path);

}  // namespace ryn::cli
