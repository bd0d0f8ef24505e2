// SPDX-License-Identifier: GPL-3.0-or-later
#include "SpectralWindow.h"

#include <array>
#include <cmath>
#include <numbers>
#include <numeric>

namespace ryn::analysis {

namespace {

// A sum of cosines: a0 - a1 cos(x) + a2 cos(2x) - a3 cos(3x), x running over one period.
std::vector<double> CosineSum(size_t size, const std::array<double, 4>& a) {
    std::vector<double> window(size);
    for (size_t i = 0; i < size; ++i) {
        const double x = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(size);
        window[i] = a[0] - a[1] * std::cos(x) + a[2] * std::cos(2 * x) - a[3] * std::cos(3 * x);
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
