// SPDX-License-Identifier: GPL-3.0-or-later
#include "Analyse.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "ConverterFigures.h"
#include "ExitStatus.h"
#include "Report.h"
#include "StoredCapture.h"

namespace ryn::cli {

namespace {

using namespace ryn::analysis;

// One file's results: the capture's info, the figures of each channel, and the FFT size and
// average count that the spectrum used.
struct AnalysedCapture {
    CaptureInfo info;
    std::vector<ChannelFigures> channels;
    size_t fftSize = 0;
    size_t averages = 0;
};

// The command's coding, sample width and sample rate become open options. The capture is opened,
// and each channel is analysed in order with the sample rate that the opened capture reports.
AnalysedCapture Analyse(const std::string& file, const AnalyseOptions& options,
                        const AnalysisOptions& analysis) {
    OpenOptions open;
    if (options.coding) {
        open.coding = ParseCoding(*options.coding);
    }
    open.sampleBits = options.sampleBits;
    open.sampleRateHz = options.sampleRateHz;
    const StoredCapture capture = StoredCapture::Open({file}, open);
    AnalysedCapture result{capture.Info(), {}, 0, 0};
    // A copy of the analysis options, so the sample rate set here for this file does not carry
    // over into the shared options of the next file.
    AnalysisOptions channelOptions = analysis;
    channelOptions.sampleRateHz = capture.Info().sampleRateHz;
    for (uint32_t channel = 0; channel < capture.Channels(); ++channel) {
        Spectrum spectrum;
        ChannelFigures figures = AnalyseChannel(capture.Values(channel), capture.Info().sampleBits,
                                                channelOptions, &spectrum);
        // The channel's name is taken from the capture's name list, using the same index that
        // selected its values.
        figures.channel = capture.Info().channelNames[channel];
        // Overwritten for each channel, so the last channel's spectrum settles both fields. A
        // capture with no channels keeps 0 for both.
        result.fftSize = spectrum.fftSize;
        result.averages = spectrum.averages;
        result.channels.push_back(std::move(figures));
    }
    return result;
}

// An empty optional becomes JSON null, so the key is still present.
nlohmann::json Optional(const std::optional<double>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json();
}

nlohmann::json ToJson(const std::string& file, const AnalysedCapture& capture,
                      const AnalyseOptions& options) {
    nlohmann::json channels = nlohmann::json::array();
    for (const ChannelFigures& f : capture.channels) {
        nlohmann::json channel = {{"channel", f.channel},
                                  {"samples", f.samples},
                                  {"min", f.min},
                                  {"max", f.max},
                                  {"mean", f.mean},
                                  {"rms", f.rms},
                                  {"mean_volts", Optional(f.meanVolts)},
                                  {"rms_volts", Optional(f.rmsVolts)}};
        // A channel with no detected tone gets "sine": null, so every channel object has the same
        // keys.
        if (f.sine) {
            const SineFigures& s = *f.sine;
            // Each harmonic becomes an object holding its order, its bin and its level in dBc.
            nlohmann::json harmonics = nlohmann::json::array();
            for (const Harmonic& h : s.harmonics) {
                harmonics.push_back({{"order", h.order}, {"bin", h.bin}, {"dbc", h.dbc}});
            }
            channel["sine"] = {{"frequency_hz", Optional(s.frequencyHz)},
                               {"frequency_cycles", s.frequencyCycles},
                               {"amplitude_codes", s.amplitude},
                               {"amplitude_dbfs", s.amplitudeDbfs},
                               {"amplitude_volts", Optional(s.amplitudeVolts)},
                               {"snr_db", s.snrDb},
                               {"sinad_db", s.sinadDb},
                               {"thd_db", s.thdDb},
                               {"sfdr_db", s.sfdrDb},
                               {"enob", s.enob},
                               {"harmonics", harmonics}};
        } else {
            channel["sine"] = nullptr;
        }
        channels.push_back(channel);
    }
    const CaptureInfo& info = capture.info;
    // The metadata file and the model are written as null when empty, matching how optional values
    // are written.
    return {{"file", file},
            {"kind", KindName(info.kind)},
            {"data_files", info.dataFiles},
            {"file_values", info.fileValues},
            {"metadata",
             info.metadataFile.empty() ? nlohmann::json() : nlohmann::json(info.metadataFile)},
            {"model", info.model.empty() ? nlohmann::json() : nlohmann::json(info.model)},
            {"sample_bits", info.sampleBits},
            {"coding", CodingName(info.coding)},
            {"sample_rate_hz", Optional(info.sampleRateHz)},
            {"window", options.window},
            {"fft_size", capture.fftSize},
            {"averages", capture.averages},
            {"channels", channels}};
}

// Formats with a fixed number of decimals; for example, Fixed(3.14159, 2) gives "3.14".
std::string Fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Hertz are used when the rate is known, as in "1.25e+06 Hz" from %.6g. Otherwise the frequency is
// given as a fraction of the sampling rate, so 0.1 cycles prints as "0.100000 fs".
std::string FrequencyText(const SineFigures& s) {
    if (!s.frequencyHz) {
        return Fixed(s.frequencyCycles, 6) + " fs";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.6g Hz", *s.frequencyHz);
    return text;
}

void PrintTable(const std::string& file, const AnalysedCapture& capture,
                const AnalyseOptions& options) {
    const CaptureInfo& info = capture.info;
    // The sample rate is printed in MHz, so 125e6 Hz shows as "125.000000 MHz"; without a rate,
    // the header says the clock is unknown.
    std::printf("%s: %s, %u bits %s, %s", file.c_str(), KindName(info.kind), info.sampleBits,
                std::string(CodingName(info.coding)).c_str(),
                info.sampleRateHz ? (Fixed(*info.sampleRateHz / 1e6, 6) + " MHz").c_str()
                                  : "sampling clock unknown");
    if (!info.model.empty()) {
        std::printf(", %s", info.model.c_str());
    }
    std::printf("\n  files:");
    for (size_t i = 0; i < info.dataFiles.size(); ++i) {
        // A file with no matching entry in fileValues is shown with 0 values.
        std::printf(
            " %s (%llu values)", info.dataFiles[i].c_str(),
            static_cast<unsigned long long>(i < info.fileValues.size() ? info.fileValues[i] : 0));
    }
    std::printf("\n  %s window, FFT %zu points, %zu average(s)\n", options.window.c_str(),
                capture.fftSize, capture.averages);
    // The column widths match the row formats below, so the figures line up under their headings.
    std::printf("  %-7s %10s %8s %8s %10s %10s %16s %9s %8s %8s %8s %8s %6s\n", "channel",
                "samples", "min", "max", "mean", "rms", "frequency", "ampl dBFS", "SNR", "SINAD",
                "THD", "SFDR", "ENOB");
    for (const ChannelFigures& f : capture.channels) {
        std::printf("  %-7s %10llu %8d %8d %10s %10s", f.channel.c_str(),
                    static_cast<unsigned long long>(f.samples), f.min, f.max,
                    Fixed(f.mean, 2).c_str(), Fixed(f.rms, 2).c_str());
        if (f.sine) {
            const SineFigures& s = *f.sine;
            std::printf(" %16s %9s %8s %8s %8s %8s %6s\n", FrequencyText(s).c_str(),
                        Fixed(s.amplitudeDbfs, 2).c_str(), Fixed(s.snrDb, 2).c_str(),
                        Fixed(s.sinadDb, 2).c_str(), Fixed(s.thdDb, 2).c_str(),
                        Fixed(s.sfdrDb, 2).c_str(), Fixed(s.enob, 2).c_str());
        } else {
            // Without a tone, the sine columns are replaced by one marker and the line ends.
            std::printf(" %16s\n", "(no tone)");
        }
    }
}

}  // namespace

// The window and the coding are checked once, before any file is opened, so a bad option ends the
// run with the usage status and no output.
int RunAnalyse(const AnalyseOptions& options) {
    AnalysisOptions analysis;
    const std::optional<WindowKind> window = ParseWindow(options.window);
    if (!window) {
        return ReportMessage("unknown window \"" + options.window + "\"", kExitUsage);
    }
    if (options.coding && !ParseCoding(*options.coding)) {
        return ReportMessage("unknown coding \"" + *options.coding + "\"", kExitUsage);
    }
    analysis.spectrum.window = *window;
    analysis.spectrum.fftSize = options.fftSize;
    analysis.spectrum.averages = options.averages;
    analysis.highestHarmonic = options.highestHarmonic;
    analysis.fullScaleVpp = options.fullScaleVpp;

    int status = kExitOk;
    nlohmann::json all = nlohmann::json::array();
    std::vector<NamedFigures> rows;
    // Each file is analysed on its own. A read, argument or memory error is reported, the status
    // becomes kExitFailed, and the loop goes on to the next file.
    for (const std::string& file : options.files) {
        try {
            const AnalysedCapture capture = Analyse(file, options, analysis);
            // Table output is printed as each file finishes. JSON and CSV are gathered and printed
            // once after the loop, so the result is a single array or a single CSV text.
            switch (options.output) {
                case AnalyseOptions::Output::kJson:
                    all.push_back(ToJson(file, capture, options));
                    break;
                case AnalyseOptions::Output::kCsv:
                    for (const ChannelFigures& f : capture.channels) {
                        rows.push_back({file, f});
                    }
                    break;
                case AnalyseOptions::Output::kTable:
                    PrintTable(file, capture, options);
                    break;
            }
        } catch (const CaptureFileError& e) {
            status = ReportMessage(e.what(), kExitFailed);
        } catch (const std::invalid_argument& e) {
            status = ReportMessage(file + ": " + e.what(), kExitFailed);
        } catch (const std::bad_alloc&) {
            status = ReportMessage(file + ": not enough memory to analyse it", kExitFailed);
        }
    }
    // JSON is printed even when every file failed, and it is then an empty array.
    if (options.output == AnalyseOptions::Output::kJson) {
        std::printf("%s\n", all.dump(2).c_str());
    } else if (options.output == AnalyseOptions::Output::kCsv) {
        std::fputs(FiguresCsv(rows).c_str(), stdout);
    }
    return status;
}

}  // namespace ryn::cli
