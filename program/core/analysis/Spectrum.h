// SPDX-License-Identifier: GPL-3.0-or-later
// The power spectrum of a channel, through FFTW (double precision, real input): the capture cut
// into segments of the FFT size, each windowed and transformed, their powers averaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "SpectralWindow.h"

namespace ryn::analysis {

struct SpectrumOptions {
    WindowKind window = WindowKind::kBlackmanHarris4;
    // Samples per transform; 0 takes the largest power of two that the samples (divided by the
    // averages asked) hold, at most 2^24. Any size from 16 works; powers of two are fastest.
    size_t fftSize = 0;
    // Segments averaged, one after the other from the start; 0 takes as many as the capture holds.
    size_t averages = 1;
};

// The first Nyquist zone, bins 0 to fftSize / 2.
struct Spectrum {
    size_t fftSize = 0;
    size_t averages = 0;  // segments averaged
    WindowKind window = WindowKind::kBlackmanHarris4;
    WindowGains gains;
    // Power of each bin as a share of full-scale power, scaled so that summing the bins of a
    // band gives the band's power (window's noise bandwidth undone): a full-scale sine's main
    // lobe sums to 0.5, white noise of power P sums to P over all bins.
    std::vector<double> power;
    std::optional<double> binHz;  // width of a bin, when the sampling clock is known

    // Each bin in dBFS as a plot shows it: a tone's peak bin reads its amplitude relative to full
    // scale (0 dBFS for a full-scale sine on a bin), whatever the window.
    std::vector<double> Dbfs() const;
    double BinDbfs(size_t bin) const;
};

// The spectrum of `values` given as shares of full scale (SignedValue / 2^(bits-1)). The mean of
// each segment is not removed: DC shows in bin 0 and the figures leave it out. Throws
// std::invalid_argument when the samples do not fill one segment of the size asked.
Spectrum ComputeSpectrum(std::span<const double> values, const SpectrumOptions& options,
                         std::optional<double> sampleRateHz = std::nullopt);

}  // namespace ryn::analysis
