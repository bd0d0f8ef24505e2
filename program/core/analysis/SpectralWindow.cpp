// SPDX-License-Identifier: GPL-3.0-or-later
#include "SpectralWindow.h"

#include <array>
#include <cmath>
#include <numbers>
#include <numeric>

namespace ryn::analysis {

namespace {

// A sum of cosines: a0 - a1 cos(x) + a2 cos(2x) - a3 cos(3x), x running over one period. cos(2x)
// and cos(3x) come from cos(x) (Chebyshev), and the second half mirrors the first: one cosine per
// two samples, so the window of a million-point spectrum costs a fraction of its transform.
std::vector<double> CosineSum(size_t size, const std::array<double, 4>& a) {
    std::vector<double> window(size);
    for (size_t i = 0; i <= size / 2; ++i) {
        const double c =
            std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(size));
        const double c2 = 2 * c * c - 1;
        const double c3 = (4 * c * c - 3) * c;
        window[i] = a[0] - a[1] * c + a[2] * c2 - a[3] * c3;
        if (i != 0) {
            window[size - i] = window[i];
        }
    }
    return window;
}

}  // namespace

std::string_view WindowName(WindowKind kind) {
    switch (kind) {
        case WindowKind::kRectangular:
            return "rectangular";
        case WindowKind::kHann:
            return "hann";
        case WindowKind::kBlackmanHarris4:
            break;
    }
    return "blackman-harris";
}

std::optional<WindowKind> ParseWindow(std::string_view name) {
    if (name == "rectangular" || name == "rect") {
        return WindowKind::kRectangular;
    }
    if (name == "hann") {
        return WindowKind::kHann;
    }
    if (name == "blackman-harris" || name == "bh4") {
        return WindowKind::kBlackmanHarris4;
    }
    return std::nullopt;
}

size_t LobeHalfWidth(WindowKind kind) {
    switch (kind) {
        case WindowKind::kRectangular:
            return 1;
        case WindowKind::kHann:
            return 3;
        case WindowKind::kBlackmanHarris4:
            break;
    }
    return 5;
}

std::vector<double> MakeWindow(WindowKind kind, size_t size) {
    switch (kind) {
        case WindowKind::kRectangular:
            return std::vector<double>(size, 1.0);
        case WindowKind::kHann:
            return CosineSum(size, {0.5, 0.5, 0, 0});
        case WindowKind::kBlackmanHarris4:
            break;
    }
    return CosineSum(size, {0.35875, 0.48829, 0.14128, 0.01168});
}

WindowGains Gains(const std::vector<double>& window) {
    if (window.empty()) {
        return {};
    }
    const double sum = std::accumulate(window.begin(), window.end(), 0.0);
    const double squares = std::inner_product(window.begin(), window.end(), window.begin(), 0.0);
    const auto n = static_cast<double>(window.size());
    return {sum / n, n * squares / (sum * sum)};
}

}  // namespace ryn::analysis
