// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConverterFigures.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "SampleCoding.h"

namespace ryn::analysis {

namespace {

// Powers below this share of full scale are taken as this, so that a figure of a perfect signal
// is a large finite number rather than infinity (JSON has none).
constexpr double kPowerFloor = 1e-30;

double Db(double ratio) {
    return 10 * std::log10(std::max(ratio, kPowerFloor));
}

// The bins of one lobe: [centre - half, centre + half] within the spectrum.
struct Lobe {
    size_t first = 0;
    size_t last = 0;  // inclusive
};

Lobe LobeAround(size_t centre, size_t half, size_t lastBin) {
    return {centre > half ? centre - half : 0, std::min(centre + half, lastBin)};
}

// The bins a figure has already taken.
class BinMask {
public:
    explicit BinMask(size_t bins) : m_taken(bins, false) {}
    bool Taken(size_t bin) const { return m_taken[bin]; }
    // Sums the bins of the lobe that nothing has taken yet, and takes them.
    double Take(const Lobe& lobe, const std::vector<double>& power) {
        double sum = 0;
        for (size_t bin = lobe.first; bin <= lobe.last; ++bin) {
            if (!m_taken[bin]) {
                sum += power[bin];
                m_taken[bin] = true;
            }
        }
        return sum;
    }

private:
    std::vector<bool> m_taken;
};

// Bin 0 and the Nyquist bin of an even transform stand for half the band the others do.
double BinWeight(size_t bin, const Spectrum& spectrum) {
    return bin == 0 || 2 * bin == spectrum.fftSize ? 0.5 : 1.0;
}

}  // namespace

std::optional<SineFigures> SineFiguresOf(const Spectrum& spectrum, uint32_t bits,
                                         const AnalysisOptions& options) {
    const std::vector<double>& power = spectrum.power;
    if (power.size() < 2) {
        return std::nullopt;
    }
    const size_t lastBin = power.size() - 1;
    const size_t half = LobeHalfWidth(spectrum.window);
    BinMask mask(power.size());
    mask.Take(LobeAround(0, half, lastBin), power);

    size_t peak = 0;
    for (size_t bin = 0; bin <= lastBin; ++bin) {
        if (!mask.Taken(bin) && (peak == 0 || power[bin] > power[peak])) {
            peak = bin;
        }
    }
    if (peak == 0 || power[peak] <= kPowerFloor) {
        return std::nullopt;
    }
    const Lobe fundamentalLobe = LobeAround(peak, half, lastBin);
    double centre = 0;
    double fundamental = 0;
    for (size_t bin = fundamentalLobe.first; bin <= fundamentalLobe.last; ++bin) {
        if (!mask.Taken(bin)) {
            centre += static_cast<double>(bin) * power[bin];
            fundamental += power[bin];
        }
    }
    mask.Take(fundamentalLobe, power);
    centre /= fundamental;

    SineFigures sine;
    const auto size = static_cast<double>(spectrum.fftSize);
    sine.frequencyBins = centre;
    sine.frequencyCycles = centre / size;
    if (spectrum.binHz) {
        sine.frequencyHz = centre * *spectrum.binHz;
    }
    const double amplitudeShare = std::sqrt(2 * fundamental);
    sine.amplitude = amplitudeShare * static_cast<double>(uint64_t{1} << (bits - 1));
    sine.amplitudeDbfs = 20 * std::log10(amplitudeShare);
    if (options.fullScaleVpp) {
        sine.amplitudeVolts = amplitudeShare * *options.fullScaleVpp / 2;
    }

    // Harmonics alias back into the first zone: fold h f0 modulo the sampling rate, then mirror
    // what lies above half of it.
    double harmonics = 0;
    double largestHarmonic = 0;
    for (size_t order = 2; order <= options.highestHarmonic; ++order) {
        double folded = std::fmod(static_cast<double>(order) * centre, size);
        if (folded > size / 2) {
            folded = size - folded;
        }
        const auto bin = static_cast<size_t>(std::lround(folded));
        if (mask.Taken(bin)) {
            continue;  // on DC, the fundamental or a lower harmonic: already counted there
        }
        const double harmonic = mask.Take(LobeAround(bin, half, lastBin), power);
        harmonics += harmonic;
        largestHarmonic = std::max(largestHarmonic, harmonic);
        sine.harmonics.push_back({order, folded, Db(harmonic / fundamental)});
    }

    // What no figure has taken is noise; the taken bins held noise too, at the same mean level.
    double noise = 0;
    double freeWeight = 0;
    double allWeight = 0;
    size_t spur = 0;
    for (size_t bin = 0; bin <= lastBin; ++bin) {
        const double weight = BinWeight(bin, spectrum);
        allWeight += weight;
        if (!mask.Taken(bin)) {
            noise += power[bin];
            freeWeight += weight;
            if (spur == 0 || power[bin] > power[spur]) {
                spur = bin;
            }
        }
    }
    if (freeWeight > 0) {
        noise *= allWeight / freeWeight;
    }
    double largestSpur = largestHarmonic;
    if (spur != 0) {
        double lobe = 0;
        const Lobe spurLobe = LobeAround(spur, half, lastBin);
        for (size_t bin = spurLobe.first; bin <= spurLobe.last; ++bin) {
            lobe += mask.Taken(bin) ? 0.0 : power[bin];
        }
        largestSpur = std::max(largestSpur, lobe);
    }

    sine.snrDb = Db(fundamental / noise);
    sine.sinadDb = Db(fundamental / (noise + harmonics));
    sine.thdDb = Db(harmonics / fundamental);
    sine.sfdrDb = -Db(largestSpur / fundamental);
    sine.enob = (sine.sinadDb - 1.76) / 6.02;
    return sine;
}

ChannelFigures AnalyseChannel(std::span<const int32_t> values, uint32_t bits,
                              const AnalysisOptions& options, Spectrum* spectrum) {
    if (bits < 1 || bits > 32) {
        throw std::invalid_argument("a sample width of " + std::to_string(bits) +
                                    " bits; 1 to 32 are analysed");
    }
    ChannelFigures figures;
    figures.samples = values.size();
    if (values.empty()) {
        return figures;
    }
    int64_t sum = 0;
    double squares = 0;
    figures.min = values[0];
    figures.max = values[0];
    for (const int32_t value : values) {
        figures.min = std::min(figures.min, value);
        figures.max = std::max(figures.max, value);
        sum += value;
        squares += static_cast<double>(value) * value;
    }
    const auto count = static_cast<double>(values.size());
    figures.mean = static_cast<double>(sum) / count;
    figures.rms = std::sqrt(squares / count);
    if (options.fullScaleVpp) {
        figures.meanVolts = Volts(figures.mean, bits, *options.fullScaleVpp);
        figures.rmsVolts = Volts(figures.rms, bits, *options.fullScaleVpp);
    }

    std::vector<double> shares(values.size());
    std::transform(values.begin(), values.end(), shares.begin(),
                   [bits](int32_t value) { return FullScaleShare(value, bits); });
    Spectrum taken;
    try {
        taken = ComputeSpectrum(shares, options.spectrum, options.sampleRateHz);
    } catch (const std::invalid_argument&) {
        // A size the caller chose that the channel cannot fill is the caller's mistake; a channel
        // too short for any transform still has its statistics.
        if (options.spectrum.fftSize != 0) {
            throw;
        }
        return figures;
    }
    figures.sine = SineFiguresOf(taken, bits, options);
    if (spectrum != nullptr) {
        *spectrum = std::move(taken);
    }
    return figures;
}

}  // namespace ryn::analysis
