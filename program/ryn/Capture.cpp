#include "Capture.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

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

uint16_t Low(uint32_t word) {
    return static_cast<uint16_t>(word & 0xFFFF);
}
uint16_t High(uint32_t word) {
    return static_cast<uint16_t>(word >> 16);
}

// The text files exactly as the page stores them: one file of 16-bit elements after the avoided
// bytes rounded down to whole words, or the two channels split from the 32-bit words.
int StoreText(Bench& bench, const CaptureRequest& request, std::vector<uint32_t>& words,
              std::vector<std::string>* files) {
    IFRynFPGA& fpga = bench.Generic();
    if (request.settings.channels != 3) {
        files->push_back(request.output);
        const int r =
            zentrim::StoreDataFlow(&fpga, bench, request.output.c_str(),
                                   words.data() + request.avoid / 4, request.bytes, kBitsPerSample);
        if (r != 0) {
            bench.AppendLog("Failed to store data");
        }
        return r;
    }
    const uint64_t total = uint64_t{request.bytes} + request.avoid;
    const size_t pairs = static_cast<size_t>(total / 4);
    std::vector<uint16_t> a(pairs);
    std::vector<uint16_t> b(pairs);
    for (size_t i = 0; i < pairs; ++i) {
        a[i] = Low(words[i]);
        b[i] = High(words[i]);
    }
    const auto [nameA, nameB] = ChannelNames(request.output);
    files->push_back(nameA);
    files->push_back(nameB);
    const size_t skip = request.avoid / 4;
    const uint32_t count = request.bytes / 2;
    const int ra =
        zentrim::StoreDataFlow(&fpga, bench, nameA.c_str(), a.data() + skip, count, kBitsPerSample);
    const int rb =
        zentrim::StoreDataFlow(&fpga, bench, nameB.c_str(), b.data() + skip, count, kBitsPerSample);
    if (ra != 0 || rb != 0) {
        bench.AppendLog("Failed to store data");
        return 1;
    }
    return 0;
}

// One line per sample (per pair of samples for AB), values masked as in the text files.
bool StoreCsv(const CaptureRequest& request, const std::vector<uint32_t>& words) {
    std::ofstream out(request.output, std::ios::trunc);
    if (!out) {
        return false;
    }
    const size_t skip = request.avoid / 4;
    if (request.settings.channels == 3) {
        out << "A,B\n";
        for (size_t i = 0; i < request.bytes / 4; ++i) {
            out << (Low(words[skip + i]) & kSampleMask) << ','
                << (High(words[skip + i]) & kSampleMask) << '\n';
        }
    } else {
        out << ChannelText(request.settings.channels) << '\n';
        const auto* samples = reinterpret_cast<const uint16_t*>(words.data() + skip);
        for (size_t i = 0; i < request.bytes / 2; ++i) {
            out << (samples[i] & kSampleMask) << '\n';
        }
    }
    return static_cast<bool>(out.flush());
}

// The bytes to acquire exactly as received, after the bytes to avoid.
bool StoreRaw(const CaptureRequest& request, const std::vector<uint32_t>& words) {
    std::ofstream out(request.output, std::ios::binary | std::ios::trunc);
    const auto* bytes = reinterpret_cast<const char*>(words.data());
    out.write(bytes + request.avoid, request.bytes);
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

std::pair<std::string, std::string> ChannelNames(const std::string& file) {
    const size_t dot = std::min(file.find('.'), file.size());
    return {file.substr(0, dot) + "A" + file.substr(dot),
            file.substr(0, dot) + "B" + file.substr(dot)};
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

int RunCapture(Bench& bench, const CaptureRequest& request) {
    RecordingModule& fpga = bench.Generic();
    std::optional<uint32_t> bitstreamCrc;
    if (request.bitstream) {
        bitstreamCrc = FileCrc32(*request.bitstream);
        bench.Log().Add({LogEntry::Kind::kConfigure, 0, *request.bitstream, request.quick});
        int r = 1;
        const bool whole =
            RunWatched(bench.GenericForCancel(), {"configure", 0, {kRynLinkComport}, false}, [&] {
                r = zentrim::ConfigureFpgaFlow(&fpga, bench, request.bitstream->c_str(),
                                               request.quick);
            });
        if (!whole) {
            return ReportCancelled();
        }
        if (r != 0) {
            return ReportFailure(fpga.LastError());
        }
    }
    IFRyn412& module = bench.Ryn412();
    RYNExc error{};
    if (request.configureAdc && ConfigureRyn412(module, request.settings, bench, &error) != 0) {
        return ReportFailure(error);
    }
    bench.AppendLog("\r\n* Acquire data ...");
    const Ryn412Control control = request.settings.Control();
    try {
        module.StartAcquisition(&control);
    } catch (RYNExc& record) {
        bench.AppendLog(std::string("ERROR: ") + record.szText);
        bench.AppendLog("ERROR: Failed to acquire data");
        return ReportFailure(record);
    }
    const uint64_t total = uint64_t{request.bytes} + request.avoid;
    std::vector<uint32_t> words((total + 3) / 4);
    int r = 1;
    const WatchedCall watched{"capture", total, {request.link}, ProgressWanted()};
    const bool whole = RunWatched(bench.GenericForCancel(), watched, [&] {
        r = zentrim::ReadDataFlow(&fpga, bench, words.data(), static_cast<uint32_t>(total),
                                  request.link, zentrim::ReadTimeout{});
    });
    if (!whole) {
        return ReportCancelled();
    }
    if (r != 0) {
        bench.AppendLog("ERROR: Failed to acquire data");
        return ReportFailure(fpga.LastError());
    }
    std::vector<std::string> files;
    bool stored = false;
    switch (request.format) {
        case CaptureFormat::kText:
            stored = StoreText(bench, request, words, &files) == 0;
            break;
        case CaptureFormat::kCsv:
            files.push_back(request.output);
            stored = StoreCsv(request, words);
            break;
        case CaptureFormat::kRaw:
            files.push_back(request.output);
            stored = StoreRaw(request, words);
            break;
    }
    if (!stored) {
        bench.AppendLog("ERROR: Failed to acquire data");
        if (request.format == CaptureFormat::kText) {
            return ReportFailure(fpga.LastError());
        }
        return ReportMessage("cannot write " + request.output, kExitFailed);
    }
    if (!WriteMetadata(bench, request, files, bitstreamCrc)) {
        return ReportMessage("cannot write " + request.output + ".json", kExitFailed);
    }
    bench.AppendLog("Acquisition done.");
    return kExitOk;
}

}  // namespace ryn::cli
