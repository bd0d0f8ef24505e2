// SPDX-License-Identifier: GPL-3.0-or-later
// The window's event loop while a 256 MiB capture is read on the session's worker: the longest
// gap between two turns of the loop (a 1 ms timer), beside the same read with no window at all.
// The window must never stop answering: the goal is no gap over 50 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "ActionHost.h"
#include "IFRyn412.h"
#include "RynSim.h"
#include "Session.h"
#include "ZentrimDlg.h"

namespace {

constexpr uint32_t kCaptureBytes = 256u << 20;

// Arms a Ryn412 capture of both channels and reads it over the comport.
int ReadCapture(zentrim::ActionContext& context, std::vector<uint8_t>& buffer) {
    const Ryn412Control control{0, 0, 0, 0, 3, 0};
    context.Model<zentrim::ModelId::kRyn412>()->StartAcquisition(&control);
    return context.ReadData(buffer.data(), static_cast<uint32_t>(buffer.size()), kRynLinkComport);
}

class NoReports final : public zentrim::ISessionListener {
public:
    void OnLogCleared() override {}
    void OnLogLine(const std::string&) override {}
    void OnSent(std::optional<zentrim::ModelId>, uint32_t) override {}
    void OnProgress(const zentrim::Progress&) override {}
    void OnFinished(const zentrim::ActionResult&) override {}
};

void BM_Read256MiBAlone(benchmark::State& state) {
    rynsim::SetModel(rynsim::Carrier::kPci, 0, rynsim::Model::kRyn412);
    NoReports reports;
    zentrim::Session session(reports, {});
    std::vector<uint8_t> buffer(kCaptureBytes);
    for (auto _ : state) {
        const zentrim::ActionResult result = session.Run(
            [&](zentrim::ActionContext& context) { return ReadCapture(context, buffer); });
        if (result.status != 0) {
            state.SkipWithError("the read failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kCaptureBytes});
}
BENCHMARK(BM_Read256MiBAlone)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Read256MiBFromTheWindow(benchmark::State& state) {
    rynsim::SetModel(rynsim::Carrier::kPci, 0, rynsim::Model::kRyn412);
    CZentrimDlg window;
    if (!window.OnInitDialog()) {
        state.SkipWithError("no module library");
        return;
    }
    window.show();
    std::vector<uint8_t> buffer(kCaptureBytes);
    double worstGapMs = 0;
    for (auto _ : state) {
        QElapsedTimer sinceLastTurn;
        double gapMs = 0;
        QTimer ticks;
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            gapMs = std::max(gapMs, static_cast<double>(sinceLastTurn.nsecsElapsed()) / 1e6);
            sinceLastTurn.restart();
        });
        int status = -1;
        // The window's own event loop, as the program runs it, until the action has ended.
        QEventLoop loop;
        const bool started = window.ActionHost()->StartAction(
            [&](zentrim::ActionContext& context) { return ReadCapture(context, buffer); },
            [&](const zentrim::ActionResult& result) {
                status = result.status;
                loop.quit();
            });
        if (!started) {
            state.SkipWithError("the window was busy");
            return;
        }
        sinceLastTurn.start();
        ticks.start();
        loop.exec();
        ticks.stop();
        if (status != 0) {
            state.SkipWithError("the read failed");
            return;
        }
        worstGapMs = std::max(worstGapMs, gapMs);
    }
    state.counters["longest_gap_ms"] = worstGapMs;
    state.SetBytesProcessed(state.iterations() * int64_t{kCaptureBytes});
}
BENCHMARK(BM_Read256MiBFromTheWindow)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The simulated module keeps nothing between runs of the benchmark.
    qputenv("RYNSIM_STATE", "off");
    QApplication application(argc, argv);
    rynsim::ResetWorld();
    rynsim::SetFreshModulesConfigured(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
