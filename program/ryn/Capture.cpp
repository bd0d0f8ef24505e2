#include "Capture.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <thread>

#include "ExitStatus.h"
#include "Report.h"
#include "Watched.h"

namespace ryn::cli {

namespace {

constexpr uint32_t kBitsPerSample = 14;
constexpr uint16_t kSampleMask = (1u << kBitsPerSample) - 1;

const char* ChannelText(int32_t channels) {
    return channels == 1 ? "A" : channels == 2 ? "B" : "AB";
}

// The page flows' read and store services over the generic object: the read is watched (progress,
// Ctrl-C) and its bytes kept; the text files are stored by the store-data flow, while csv and raw
// output is written from the kept bytes once the flow is done.
class CaptureHost final : public zentrim::IAcquisitionHost {
public:
    CaptureHost(Bench& bench, CaptureFormat format) : m_bench(bench), m_format(format) {}

    int ReadData(void* buffer, uint32_t bytes, uint32_t link) override {
        int r = 1;
        const WatchedCall watched{"capture", bytes, {link}, ProgressWanted()};
        m_whole = RunWatched(m_bench.GenericForCancel(), watched, [&] {
            r = zentrim::ReadDataFlow(&m_bench.Generic(), m_bench, buffer, bytes, link,
                                      zentrim::ReadTimeout{});
        });
        if (r == 0) {
            const auto* data = static_cast<const uint8_t*>(buffer);
            m_received.assign(data, data + bytes);
        }
        return m_whole ? r : 1;
    }
    int StoreData(const char* file, const void* buffer, uint32_t bytes,
                  uint32_t bitsPerSample) override {
        if (m_format != CaptureFormat::kText) {
            return 0;
        }
        m_files.emplace_back(file);
        return zentrim::StoreDataFlow(&m_bench.Generic(), m_bench, file, buffer, bytes,
                                      bitsPerSample);
    }
    void AddLog(const std::string& text) override { m_bench.AppendLog(text); }

