// SPDX-License-Identifier: GPL-3.0-or-later
// Generating 16 million samples of each test waveform: the library against the signal rules
// written out plainly (phase loops as they read, a bare cast for the truncation).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Waveform.h"

namespace {

constexpr uint32_t kSamples = 16u << 20;
constexpr int32_t kAmplitude = 8000;
constexpr float kSampleRate = 48000.0f;
// 1000 Hz gives a period of exactly 48 samples; 1001 Hz one of 47.952... samples, whose phase does
// not come back to its start within the buffer.
constexpr int64_t kWholePeriodFreq = 1000;
constexpr int64_t kFractionalPeriodFreq = 1001;

const char* const kTypeNames[] = {"sine", "triangle", "square", "rising_ramp", "falling_ramp"};

// The rules as they read, for a positive period only.
void Naive(uint32_t type, int32_t a, float rate, float freq, int32_t* out, uint32_t count) {
    const double p = static_cast<double>(rate / freq);
    double t = type == 4 ? p : 0.0;
    for (uint32_t i = 0; i < count; ++i) {
        double value = 0.0;
        switch (type) {
            case 0:
                value = a * std::sin((i * 6.283185307179586) / p) + a;
                break;
            case 1:
                while (t >= p)
                    t -= p;
                value = t < 0.5 * p ? (4 * a) / p * t : (4 * a) / p * (p - t);
                t += 1.0;
                break;
            case 2:
                while (t >= p)
                    t -= p;
                value = t < 0.5 * p ? 2 * a : 0;
                t += 1.0;
                break;
            case 3:
                if (t >= p)
                    t = 0.0;
                value = (2 * a) / p * t;
                t += 1.0;
                break;
            default:
                if (t <= 0.0)
                    t = p;
                value = (2 * a) / p * t;
                t -= 1.0;
                break;
        }
        out[i] = static_cast<int32_t>(value);
    }
}

float SignalFreq(const benchmark::State& state) {
    return static_cast<float>(state.range(1));
}

void BM_Waveform_Library(benchmark::State& state) {
    const auto type = static_cast<uint32_t>(state.range(0));
    state.SetLabel(kTypeNames[type]);
    std::vector<int32_t> buffer(kSamples);
    for (auto _ : state) {
        ryn::GenerateWaveform(type, kAmplitude, kSampleRate, SignalFreq(state), buffer.data(),
                              kSamples * 4);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSamples));
}

void BM_Waveform_Naive(benchmark::State& state) {
    const auto type = static_cast<uint32_t>(state.range(0));
    state.SetLabel(kTypeNames[type]);
    std::vector<int32_t> buffer(kSamples);
    for (auto _ : state) {
        Naive(type, kAmplitude, kSampleRate, SignalFreq(state), buffer.data(), kSamples);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSamples));
}

}  // namespace

BENCHMARK(BM_Waveform_Library)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {kWholePeriodFreq, kFractionalPeriodFreq}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Waveform_Naive)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {kWholePeriodFreq, kFractionalPeriodFreq}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
