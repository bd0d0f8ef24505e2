// Storing 16 million 14-bit samples as text: the library against fprintf("%d\n") per value, and
// the bare write of the finished text (the limit).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "CaptureFile.h"

namespace {

constexpr size_t kSamples = 16u << 20;
constexpr uint32_t kBits = 14;
constexpr uint32_t kMask = (1u << kBits) - 1;

const std::vector<int16_t>& Samples() {
    static const std::vector<int16_t> samples = [] {
        std::vector<int16_t> values(kSamples);
        std::mt19937 random(14);
        for (int16_t& value : values) {
            value = static_cast<int16_t>(random());
        }
        return values;
    }();
    return samples;
}

void SetItems(benchmark::State& state, const std::string& file) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSamples));
    std::FILE* in = std::fopen(file.c_str(), "rb");
    std::fseek(in, 0, SEEK_END);
    state.counters["file_MB"] = static_cast<double>(std::ftell(in)) / 1e6;
    std::fclose(in);
}

void BM_Store_Library(benchmark::State& state) {
    const std::string file = rynbench::Scratch().File("library.txt");
    const auto& samples = Samples();
    for (auto _ : state) {
        ryn::StoreSamplesToFile(file.c_str(), samples.data(),
                                static_cast<uint32_t>(samples.size() * 2), kBits, nullptr);
    }
    SetItems(state, file);
}

void BM_Store_NaiveFprintf(benchmark::State& state) {
    const std::string file = rynbench::Scratch().File("fprintf.txt");
    const auto& samples = Samples();
    for (auto _ : state) {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        for (int16_t sample : samples) {
            std::fprintf(out, "%d\n", static_cast<int>(int32_t{sample} & kMask));
        }
        std::fclose(out);
    }
    SetItems(state, file);
}

// The text the library writes, already formatted, written in one go: what the disk path costs.
void BM_Store_WriteOnlyLimit(benchmark::State& state) {
    const std::string file = rynbench::Scratch().File("limit.txt");
    std::string text;
    for (int16_t sample : Samples()) {
        text += std::to_string(int32_t{sample} & kMask);
        text += "\r\n";
    }
    for (auto _ : state) {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    SetItems(state, file);
}

}  // namespace

BENCHMARK(BM_Store_WriteOnlyLimit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Store_Library)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Store_NaiveFprintf)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
