// SPDX-License-Identifier: GPL-3.0-or-later
// A channel's figures: the statistics of its values and, for a sine, the converter figures of
// IEEE 1241 taken from its spectrum:
//   - the fundamental is the largest bin outside DC; its power is the sum of its main lobe's
//     bins (LobeHalfWidth on each side), its frequency the power-weighted centre of those bins;
//   - harmonics 2 to `highestHarmonic` are folded into the first Nyquist zone (h f0 mod fs,
//     mirrored above fs/2) and their lobes summed the same way; a harmonic that lands on DC or
//     the fundamental is left out;
//   - DC (bin 0 and its lobe) is excluded; noise is every other bin, with the bins taken by DC,
//     the fundamental and the harmonics filled in at the mean noise level;
//   - SNR = P1 / noise, SINAD = P1 / (noise + harmonics), THD = harmonics / P1 (dBc),
//     SFDR = P1 / the largest other lobe (dBc), ENOB = (SINAD - 1.76) / 6.02.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Spectrum.h"

namespace ryn::analysis {

struct AnalysisOptions {
    SpectrumOptions spectrum;
    size_t highestHarmonic = 6;          // harmonics 2 to this one count in THD and SINAD
    std::optional<double> sampleRateHz;  // frequencies in Hz when known, else in cycles/sample
    std::optional<double> fullScaleVpp;  // volts peak to peak of full scale; levels in volts then
};

struct Harmonic {
    size_t order = 0;
    double bin = 0;  // folded position in bins of the spectrum
    double dbc = 0;  // power relative to the fundamental
};

struct SineFigures {
    double frequencyBins = 0;              // fundamental, in bins (fractional)
    double frequencyCycles = 0;            // fundamental, in cycles per sample
    std::optional<double> frequencyHz;     // when the sampling clock is known
    double amplitude = 0;                  // peak, in codes
    double amplitudeDbfs = 0;              // peak relative to full scale
    std::optional<double> amplitudeVolts;  // peak, when full scale is known
    double snrDb = 0;
    double sinadDb = 0;
    double thdDb = 0;   // dBc, negative
    double sfdrDb = 0;  // dBc, positive
    double enob = 0;
    std::vector<Harmonic> harmonics;
};

struct ChannelFigures {
    std::string channel;  // "A"
    uint64_t samples = 0;
    int32_t min = 0;  // signed values after the coding
    int32_t max = 0;
    double mean = 0;
    double rms = 0;  // root mean square of the values (DC included)
    std::optional<double> meanVolts;
    std::optional<double> rmsVolts;
    // The sine figures; none when the channel is too short for one segment or holds no tone
    // above DC (a constant).
    std::optional<SineFigures> sine;
};

// The figures of one channel's signed values of `bits` bits. `spectrum`, when given, receives
// the spectrum the sine figures come from.
ChannelFigures AnalyseChannel(std::span<const int32_t> values, uint32_t bits,
                              const AnalysisOptions& options, Spectrum* spectrum = nullptr);
// The sine figures of a spectrum already taken (bits: the width, for the amplitude in codes).
std::optional<SineFigures> SineFiguresOf(const Spectrum& spectrum, uint32_t bits,
                                         const AnalysisOptions& options);

// The figures as CSV text: a header line, then one row per channel; empty fields where a figure
// is unknown. Columns: file, channel, samples, min, max, mean, rms, frequency_hz,
// frequency_cycles, amplitude_codes, amplitude_dbfs, snr_db, sinad_db, thd_db, sfdr_db, enob.
struct NamedFigures {
    std::string file;
    ChannelFigures figures;
};
std::string FiguresCsv(std::span<const NamedFigures> rows);

}  // namespace ryn::analysis
