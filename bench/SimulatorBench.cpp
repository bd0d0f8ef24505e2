// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated module keeping up with the library: a capture's delivery through the simulated
// comport, 14-bit words and 8-bit bytes, of the default signal (copied from a table of one period)
// beside a signal that has no short period (every sample computed, as every one was before) and the
// filling of the same buffer (memset, the limit of anything that writes it); and a configuration
// stream received on the comport (counted, checksummed, searched for its end word) beside the way
// it was received before (gathered, searched byte by byte, checksummed bit by bit) and one read of
// every byte (the limit of anything that looks at each).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Library.h"
#include "ModuleLibrary.h"
#include "RynBoard.h"
#include "RynDrvApi.h"
#include "RynSim.h"

namespace {

using rynsim::Carrier;

constexpr uint32_t kReadBytes = 1u << 20;
constexpr uint8_t kEndWord[4] = {0x00, 0xBC, 0xBC, 0xBC};

// The simulated PCI driver, loaded and started as the library would, on a world of its own.
class SimulatedDriver {
public:
    SimulatedDriver() {
        using namespace ryn::platform;
        rynsim::ResetWorld();
        rynsim::SetFreshModulesConfigured(true);
        rynsim::SetTraceLimit(Carrier::kPci, 0, {.enabled = false});
        rynsim::SetCommandWordLimit(Carrier::kPci, 0, {.enabled = false});
        m_hDriver = LoadLibraryByName((ryntest::SimDriverDir() + "libRynDrv.so").c_str());
        ResolveFunction<PFN_RynOpen>(m_hDriver, "RynOpen")();
        m_pBoard = ResolveFunction<PFN_RynOpenBoard>(m_hDriver, "RynOpenBoard")(0);
    }
    ~SimulatedDriver() {
        ryn::platform::ResolveFunction<PFN_RynClose>(m_hDriver, "RynClose")();
        ryn::platform::UnloadLibrary(m_hDriver);
    }
    IRynBoard* Board() const { return m_pBoard; }
    void WriteRegister(uint32_t address, uint16_t value) const {
        const uint32_t word = 0x10000000 | address << 16 | value;
        m_pBoard->ComportWrite(&word, sizeof word);
    }

private:
    ryn::platform::LibraryHandle m_hDriver = nullptr;
    IRynBoard* m_pBoard = nullptr;
};

void SetBytes(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// ---- capture delivery ------------------------------------------------------------------------

// A capture read in 1 MiB blocks: the Ryn412's two channels in 32-bit words (first argument 412)
// or the Ryn479's channel I in bytes (479); second argument 1: the default signal, 0: a sine of
// 0.013 cycles per sample, which repeats after no short period.
void BM_CaptureDelivery(benchmark::State& state) {
    SimulatedDriver driver;
    const bool ryn479 = state.range(0) == 479;
    rynsim::SetModel(Carrier::kPci, 0, ryn479 ? rynsim::Model::kRyn479 : rynsim::Model::kRyn412);
    if (state.range(1) == 0) {
        rynsim::SetSignal(Carrier::kPci, 0, {rynsim::Waveform::kSine, 0.013, 0.75, 0.0, 1});
    }
    if (ryn479) {
        driver.WriteRegister(0, 6);
        driver.WriteRegister(0, 0);
    } else {
        driver.WriteRegister(0x1C, 0x0300);
        driver.WriteRegister(0, 0x0040);
        driver.WriteRegister(0, 0x0000);
        driver.WriteRegister(0x1C, 0x0308);
    }
    std::vector<uint8_t> buffer(kReadBytes, 1);
    for (auto _ : state) {
        driver.Board()->ComportRead(buffer.data(), kReadBytes);
        benchmark::DoNotOptimize(buffer.data());
    }
    SetBytes(state, kReadBytes);
    state.SetLabel(
        std::string(ryn479 ? "Ryn479 bytes, " : "Ryn412 words, ") +
        (state.range(1) != 0 ? "default signal (table)" : "0.013 cycles/sample (computed)"));
}
BENCHMARK(BM_CaptureDelivery)
    ->Args({412, 1})
    ->Args({412, 0})
    ->Args({479, 1})
    ->Args({479, 0})
    ->UseRealTime();

void BM_FillOneMiB(benchmark::State& state) {
    std::vector<uint8_t> to(kReadBytes, 1);
    uint8_t value = 0;
    for (auto _ : state) {
        std::memset(to.data(), ++value, kReadBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, kReadBytes);
    state.SetLabel("memset of the buffer (limit)");
}
BENCHMARK(BM_FillOneMiB)->UseRealTime();

// ---- configuration reception -------------------------------------------------------------------

// Configuration data without the end word in it, and the end word after it.
std::vector<uint8_t> ConfigurationStream(size_t bytes) {
    std::vector<uint8_t> stream(bytes + sizeof kEndWord);
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i < bytes; ++i) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        stream[i] = static_cast<uint8_t>(x >> 56) | 1;  // never 0x00
    }
    std::memcpy(stream.data(), "\xBC\xBC\xBC\xBC", 4);
    std::memcpy(stream.data() + bytes, kEndWord, sizeof kEndWord);
    return stream;
}

void BM_ConfigurationReceived(benchmark::State& state) {
    const auto bytes = static_cast<size_t>(state.range(0)) << 20;
    const std::vector<uint8_t> stream = ConfigurationStream(bytes);
    SimulatedDriver driver;
    for (auto _ : state) {
        driver.Board()->ResetModule();
        driver.Board()->ComportWrite(stream.data(), static_cast<uint32_t>(stream.size()));
    }
    if (!rynsim::LastConfiguration(Carrier::kPci, 0).configured) {
        state.SkipWithError("not configured");
    }
    SetBytes(state, stream.size());
    state.SetLabel("count, CRC-32 (zlib), vector search");
}
BENCHMARK(BM_ConfigurationReceived)->Arg(64)->UseRealTime()->Unit(benchmark::kMillisecond);

// How a stream was received before: every byte gathered, the end word searched with std::search,
// the stream copied into the configuration record and checksummed bit by bit.
uint32_t BitwiseCrc(const uint8_t* data, size_t bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < bytes; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void BM_ConfigurationReceivedBefore(benchmark::State& state) {
    const auto bytes = static_cast<size_t>(state.range(0)) << 20;
    const std::vector<uint8_t> stream = ConfigurationStream(bytes);
    for (auto _ : state) {
        std::vector<uint8_t> incoming(stream.begin(), stream.end());
        const auto end =
            std::search(incoming.begin(), incoming.end(), std::begin(kEndWord), std::end(kEndWord));
        const std::vector<uint8_t> record(incoming.begin(), end);
        benchmark::DoNotOptimize(BitwiseCrc(record.data(), record.size()));
    }
    SetBytes(state, stream.size());
    state.SetLabel("gathered, std::search, bitwise CRC (before)");
}
BENCHMARK(BM_ConfigurationReceivedBefore)->Arg(64)->UseRealTime()->Unit(benchmark::kMillisecond);

// 16 bytes a step, written with vector types so that it is vector code at -O2.
using Lanes = uint64_t __attribute__((vector_size(16)));

void BM_ReadConfiguration(benchmark::State& state) {
    const auto bytes = static_cast<size_t>(state.range(0)) << 20;
    const std::vector<uint8_t> stream = ConfigurationStream(bytes);
    for (auto _ : state) {
        Lanes sum = {0, 0};
        for (size_t i = 0; i + sizeof(Lanes) <= stream.size(); i += sizeof(Lanes)) {
            Lanes lanes;
            std::memcpy(&lanes, stream.data() + i, sizeof lanes);
            sum ^= lanes;
        }
        benchmark::DoNotOptimize(sum);
    }
    SetBytes(state, stream.size());
    state.SetLabel("one read of every byte (limit)");
}
BENCHMARK(BM_ReadConfiguration)->Arg(64)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
