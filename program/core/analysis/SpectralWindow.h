// SPDX-License-Identifier: GPL-3.0-or-later
// The windows a spectrum is taken through, and the figures that undo their effect on levels:
// the coherent gain scales a tone's peak, the noise bandwidth spreads noise over more bins, and
// the main lobe is the band of bins a tone's power lands in.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace ryn::analysis {

enum class WindowKind { kRectangular, kHann, kBlackmanHarris4 };

// "rectangular", "hann" or "blackman-harris" (the 4-term window of -92 dB side lobes).
std::string_view WindowName(WindowKind kind);
// The kind of a name as WindowName gives it, also "rect" and "bh4"; nothing otherwise.
std::optional<WindowKind> ParseWindow(std::string_view name);

// Bins on each side of a tone's peak bin that hold its power: the half-width of the main lobe
// (rectangular 1, Hann 2, Blackman-Harris 4) plus one bin, so that a tone between two bins is
// still taken whole. Rectangular: 1 (3 bins), Hann: 3 (7 bins), Blackman-Harris: 5 (11 bins).
size_t LobeHalfWidth(WindowKind kind);

// The window's samples, periodic (the DFT-even form, whose spectrum has exact zeros at the bins
// for a coherent tone).
std::vector<double> MakeWindow(WindowKind kind, size_t size);

struct WindowGains {
    double coherentGain = 1;    // mean of the window: a tone's peak amplitude shrinks by it
    double noiseBandwidth = 1;  // equivalent noise bandwidth in bins: N * sum(w^2) / sum(w)^2
};
WindowGains Gains(const std::vector<double>& window);

}  // namespace ryn::analysis
