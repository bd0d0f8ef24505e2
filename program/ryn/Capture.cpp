// SPDX-License-Identifier: GPL-3.0-or-later
#include "Capture.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>

#include "Commands.h"
#include "ExitStatus.h"
#include "FlowLines.h"
#include "OutputFile.h"
#include "Report.h"
#include "Watched.h"

namespace ryn::cli {

namespace {

// Writes a file whole or not at all (OutputFile): a failed write never leaves a truncated file
// under the real name; a link is written through and a device or fifo directly.
bool WriteWhole(const std::string& path, std::ios::openmode,
                const std::function<void(std::ostream&)>& write) {
    zentrim::OutputFile file;
    if (!file.Open(path)) {
        return false;
    }
    zentrim::OutputFileBuffer buffer(file);
    std::ostream out(&buffer);
    write(out);
    out.flush();
    return out.good() && file.Commit();
}

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string Hex32(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// The library exports no version of its own: its file and the file's checksum name the build.
nlohmann::json LibraryIdentity(Bench& bench) {
    nlohmann::json identity{{"name", "RynFPGA.dll"}};
    const std::string file = bench.GetSession().Binding().LibraryFile();
    if (!file.empty()) {
        identity["file"] = file;
        if (const auto crc = FileCrc32(file)) {
            identity["crc32"] = Hex32(*crc);
        }
    }
    return identity;
}

bool WriteMetadata(Bench& bench, const CaptureOptions& options, const ModelCapture& model,
                   const std::vector<std::string>& files, uint32_t bitsPerSample,
                   const nlohmann::json& samplingClock,
                   const std::optional<uint32_t>& bitstreamCrc) {
    nlohmann::json meta;
    meta["model"] = model.model;
    meta["board"] = bench.Board();
    meta["channels"] = model.channels;
    meta["bits_per_sample"] = bitsPerSample;
    meta["bytes"] = options.bytes;
    meta["bytes_avoided"] = options.avoid;
    meta["link"] = options.link == kRynLinkQlk ? "QLK" : "comport";
    meta["format"] = options.format == CaptureFormat::kCsv   ? "csv"
                     : options.format == CaptureFormat::kRaw ? "raw"
                                                             : "text";
    meta["files"] = files;
    meta["sampling_clock"] = samplingClock;
    if (!model.extra.is_null()) {
        meta.update(model.extra);
    }
    if (options.bitstream) {
        meta["bitstream"] = {{"file", *options.bitstream},
                             {"crc32", Hex32(bitstreamCrc.value_or(0))},
                             {"quick", options.quick}};
    } else {
        meta["bitstream"] = nullptr;
    }
    meta["time"] = UtcNow();
    meta["library"] = LibraryIdentity(bench);
    meta["program_version"] = RYN_PROGRAM_VERSION;
    return WriteWhole(options.output + ".json", std::ios::out,
                      [&](std::ostream& out) { out << meta.dump(2) << '\n'; });
}

}  // namespace

namespace {

// The output file of a csv or raw capture, noting for the report when it could not be written.
class OutputSink final : public zentrim::CaptureSink {
public:
    OutputSink(std::unique_ptr<zentrim::CaptureSink> inner, bool& failed)
        : m_inner(std::move(inner)), m_failed(failed) {}
    void Take(uint64_t offset, const uint8_t* data, size_t bytes) override {
        m_inner->Take(offset, data, bytes);
    }
    int Finish(zentrim::IAcquisitionHost& host) override {
        const int result = m_inner->Finish(host);
        m_failed = result != 0;
        return result;
    }

private:
    std::unique_ptr<zentrim::CaptureSink> m_inner;
    bool& m_failed;
};

}  // namespace

std::unique_ptr<zentrim::CaptureSink> CaptureHost::MakeSink(const zentrim::CaptureShape& shape,
                                                            const std::vector<std::string>& files) {
    m_bitsPerSample = shape.sampleBits;
    switch (m_options.format) {
        case CaptureFormat::kCsv:
            m_files = {m_options.output};
            // One column per file the page would have written.
            return std::make_unique<OutputSink>(
                zentrim::MakeCsvSink(shape, m_options.output,
                                     shape.channels == 2 ? "A,B" : m_channels),
                m_outputFailed);
        case CaptureFormat::kRaw:
            // The bytes to acquire exactly as received, after the bytes to avoid.
            m_files = {m_options.output};
            return std::make_unique<OutputSink>(
                zentrim::MakeRawSink(m_options.avoid, m_options.bytes, m_options.output),
                m_outputFailed);
        case CaptureFormat::kText:
            break;
    }
    m_files = files;
    return zentrim::MakeTextSink(shape, files);
}

std::optional<uint32_t> FileCrc32(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    uint32_t crc = 0xFFFFFFFFu;
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
        crc ^= static_cast<uint8_t>(*it);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

int RunCapture(Bench& bench, const CaptureOptions& options, const ModelCapture& model) {
    std::optional<uint32_t> bitstreamCrc;
    if (options.bitstream) {
        bitstreamCrc = FileCrc32(*options.bitstream);
        if (const int status = RunConfigure(bench, *options.bitstream, options.quick);
            status != kExitOk) {
            return status;
        }
    }
    CaptureHost host(options, model.channels);
    nlohmann::json samplingClock;  // null: not programmed by this run
    const Watch watch{"capture", uint64_t{options.bytes} + options.avoid};
    const zentrim::ActionResult result = bench.Run(watch, [&](zentrim::ActionContext& context) {
        host.Attach(context);
        if (options.configure && model.configure) {
            host.AddLog(kConfigureHeading);
            const int r = model.configure(host);
            host.AddLog(r == 0 ? kConfigured : kConfigureFailed);
            if (r != 0) {
                return r;
            }
            samplingClock = model.samplingClock ? model.samplingClock() : nlohmann::json();
        }
        host.AddLog(kAcquireHeading);
        const int r = model.acquire(host);
        if (r != 0 && !model.acquireLogsResult && !context.StopRequested() && !Interrupted()) {
            host.AddLog(kAcquireFailed);
        }
        return r;
    });
    if (result.stopped) {
        return ReportCancelled();
    }
    if (host.OutputFailed()) {
        return ReportMessage("cannot write " + options.output, kExitFailed);
    }
    if (result.status != 0) {
        return ReportFailure(result.record);
    }
    if (!WriteMetadata(bench, options, model, host.Files(), host.BitsPerSample(), samplingClock,
                       bitstreamCrc)) {
        return ReportMessage("cannot write " + options.output + ".json", kExitFailed);
    }
    if (!model.acquireLogsResult) {
        // The action has ended, and its context with it: the line goes to the run's log directly.
        bench.AppendLog(kAcquired);
    }
    return kExitOk;
}

}  // namespace ryn::cli
