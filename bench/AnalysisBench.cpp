// SPDX-License-Identifier: GPL-3.0-or-later
// The capture analysis: opening a two-channel text capture of 10 million samples a channel
// (std::from_chars over the mapped file, beside std::ifstream >> per value and beside only counting
// the lines, which any parser must at least do), an FFT of 1 million points (the whole spectrum
// with its window and scaling, beside the bare FFTW transform of a ready plan, the limit), and
// the min/max pyramid of 10 million samples (its building beside one min/max scan; its memory as
// a share of the samples' 16-bit codes).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "AcquisitionFiles.h"
#include "BenchFiles.h"
#include "CaptureStream.h"
#include "MinMaxPyramid.h"
#include "Spectrum.h"
#include "StoredCapture.h"

namespace {

constexpr size_t kCaptureSamples = 10'000'000;
constexpr size_t kFftSize = size_t{1} << 20;

class NullHost final : public zentrim::IAcquisitionHost {
public:
    int ReadData(void*, uint32_t, uint32_t) override { return 1; }
    int StoreData(const char*, const void*, uint32_t, uint32_t) override { return 1; }
    void AddLog(const std::string&) override {}
};

// A noisy 14-bit sine on two channels, written as the pages write them (the text sink).
const std::vector<std::string>& TextCapture() {
    static const std::vector<std::string> files = [] {
        zentrim::CaptureShape shape;
        shape.channels = 2;
        shape.elementBytes = 2;
        shape.sampleBits = 14;
        shape.elements = kCaptureSamples;
        std::vector<std::string> names = {rynbench::Scratch().File("benchA.txt"),
                                          rynbench::Scratch().File("benchB.txt")};
        const auto sink = zentrim::MakeTextSink(shape, names);
        std::mt19937 random(3);
        std::vector<uint16_t> block(2 * 65536);
        for (size_t at = 0; at < kCaptureSamples; at += 65536) {
            for (size_t i = 0; i < 65536; ++i) {
                const double x =
                    std::sin(0.0123 * 2 * std::numbers::pi * static_cast<double>(at + i));
                const auto code =
                    static_cast<uint16_t>(8192 + 6000 * x + static_cast<double>(random() % 16));
                block[2 * i] = code;
                block[2 * i + 1] = static_cast<uint16_t>(16383 - code);
            }
            const size_t units = std::min<size_t>(65536, kCaptureSamples - at);
            sink->Take(at * 4, reinterpret_cast<const uint8_t*>(block.data()), units * 4);
        }
        NullHost host;
        if (sink->Finish(host) != 0) {
            throw std::runtime_error("cannot write the benchmark's capture");
        }
        return names;
    }();
    return files;
}

void BM_OpenTextCapture(benchmark::State& state) {
    const std::vector<std::string>& files = TextCapture();
    for (auto _ : state) {
        const auto capture = ryn::analysis::StoredCapture::Open(files);
        benchmark::DoNotOptimize(capture.Samples());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 2 * kCaptureSamples));
}
BENCHMARK(BM_OpenTextCapture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenTextCaptureIfstream(benchmark::State& state) {
    const std::vector<std::string>& files = TextCapture();
    for (auto _ : state) {
        for (const std::string& file : files) {
            std::ifstream in(file);
            std::vector<uint32_t> codes;
            for (uint32_t value = 0; in >> value;) {
                codes.push_back(value);
            }
            benchmark::DoNotOptimize(codes.data());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 2 * kCaptureSamples));
}
BENCHMARK(BM_OpenTextCaptureIfstream)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading the files and finding their line ends: no parser does less.
void BM_OpenTextCaptureLineCount(benchmark::State& state) {
    const std::vector<std::string>& files = TextCapture();
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        size_t lines = 0;
        for (const std::string& file : files) {
            std::FILE* in = std::fopen(file.c_str(), "rb");
            for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), in)) != 0;) {
                for (const char *at = buffer.data(), *end = at + got;
                     (at = static_cast<const char*>(
                          std::memchr(at, '\n', static_cast<size_t>(end - at)))) != nullptr;
                     ++at) {
                    ++lines;
                }
            }
            std::fclose(in);
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 2 * kCaptureSamples));
}
BENCHMARK(BM_OpenTextCaptureLineCount)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<double> Sine(size_t samples) {
    std::vector<double> values(samples);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> noise(-1e-4, 1e-4);
    for (size_t i = 0; i < samples; ++i) {
        values[i] =
            0.9 * std::sin(2 * std::numbers::pi * 0.0123 * static_cast<double>(i)) + noise(random);
    }
    return values;
}

