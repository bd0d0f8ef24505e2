// Register writes per second through the simulated comport: the library's WriteRegister (a timed
// transfer under the watchdog plus the send callback) beside the board's own comport write, which
// is the limit any library call on top of it can reach.
#include <benchmark/benchmark.h>

#include "ModuleLibrary.h"
#include "RynDrvApi.h"
#include "RynSim.h"

namespace {

constexpr int kTraceBatch = 4096;  // the simulator keeps every word; clear it now and then

void ClearTraceEvery(benchmark::State& state, int64_t done) {
    if (done % kTraceBatch == 0) {
        state.PauseTiming();
        rynsim::ClearTrace(rynsim::Carrier::kPci, 0);
        state.ResumeTiming();
    }
}

void BM_BoardComportWrite(benchmark::State& state) {
    rynsim::ResetWorld();
    using namespace ryn::platform;
    LibraryHandle driver = LoadLibraryByName((ryntest::BinaryDir() + "libRynDrv.so").c_str());
    ResolveFunction<PFN_RynOpen>(driver, "RynOpen")();
    IRynBoard* board = ResolveFunction<PFN_RynOpenBoard>(driver, "RynOpenBoard")(0);
    const uint32_t word = 0x10010005;
    int64_t done = 0;
    for (auto _ : state) {
        board->ComportWrite(&word, sizeof word);
        ClearTraceEvery(state, ++done);
    }
    state.SetItemsProcessed(done);
    ResolveFunction<PFN_RynClose>(driver, "RynClose")();
    UnloadLibrary(driver);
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

}  // namespace

BENCHMARK_MAIN();
