// SPDX-License-Identifier: GPL-3.0-or-later
// Storing 16 million 14-bit samples as text: the library against fprintf("%d\n") per value, and
// the bare write of the finished text in the library's blocks (the limit).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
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

void SetItems(benchmark::State& state, const std::string& file, size_t samples = kSamples) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * samples));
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
                                static_cast<uint32_t>(samples.size() * 2),
                                static_cast<uint32_t>(state.range(0)), nullptr);
    }
    SetItems(state, file, state.range(0) == 32 ? kSamples / 2 : kSamples);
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

// As many bytes as the library's text, written as the library writes it, 1 MiB a call from one
// block in the cache: what writing the file costs without the formatting, which no store of it
// can beat.
void BM_Store_WriteOnlyLimit(benchmark::State& state) {
    const std::string file = rynbench::Scratch().File("limit.txt");
    size_t bytes = 0;
    for (int16_t sample : Samples()) {
        bytes += std::to_string(int32_t{sample} & kMask).size() + 2;
    }
    constexpr size_t kBlock = 1 << 20;
    const std::vector<char> block(kBlock, '7');
    for (auto _ : state) {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        for (size_t at = 0; at < bytes; at += kBlock) {
            std::fwrite(block.data(), 1, std::min(kBlock, bytes - at), out);
        }
        std::fclose(out);
    }
    SetItems(state, file);
}

// The library's way (text gathered in 1 MiB blocks, CR LF, the last line without an end) with
// std::to_chars for the digits instead of the library's own digit-pair writer.
void BM_Store_ToChars(benchmark::State& state) {
    const std::string file = rynbench::Scratch().File("to_chars.txt");
    const auto& samples = Samples();
    constexpr size_t kBlock = 1 << 20;
    std::vector<char> block(kBlock);
    for (auto _ : state) {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        size_t used = 0;
        const auto format = [&](char* at, size_t i) {
            if (state.range(0) == 32) {
                int32_t value;
                std::memcpy(&value, samples.data() + 2 * i, sizeof value);
                return std::to_chars(at, block.data() + kBlock, value).ptr;
            }
            return std::to_chars(at, block.data() + kBlock,
                                 static_cast<uint32_t>(int32_t{samples[i]}) & kMask)
                .ptr;
        };
        const size_t count = state.range(0) == 32 ? samples.size() / 2 : samples.size();
        for (size_t i = 0; i < count; ++i) {
            if (kBlock - used < 16) {
                std::fwrite(block.data(), 1, used, out);
                used = 0;
            }
            char* end = format(block.data() + used, i);
            end[0] = '\r';
            end[1] = '\n';
            used = static_cast<size_t>(end + 2 - block.data());
        }
        std::fwrite(block.data(), 1, used - 2, out);
        std::fclose(out);
    }
    SetItems(state, file, state.range(0) == 32 ? kSamples / 2 : kSamples);
}

}  // namespace

BENCHMARK(BM_Store_ToChars)->Arg(kBits)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Store_WriteOnlyLimit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Store_Library)->Arg(kBits)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Store_NaiveFprintf)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
