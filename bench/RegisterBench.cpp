// SPDX-License-Identifier: GPL-3.0-or-later
// Register writes through the simulated comport: the library's WriteRegister (a timed transfer
// under the watchdog plus the send callback) beside the board's own comport write, which is the
// limit any library call on top of it can reach; the same on a board whose call takes 1 us; and a
// memory load's 50,000 register writes in a row.
#include <benchmark/benchmark.h>

#include <chrono>

#include "ModuleLibrary.h"
#include "RynBoard.h"
#include "RynDrvApi.h"
#include "RynFPGA1.h"
#include "RynSim.h"

namespace {

constexpr int kTraceBatch = 4096;  // the simulator keeps every word; clear it now and then
constexpr int kMemoryLoadWords = 50'000;

void ClearTraceEvery(benchmark::State& state, int64_t done) {
    if (done % kTraceBatch == 0) {
        state.PauseTiming();
        rynsim::ClearTrace(rynsim::Carrier::kPci, 0);
        state.ResumeTiming();
    }
}

// The simulated PCI driver, loaded and started as the library would.
class SimulatedDriver {
public:
    SimulatedDriver() {
        using namespace ryn::platform;
        m_hDriver = LoadLibraryByName((ryntest::SimDriverDir() + "libRynDrv.so").c_str());
        ResolveFunction<PFN_RynOpen>(m_hDriver, "RynOpen")();
        m_pBoard = ResolveFunction<PFN_RynOpenBoard>(m_hDriver, "RynOpenBoard")(0);
    }
    ~SimulatedDriver() {
        ryn::platform::ResolveFunction<PFN_RynClose>(m_hDriver, "RynClose")();
        ryn::platform::UnloadLibrary(m_hDriver);
    }
    IRynBoard* Board() const { return m_pBoard; }

private:
    ryn::platform::LibraryHandle m_hDriver = nullptr;
    IRynBoard* m_pBoard = nullptr;
};

void BM_BoardComportWrite(benchmark::State& state) {
    rynsim::ResetWorld();
    SimulatedDriver driver;
    const uint32_t word = 0x10010005;
    int64_t done = 0;
    for (auto _ : state) {
        driver.Board()->ComportWrite(&word, sizeof word);
        ClearTraceEvery(state, ++done);
    }
    state.SetItemsProcessed(done);
}
BENCHMARK(BM_BoardComportWrite)->UseRealTime();

void CountWord(uint32_t, void* context) {
    ++*static_cast<uint64_t*>(context);
}

void BM_WriteRegister(benchmark::State& state) {
    rynsim::ResetWorld();
    ryntest::ModuleLibrary& library = ryntest::BuiltLibrary();
    IFRynFPGA* module = library.Open(0);
    uint64_t reported = 0;
    if (state.range(0) != 0) {
        module->SetCallback(&CountWord, &reported);
    }
    int64_t done = 0;
    for (auto _ : state) {
        module->WriteRegister(0x00010005);
        ClearTraceEvery(state, ++done);
    }
    state.SetItemsProcessed(done);
    state.SetLabel(state.range(0) != 0 ? "with callback" : "no callback");
    library.Close(module);
}
BENCHMARK(BM_WriteRegister)->Arg(0)->Arg(1)->UseRealTime();

// A memory load's shape: 50,000 register writes in a row with a callback, against as many bare
// comport writes. Items are words, so the per-item time compares with the single-word cases.
void BM_MemoryLoadBoardWrites(benchmark::State& state) {
    rynsim::ResetWorld();
    SimulatedDriver driver;
    for (auto _ : state) {
        for (uint32_t i = 0; i < kMemoryLoadWords; ++i) {
            const uint32_t word = 0x10000000 | i;
            driver.Board()->ComportWrite(&word, sizeof word);
        }
        state.PauseTiming();
        rynsim::ClearTrace(rynsim::Carrier::kPci, 0);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMemoryLoadWords);
}
BENCHMARK(BM_MemoryLoadBoardWrites)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MemoryLoadWriteRegister(benchmark::State& state) {
    rynsim::ResetWorld();
    ryntest::ModuleLibrary& library = ryntest::BuiltLibrary();
    IFRynFPGA* module = library.Open(0);
    uint64_t reported = 0;
    module->SetCallback(&CountWord, &reported);
    for (auto _ : state) {
        for (uint32_t i = 0; i < kMemoryLoadWords; ++i) {
            module->WriteRegister(i & 0x0FFFFFFF);
        }
        state.PauseTiming();
        rynsim::ClearTrace(rynsim::Carrier::kPci, 0);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMemoryLoadWords);
    state.SetLabel("with callback");
    library.Close(module);
}
BENCHMARK(BM_MemoryLoadWriteRegister)->UseRealTime()->Unit(benchmark::kMillisecond);

// A USB board whose write takes 1 us, busy as a link would keep the caller.
class OneMicrosecondBoard : public IRynUsbBoard {
public:
    void Reserved0() override {}
    void Reset() override {}
    void Reserved2() override {}
    void Reserved3() override {}
    void Reserved4() override {}
    void Read(void*, uint32_t) override { Spin(); }
    void Write(const void*, uint32_t) override { Spin(); }
    void Cancel() override {}

private:
    static void Spin() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(1);
        while (std::chrono::steady_clock::now() < end) {
        }
    }
};

void BM_SlowBoardWrite(benchmark::State& state) {
    OneMicrosecondBoard board;
    const uint32_t word = 0x10010005;
    for (auto _ : state) {
        board.Write(&word, sizeof word);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SlowBoardWrite)->UseRealTime();

void BM_SlowBoardWriteRegister(benchmark::State& state) {
    OneMicrosecondBoard board;
    CRynFPGA module(&board);
    uint64_t reported = 0;
    module.SetCallback(&CountWord, &reported);
    for (auto _ : state) {
        module.WriteRegister(0x00010005);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("with callback");
}
BENCHMARK(BM_SlowBoardWriteRegister)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