void BM_Spectrum1M(benchmark::State& state) {
    const std::vector<double> values = Sine(kFftSize);
    ryn::analysis::SpectrumOptions options;
    options.fftSize = kFftSize;
    for (auto _ : state) {
        const auto spectrum = ryn::analysis::ComputeSpectrum(values, options);
        benchmark::DoNotOptimize(spectrum.power.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kFftSize));
}
BENCHMARK(BM_Spectrum1M)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first spectrum of its size: a smaller one between the timed ones (not timed) makes each
// plan, allocate and make its window afresh.
void BM_Spectrum1MFirstOfItsSize(benchmark::State& state) {
    const std::vector<double> values = Sine(kFftSize);
    ryn::analysis::SpectrumOptions options;
    ryn::analysis::SpectrumOptions other;
    options.fftSize = kFftSize;
    other.fftSize = kFftSize / 4;
    for (auto _ : state) {
        state.PauseTiming();
        benchmark::DoNotOptimize(ryn::analysis::ComputeSpectrum(values, other).power.data());
        state.ResumeTiming();
        const auto spectrum = ryn::analysis::ComputeSpectrum(values, options);
        benchmark::DoNotOptimize(spectrum.power.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kFftSize));
}
BENCHMARK(BM_Spectrum1MFirstOfItsSize)->Unit(benchmark::kMillisecond)->UseRealTime();

// The transform alone, planned once beforehand: what the spectrum cannot beat.
void BM_FftwExecute1M(benchmark::State& state) {
    const std::vector<double> values = Sine(kFftSize);
    double* in = fftw_alloc_real(kFftSize);
    fftw_complex* out = fftw_alloc_complex(kFftSize / 2 + 1);
    const fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(kFftSize), in, out, FFTW_ESTIMATE);
    for (auto _ : state) {
        std::copy(values.begin(), values.end(), in);
        fftw_execute(plan);
        benchmark::DoNotOptimize(out);
    }
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kFftSize));
}
BENCHMARK(BM_FftwExecute1M)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::vector<int32_t>& PyramidSamples() {
    static const std::vector<int32_t> values = [] {
        std::vector<int32_t> v(kCaptureSamples);
        std::mt19937 random(9);
        for (int32_t& value : v) {
            value = static_cast<int32_t>(random() % 16384) - 8192;
        }
        return v;
    }();
    return values;
}

void BM_PyramidBuild10M(benchmark::State& state) {
    const std::vector<int32_t>& values = PyramidSamples();
    size_t bytes = 0;
    for (auto _ : state) {
        ryn::analysis::MinMaxPyramid pyramid;
        // In the blocks a capture streams in.
        for (size_t at = 0; at < values.size(); at += 65536) {
            pyramid.Append(
                std::span(values.data() + at, std::min<size_t>(65536, values.size() - at)));
        }
        bytes = pyramid.Bytes();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCaptureSamples));
    state.counters["pyramid_kB"] = static_cast<double>(bytes) / 1e3;
    // As a share of the samples held as 16-bit codes (the stored elements) and as 32-bit values.
    state.counters["share_of_16bit_pct"] =
        100.0 * static_cast<double>(bytes) / (2.0 * kCaptureSamples);
    state.counters["share_of_32bit_pct"] =
        100.0 * static_cast<double>(bytes) / (4.0 * kCaptureSamples);
}
BENCHMARK(BM_PyramidBuild10M)->Unit(benchmark::kMillisecond)->UseRealTime();

// One pass for the extremes of every sample: what a view without the pyramid does per repaint.
void BM_MinMaxScan10M(benchmark::State& state) {
    const std::vector<int32_t>& values = PyramidSamples();
    for (auto _ : state) {
        ryn::analysis::MinMax all;
        for (const int32_t value : values) {
            all.Add(value);
        }
        benchmark::DoNotOptimize(all);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCaptureSamples));
}
BENCHMARK(BM_MinMaxScan10M)->Unit(benchmark::kMillisecond)->UseRealTime();

// An envelope of 2000 buckets over the whole capture from the pyramid, samples read from memory.
void BM_PyramidEnvelope10M(benchmark::State& state) {
    const std::vector<int32_t>& values = PyramidSamples();
    ryn::analysis::MinMaxPyramid pyramid;
    pyramid.Append(values);
    const ryn::analysis::SampleReader read = [&](uint64_t from, std::span<int32_t> out) {
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(from), out.size(), out.begin());
    };
    for (auto _ : state) {
        const auto envelope = pyramid.Envelope(0, values.size(), 2000, read);
        benchmark::DoNotOptimize(envelope.data());
    }
}
BENCHMARK(BM_PyramidEnvelope10M)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