    bool Cancelled() const { return !m_whole; }
    const std::vector<uint8_t>& Received() const { return m_received; }
    std::vector<std::string>& Files() { return m_files; }

private:
    Bench& m_bench;
    CaptureFormat m_format;
    bool m_whole = true;
    std::vector<uint8_t> m_received;
    std::vector<std::string> m_files;
};

uint16_t Element(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// One line per sample (per pair for AB) after the avoided bytes rounded down to whole words, as
// the text files skip them; values masked as in the text files.
bool StoreCsv(const CaptureRequest& request, const std::vector<uint8_t>& received) {
    std::ofstream out(request.output, std::ios::trunc);
    if (!out) {
        return false;
    }
    const size_t from = request.avoid / 4 * 4;
    if (request.settings.channels == 3) {
        out << "A,B\n";
        for (size_t at = from; at + 4 <= from + request.bytes; at += 4) {
            out << (Element(received, at) & kSampleMask) << ','
                << (Element(received, at + 2) & kSampleMask) << '\n';
        }
    } else {
        out << ChannelText(request.settings.channels) << '\n';
        for (size_t at = from; at + 2 <= from + request.bytes; at += 2) {
            out << (Element(received, at) & kSampleMask) << '\n';
        }
    }
    return static_cast<bool>(out.flush());
}

// The bytes to acquire exactly as received, after the bytes to avoid.
bool StoreRaw(const CaptureRequest& request, const std::vector<uint8_t>& received) {
    std::ofstream out(request.output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(received.data()) + request.avoid, request.bytes);
    return static_cast<bool>(out.flush());
}

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

bool WriteMetadata(const Bench& bench, const CaptureRequest& request,
                   const std::vector<std::string>& files,
                   const std::optional<uint32_t>& bitstreamCrc) {
    nlohmann::json meta;
    meta["model"] = request.model;
    meta["board"] = bench.Board();
    meta["channels"] = ChannelText(request.settings.channels);
    meta["bits_per_sample"] = kBitsPerSample;
    meta["bytes"] = request.bytes;
    meta["bytes_avoided"] = request.avoid;
    meta["link"] = request.link == kRynLinkQlk ? "QLK" : "comport";
    meta["format"] = request.format == CaptureFormat::kCsv   ? "csv"
                     : request.format == CaptureFormat::kRaw ? "raw"
                                                             : "text";
    meta["files"] = files;
    if (request.configureAdc) {
        const Ryn412Settings& s = request.settings;
        meta["sampling_clock"] = {
            {"clock_chip", s.clockChip == kRyn412ClockChipCdcm7005 ? "CDCM7005" : "AD9510"},
            {"vcxo_mhz", s.vcxo == 0 ? 100.0 : 245.76},
            {"adc_divider", DividerRatio(s.adcDivider)},
            {"dac_divider", DividerRatio(s.dacDivider)},
            {"external_clock", s.externalClock},
        };
    } else {
        meta["sampling_clock"] = nullptr;  // not programmed by this run
    }
    if (request.bitstream) {
        char crc[16];
        std::snprintf(crc, sizeof crc, "%08x", bitstreamCrc.value_or(0));
        meta["bitstream"] = {
            {"file", *request.bitstream}, {"crc32", crc}, {"quick", request.quick}};
    } else {
        meta["bitstream"] = nullptr;
    }
    meta["time"] = UtcNow();
    meta["library"] = "RynFPGA.dll";
    meta["program_version"] = RYN_PROGRAM_VERSION;
    std::ofstream out(request.output + ".json", std::ios::trunc);
    out << meta.dump(2) << '\n';
    return static_cast<bool>(out.flush());
}

}  // namespace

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

int RunCapture(Bench& bench, const CaptureRequest& request) {
    RecordingModule& fpga = bench.Generic();
    std::optional<uint32_t> bitstreamCrc;
    if (request.bitstream) {
        bitstreamCrc = FileCrc32(*request.bitstream);
        bench.Log().Add({LogEntry::Kind::kConfigure, 0, *request.bitstream, request.quick});
        int r = 1;
        const WatchedCall watched{"configure", 0, {kRynLinkComport}, false};
        const bool whole = RunWatched(bench.GenericForCancel(), watched, [&] {
            r = zentrim::ConfigureFpgaFlow(&fpga, bench, request.bitstream->c_str(), request.quick);
        });
        if (!whole) {
            return ReportCancelled();
        }
        if (r != 0) {
            return ReportFailure(fpga.LastError());
        }
    }
    RecordingRyn412& module = bench.Ryn412();
    zentrim::Ryn412Parameters p = request.settings.Parameters();
    p.acquisition = {request.output, request.link, request.bytes, request.avoid};
    CaptureHost host(bench, request.format);
    if (request.configureAdc) {
        host.AddLog(zentrim::kRyn412ConfigureHeading);
        const int r = zentrim::Ryn412ConfigureModule(&module, host, p, [](uint32_t ms) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        });
        host.AddLog(r == 0 ? zentrim::kRyn412Configured : zentrim::kRyn412ConfigureFailed);
        if (r != 0) {
            return ReportFailure(module.LastError());
        }
    }
    host.AddLog(zentrim::kRyn412AcquireHeading);
    const int r = zentrim::Ryn412AcquireData(&module, host, p);
    if (host.Cancelled()) {
        return ReportCancelled();
    }
    if (r != 0) {
        host.AddLog(zentrim::kRyn412AcquireFailed);
        return ReportFailure(module.LastError() ? module.LastError() : fpga.LastError());
    }
    std::vector<std::string>& files = host.Files();
    if (request.format != CaptureFormat::kText) {
        files.push_back(request.output);
        const bool stored = request.format == CaptureFormat::kCsv
                                ? StoreCsv(request, host.Received())
                                : StoreRaw(request, host.Received());
        if (!stored) {
            return ReportMessage("cannot write " + request.output, kExitFailed);
        }
    }
    if (!WriteMetadata(bench, request, files, bitstreamCrc)) {
        return ReportMessage("cannot write " + request.output + ".json", kExitFailed);
    }
    host.AddLog(zentrim::kRyn412Acquired);
    return kExitOk;
}

}  // namespace ryn::cli
