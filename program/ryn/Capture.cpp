#include "Capture.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>

#include "Commands.h"
#include "ExitStatus.h"
#include "FlowLines.h"
#include "Library.h"
#include "OutputFile.h"
#include "Report.h"
#include "SampleValues.h"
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

// One column per file the page would have written ("A,B" for two), one line per sample; a column
// that ends first leaves its cells empty.
bool StoreCsv(const std::string& path, const std::string& channels,
              const std::vector<CaptureHost::StoredFile>& stored) {
    std::vector<std::vector<int64_t>> columns;
    size_t rows = 0;
    for (const auto& file : stored) {
        columns.push_back(zentrim::SampleValues(file.bytes, file.bitsPerSample));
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
nlohmann::json LibraryIdentity() {
    nlohmann::json identity{{"name", "RynFPGA.dll"}};
    platform::LibraryHandle library = platform::LoadLibraryByName("RynFPGA.dll");
    if (library == nullptr) {
        return identity;
    }
    if (const void* open = platform::ResolveExport(library, "RynFPGAOpen")) {
        const std::string file =
            platform::DirectoryOfBinary(open) + platform::LibraryFileName("RynFPGA.dll");
        identity["file"] = file;
        if (const auto crc = FileCrc32(file)) {
            identity["crc32"] = Hex32(*crc);
        }
    }
    platform::UnloadLibrary(library);
    return identity;
}

uint32_t BitsPerSample(const std::vector<CaptureHost::StoredFile>& stored) {
    return stored.empty() ? 0 : stored.front().bitsPerSample;
}

bool WriteMetadata(const Bench& bench, const CaptureOptions& options, const ModelCapture& model,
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
    meta["library"] = LibraryIdentity();
    meta["program_version"] = RYN_PROGRAM_VERSION;
    return WriteWhole(options.output + ".json", std::ios::out,
                      [&](std::ostream& out) { out << meta.dump(2) << '\n'; });
}

}  // namespace

int CaptureHost::ReadData(void* buffer, uint32_t bytes, uint32_t link) {
    int r = 1;
    std::atomic<uint64_t> done{0};
    const WatchedCall watched{"capture", bytes, {link}, ProgressWanted(), &done};
    m_whole = RunWatched(m_bench.GenericForCancel(), watched, [&] {
        r = zentrim::ReadDataFlow(&m_bench.Generic(), m_bench, buffer, bytes, link,
                                  zentrim::ReadTimeout{}, [&](uint32_t read) { done = read; });
    });
    if (r == 0) {
        const auto* data = static_cast<const uint8_t*>(buffer);
        m_received.assign(data, data + bytes);
    }
    return m_whole ? r : 1;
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
    return zentrim::StoreDataFlow(&m_bench.Generic(), m_bench, file, buffer, bytes, bitsPerSample);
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
    CaptureHost host(bench, options.format);
    nlohmann::json samplingClock;  // null: not programmed by this run
    try {
        if (options.configure && model.configure) {
            host.AddLog(kConfigureHeading);
            const int r = model.configure(host);
            host.AddLog(r == 0 ? kConfigured : kConfigureFailed);
            if (r != 0) {
                return ReportFailure(bench.LastError());
            }
            samplingClock = model.samplingClock ? model.samplingClock() : nlohmann::json();
        }
        host.AddLog(kAcquireHeading);
        const int r = model.acquire(host);
        if (host.Cancelled()) {
            return ReportCancelled();
        }
        if (r != 0) {
            if (!model.acquireLogsResult) {
                host.AddLog(kAcquireFailed);
            }
            return ReportFailure(bench.LastError());
        }
    } catch (RYNExc& record) {
        // A model object that cannot be opened.
        return ReportFailure(record);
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
        host.AddLog(kAcquired);
    }
    return kExitOk;
}

}  // namespace ryn::cli
