// SPDX-License-Identifier: GPL-3.0-or-later
// Extracting the configuration data of a 64 MiB bitstream: the bit reversal in memory against
// one pass that rewrites every byte in place (the limit), memcpy and a bit-by-bit loop; reading the
// data out of the file in one go; and the whole file-to-file extraction against a plain block copy
// of the file (the limit) and a byte-at-a-time extraction.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "BenchFiles.h"
#include "SBFManage.h"

namespace {

constexpr size_t kBitstreamBytes = 64u << 20;
constexpr size_t kHeaderBytes = 100;

std::vector<uint8_t> RandomBytes(size_t count) {
    std::vector<uint8_t> bytes(count);
    std::mt19937_64 random(7);
    for (size_t i = 0; i < count; i += 8) {
        const uint64_t word = random();
        std::memcpy(bytes.data() + i, &word, std::min<size_t>(8, count - i));
    }
    return bytes;
}

// A bitstream of 64 MiB: a header without 0xFF, then configuration data starting with 0xFF.
const std::string& BitstreamFile() {
    static const std::string path = [] {
        std::string file = rynbench::Scratch().File("design.bit");
        std::vector<uint8_t> bytes = RandomBytes(kBitstreamBytes);
        std::memset(bytes.data(), 'h', kHeaderBytes);
        bytes[kHeaderBytes] = 0xFF;
        std::FILE* out = std::fopen(file.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        return file;
    }();
    return path;
}

uint8_t ReverseBitByBit(uint8_t value) {
    uint8_t reversed = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (value & (1u << bit)) {
            reversed = static_cast<uint8_t>(reversed | (0x80u >> bit));
        }
    }
    return reversed;
}

void SetBytes(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// ---- in memory -------------------------------------------------------------------------------

void BM_Reverse_Memcpy(benchmark::State& state) {
    const std::vector<uint8_t> source = RandomBytes(kBitstreamBytes);
    std::vector<uint8_t> target(kBitstreamBytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    SetBytes(state, kBitstreamBytes);
}

// One pass that reads every 16 bytes and writes them back changed (with a zero the compiler cannot
// see): no reversal in place can be faster.
void BM_Reverse_InPlaceLimit(benchmark::State& state) {
    using Block = uint64_t __attribute__((vector_size(16)));
    std::vector<uint8_t> data = RandomBytes(kBitstreamBytes);
    uint64_t zero = 0;
    benchmark::DoNotOptimize(zero);
    for (auto _ : state) {
        const Block mask = {zero, zero};
        for (size_t i = 0; i < data.size(); i += sizeof(Block)) {
            Block block;
            std::memcpy(&block, data.data() + i, sizeof block);
            block ^= mask;
            std::memcpy(data.data() + i, &block, sizeof block);
        }
        benchmark::ClobberMemory();
    }
    SetBytes(state, kBitstreamBytes);
}

void BM_Reverse_Library(benchmark::State& state) {
    std::vector<uint8_t> data = RandomBytes(kBitstreamBytes);
    for (auto _ : state) {
        ReverseBitOrder(data.data(), data.size());
        benchmark::ClobberMemory();
    }
    SetBytes(state, kBitstreamBytes);
}

void BM_Reverse_NaiveBitLoop(benchmark::State& state) {
    std::vector<uint8_t> data = RandomBytes(kBitstreamBytes);
    for (auto _ : state) {
        for (uint8_t& byte : data) {
            byte = ReverseBitByBit(byte);
        }
        benchmark::ClobberMemory();
    }
    SetBytes(state, kBitstreamBytes);
}

// ---- file to file ----------------------------------------------------------------------------

// Reads the whole configuration data, bit-reversed, into a buffer that is already there.
void BM_GetRawData_OneGo(benchmark::State& state) {
    auto data = std::make_unique<uint8_t[]>(kBitstreamBytes);
    for (auto _ : state) {
        CSBFManage bitstream;
        uint32_t length = kBitstreamBytes;
        if (bitstream.GetRawData(BitstreamFile().c_str(), data.get(), &length) != 0) {
            state.SkipWithError("GetRawData failed");
        }
        benchmark::ClobberMemory();
    }
    SetBytes(state, kBitstreamBytes);
}

void BM_Extract_CopyBlocks(benchmark::State& state) {
    const std::string raw = rynbench::Scratch().File("copy.tmp");
    constexpr size_t kBlock = 1 << 20;
    auto block = std::make_unique<uint8_t[]>(kBlock);
    for (auto _ : state) {
        std::FILE* in = std::fopen(BitstreamFile().c_str(), "rb");
        std::FILE* out = std::fopen(raw.c_str(), "wb");
        size_t got;
        while ((got = std::fread(block.get(), 1, kBlock, in)) != 0) {
            std::fwrite(block.get(), 1, got, out);
        }
        std::fclose(out);
        std::fclose(in);
    }
    SetBytes(state, kBitstreamBytes);
}

void BM_Extract_Library(benchmark::State& state) {
    const std::string raw = rynbench::Scratch().File("raw.tmp");
    for (auto _ : state) {
        std::FILE* out = std::fopen(raw.c_str(), "wb");
        ExtractRawDataFile(BitstreamFile().c_str(), out);
        std::fclose(out);
    }
    SetBytes(state, kBitstreamBytes);
}

// Byte at a time, as the file layout reads: find the first 0xFF with getc, reverse each byte
// bit by bit, put it with putc.
void BM_Extract_NaiveByteAtATime(benchmark::State& state) {
    const std::string raw = rynbench::Scratch().File("naive.tmp");
    for (auto _ : state) {
        std::FILE* in = std::fopen(BitstreamFile().c_str(), "rb");
        std::FILE* out = std::fopen(raw.c_str(), "wb");
        int c;
        while ((c = std::getc(in)) != EOF && c != 0xFF) {
        }
        std::fputs("\xBC\xBC\xBC\xBC", out);
        for (; c != EOF; c = std::getc(in)) {
            std::putc(ReverseBitByBit(static_cast<uint8_t>(c)), out);
        }
        std::fwrite("\x00\xBC\xBC\xBC", 1, 4, out);
        std::fclose(out);
        std::fclose(in);
    }
    SetBytes(state, kBitstreamBytes);
}

}  // namespace

BENCHMARK(BM_Reverse_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reverse_InPlaceLimit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reverse_Library)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reverse_NaiveBitLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetRawData_OneGo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Extract_CopyBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Extract_Library)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Extract_NaiveByteAtATime)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
