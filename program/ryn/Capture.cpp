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
#include "SigmfMeta.h"
#include "Watched.h"

namespace ryn::cli {

namespace {

// Writes a file whole or not at all (OutputFile): a failed write never leaves a truncated file
// under the real name; a link is written through and a device or fifo directly.
bool WriteWhole(const std::string& path, std::ios::openmode,
                const std::function<void(std::ostream&)>& write) {
    // The caller's writer goes to a stream over the pending file. The file is committed only if
    // the stream is still good after the flush, so a failed write is never committed.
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

// A UTC time in the form YYYY-MM-DDTHH:MM:SSZ, used for the capture's start and for the metadata's
// time.
std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Eight lowercase hex digits with leading zeros; for example, 0xABC gives "00000abc".
std::string Hex32(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// The library exports no version of its own: its file and the file's checksum name the build.
nlohmann::json LibraryIdentity(Bench& bench) {
    // The name is always present. The file and its CRC-32 are added only when the session's
    // binding reports a library file and that file can be read.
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

// kText, and any value outside the listed cases, are named "text".
const char* FormatName(CaptureFormat format) {
    switch (format) {
        case CaptureFormat::kCsv:
            return "csv";
        case CaptureFormat::kRaw:
            return "raw";
        case CaptureFormat::kSigmf:
            return "sigmf";
        case CaptureFormat::kText:
            break;
    }
    return "text";
}

nlohmann::json SampleRateJson(const nlohmann::json& samplingClock) {
    const std::optional<double> rate = SampleRateOf(samplingClock);
    return rate ? nlohmann::json(*rate) : nlohmann::json();
}

// A model that does not state its coding is treated as offset binary, here and in the SigMF
// recording.
std::string CodingName(const ModelCapture& model) {
    return std::string(ryn::analysis::CodingName(model.twosComplement.value_or(false)
                                                     ? ryn::analysis::SampleCoding::kTwosComplement
                                                     : ryn::analysis::SampleCoding::kOffsetBinary));
}

// Every link other than QLK is named "comport".
std::string LinkName(uint32_t link) {
    return link == kRynLinkQlk ? "QLK" : "comport";
}

// The SigMF metadata of the capture: what the recording's readers need in the core keys, the
// bench settings in this program's own namespace.
std::string SigmfMetaText(Bench& bench, const CaptureOptions& options, const ModelCapture& model,
                          const zentrim::CaptureShape& shape, const nlohmann::json& samplingClock,
                          const std::optional<uint32_t>& bitstreamCrc, const std::string& start) {
    ryn::analysis::SigmfRecording recording;
    recording.elementBytes = shape.elementBytes;
    recording.sampleBits = shape.sampleBits;
    recording.coding = model.twosComplement.value_or(false)
                           ? ryn::analysis::SampleCoding::kTwosComplement
                           : ryn::analysis::SampleCoding::kOffsetBinary;
    recording.channels = shape.channels;
    recording.samples = shape.elements;
    recording.sampleRateHz = SampleRateOf(samplingClock);
    // A readable description of the hardware, made from the model, the board number and the link
    // name.
    recording.hw = model.model + " on carrier board " + std::to_string(bench.Board()) + ", " +
                   LinkName(options.link) + " link";
    recording.datetime = start;
    recording.programVersion = RYN_PROGRAM_VERSION;
    recording.bench = {
        {"model", model.model},
        {"board", bench.Board()},
        {"link", LinkName(options.link)},
        {"channels", model.channels.size() == shape.channels ? model.channels : std::string("AB")},
        {"bytes", options.bytes},
        {"bytes_avoided", options.avoid},
        {"sampling_clock", samplingClock}};
    if (options.bitstream) {
        recording.bench["bitstream"] = {{"file", *options.bitstream},
                                        {"crc32", Hex32(bitstreamCrc.value_or(0))},
                                        {"quick", options.quick}};
    }
    return SigmfMeta(recording).dump(2) + "\n";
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
    meta["link"] = LinkName(options.link);
    meta["format"] = FormatName(options.format);
    meta["files"] = files;
    meta["sampling_clock"] = samplingClock;
    meta["sample_rate_hz"] = SampleRateJson(samplingClock);
    meta["coding"] = CodingName(model);
    // The model's extra keys are merged after the fixed keys and overwrite any with the same name.
    // The bitstream, time, library and version keys are set afterwards, so those four always take
    // their values from here.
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
    // A wrapper that passes the data through unchanged. When the inner sink finishes, it records
    // in the host's flag whether that finish failed.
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

// The sample width is kept for the metadata. csv, raw and sigmf captures are written to files
// named after the output option. Text captures use the files handed in, and those names are also
// what the metadata lists.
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
        case CaptureFormat::kSigmf: {
            // The data and metadata files share the output name with the SigMF suffixes. The
            // metadata text comes from the host's sigmfMeta callback, once the shape is known.
            const std::string data = m_options.output + ryn::analysis::kSigmfDataSuffix;
            const std::string meta = m_options.output + ryn::analysis::kSigmfMetaSuffix;
            m_files = {data, meta};
            return std::make_unique<OutputSink>(
                zentrim::MakeSigmfSink(shape, m_twosComplement, data, meta, sigmfMeta(shape)),
                m_outputFailed);
        }
        case CaptureFormat::kText:
            break;
    }
    m_files = files;
    return zentrim::MakeTextSink(shape, files);
}

// The rate is vcxo_mhz × 1e6 / divider; for example, a 100 MHz VCXO with adc_divider 4 gives 25e6
// Hz. There is no rate when the clock is external, the VCXO frequency is not a number, or the
// divider is not positive.
std::optional<double> SampleRateOf(const nlohmann::json& samplingClock) {
    if (!samplingClock.is_object() || samplingClock.value("external_clock", false) ||
        !samplingClock.contains("vcxo_mhz") || !samplingClock["vcxo_mhz"].is_number()) {
        return std::nullopt;
    }
    // The VCXO feeds the dividers through the AD9510; what another clock chip is fed from, the
    // settings do not say.
    if (samplingClock.value("clock_chip", std::string("AD9510")) != "AD9510") {
        return std::nullopt;
    }
    double divider = 1;
    // Both keys are checked in this order, so clock_divider wins when both are present; with
    // neither, the divider stays 1.
    for (const char* key : {"adc_divider", "clock_divider"}) {
        if (samplingClock.contains(key) && samplingClock[key].is_number()) {
            divider = samplingClock[key].get<double>();
        }
    }
    if (divider <= 0) {
        return std::nullopt;
    }
    return samplingClock["vcxo_mhz"].get<double>() * 1e6 / divider;
}

// The reflected CRC-32 with polynomial 0xEDB88320, computed bit by bit. It starts from all ones
// and is inverted at the end. A file that cannot be opened gives no value.
std::optional<uint32_t> FileCrc32(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    uint32_t crc = 0xFFFFFFFFu;
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
        crc ^= static_cast<uint8_t>(*it);
        for (int bit = 0; bit < 8; ++bit) {
            // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is XORed in only after a 1 is shifted out.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// The order is fixed: the bitstream checksum, then loading the bitstream, then one action that
// configures and acquires. After the action, the function checks for cancellation, then output
// failure, then the step's status. The JSON metadata is written only after all three pass.
int RunCapture(Bench& bench, const CaptureOptions& options, const ModelCapture& model) {
    std::optional<uint32_t> bitstreamCrc;
    if (options.bitstream) {
        // The checksum is taken before RunConfigure, from the same file path that RunConfigure
        // loads.
        bitstreamCrc = FileCrc32(*options.bitstream);
        if (const int status = RunConfigure(bench, *options.bitstream, options.quick);
            status != kExitOk) {
            return status;
        }
    }
    CaptureHost host(options, model.channels, model.twosComplement.value_or(false));
    // Null unless the model's configure step ran and succeeded. It is filled on the worker during
    // the action, before the metadata reads it.
    nlohmann::json samplingClock;  // null: not programmed by this run
    const std::string start = UtcNow();
    host.sigmfMeta = [&](const zentrim::CaptureShape& shape) {
        return SigmfMetaText(bench, options, model, shape, samplingClock, bitstreamCrc, start);
    };
    // The progress total counts both the skipped and the kept bytes. The uint64_t widening keeps
    // the sum from wrapping at 32 bits.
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
            // The sampling clock is read only after a successful configure, so a failed one leaves
            // it null.
            samplingClock = model.samplingClock ? model.samplingClock() : nlohmann::json();
        }
        host.AddLog(kAcquireHeading);
        const int r = model.acquire(host);
        // The failure line is added only when the model does not log its own result and the step
        // was not stopped.
        if (r != 0 && !model.acquireLogsResult && !context.StopRequested() && !Interrupted()) {
            host.AddLog(kAcquireFailed);
        }
        return r;
    });
    // Cancellation is checked first, so Ctrl-C is reported as a cancel even if the sink or the
    // step also failed.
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
    // A model that logs its own result has already written the acquired line; otherwise the line
    // is written here.
    if (!model.acquireLogsResult) {
        // The action has ended, and its context with it: the line goes to the run's log directly.
        bench.AppendLog(kAcquired);
    }
    return kExitOk;
}

}  // namespace ryn::cli
