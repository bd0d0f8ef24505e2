#include "Capture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

#include "Commands.h"
#include "ExitStatus.h"
#include "FlowLines.h"
#include "Report.h"
#include "Watched.h"

namespace ryn::cli {

namespace {

// The values of stored samples as the library's text files give them: elements of up to 8 and 16
// bits widened with their sign and masked to the width, wider ones masked, 32 bits signed.
std::vector<int64_t> SampleValues(const CaptureHost::StoredFile& file) {
    const uint32_t bits = file.bitsPerSample;
    const size_t size = bits <= 8 ? 1 : bits <= 16 ? 2 : 4;
    std::vector<int64_t> values;
    values.reserve(file.bytes.size() / size);
    for (size_t at = 0; at + size <= file.bytes.size(); at += size) {
        if (size == 1) {
            const auto element = static_cast<int8_t>(file.bytes[at]);
            values.push_back(static_cast<uint32_t>(int32_t{element}) & ((1u << bits) - 1));
        } else if (size == 2) {
            int16_t element = 0;
            std::memcpy(&element, &file.bytes[at], size);
            values.push_back(static_cast<uint32_t>(int32_t{element}) & ((1u << bits) - 1));
        } else if (bits < 32) {
            uint32_t element = 0;
            std::memcpy(&element, &file.bytes[at], size);
            values.push_back(element & ((1u << bits) - 1));
        } else {
            int32_t element = 0;
            std::memcpy(&element, &file.bytes[at], size);
            values.push_back(element);
        }
    }
    return values;
}

// Writes a file whole or not at all: into "<path>.part", which replaces the file only once every
// byte is written, so that a failed write never leaves a truncated file under the real name.
bool WriteWhole(const std::string& path, std::ios::openmode mode,
                const std::function<void(std::ostream&)>& write) {
    const std::string part = path + ".part";
    {
        std::ofstream out(part, mode | std::ios::trunc);
        if (out) {
            write(out);
            out.close();
        }
        if (!out) {
            std::remove(part.c_str());
            return false;
        }
    }
    if (std::rename(part.c_str(), path.c_str()) != 0) {
        std::remove(part.c_str());
        return false;
    }
    return true;
}

// One column per file the page would have written ("A,B" for two), one line per sample; a column
// that ends first leaves its cells empty.
bool StoreCsv(const std::string& path, const std::string& channels,
              const std::vector<CaptureHost::StoredFile>& stored) {
    std::vector<std::vector<int64_t>> columns;
    size_t rows = 0;
    for (const auto& file : stored) {
        columns.push_back(SampleValues(file));
        rows = std::max(rows, columns.back().size());
    }
    return WriteWhole(path, std::ios::out, [&](std::ostream& out) {
        out << (columns.size() == 2 ? "A,B" : channels) << '\n';
        for (size_t row = 0; row < rows; ++row) {
            for (size_t c = 0; c < columns.size(); ++c) {
                if (c != 0) {
                    out << ',';
                }
                if (row < columns[c].size()) {
                    out << columns[c][row];
                }
            }
            out << '\n';
        }
    });
}

// The bytes to acquire exactly as received, after the bytes to avoid.
bool StoreRaw(const CaptureOptions& options, const std::vector<uint8_t>& received) {
    if (received.size() < uint64_t{options.avoid} + options.bytes) {
        return false;
    }
    return WriteWhole(options.output, std::ios::binary, [&](std::ostream& out) {
        out.write(reinterpret_cast<const char*>(received.data()) + options.avoid, options.bytes);
    });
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

uint32_t BitsPerSample(const std::vector<CaptureHost::StoredFile>& stored) {
    return stored.empty() ? 0 : stored.front().bitsPerSample;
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

int CaptureHost::ReadData(void* buffer, uint32_t bytes, uint32_t link) {
    const int r = m_context->ReadData(buffer, bytes, link);
    if (r == 0 && m_format == CaptureFormat::kRaw) {
        const auto* data = static_cast<const uint8_t*>(buffer);
        m_received.assign(data, data + bytes);
    }
    return r;
}

int CaptureHost::StoreData(const char* file, const void* buffer, uint32_t bytes,
                           uint32_t bitsPerSample) {
    const auto* data = static_cast<const uint8_t*>(buffer);
    StoredFile stored{file, {}, bitsPerSample};
    if (m_format == CaptureFormat::kCsv) {
        stored.bytes.assign(data, data + bytes);
    }
    m_stored.push_back(std::move(stored));
    if (m_format != CaptureFormat::kText) {
        return 0;
    }
    return m_context->StoreData(file, buffer, bytes, bitsPerSample);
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
    CaptureHost host(options.format);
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
    if (result.status != 0) {
        return ReportFailure(result.record);
    }
    std::vector<std::string> files;
    if (options.format == CaptureFormat::kText) {
        for (const auto& stored : host.Stored()) {
            files.push_back(stored.name);
        }
    } else {
        files.push_back(options.output);
        const bool stored = options.format == CaptureFormat::kCsv
                                ? StoreCsv(options.output, model.channels, host.Stored())
                                : StoreRaw(options, host.Received());
        if (!stored) {
            return ReportMessage("cannot write " + options.output, kExitFailed);
        }
    }
    if (!WriteMetadata(bench, options, model, files, BitsPerSample(host.Stored()), samplingClock,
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
