// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's log pane, shown on Qt's offscreen platform: the cost of appending 1,000 lines
// as the log grows, beside re-setting the whole text on every append (what the pane must not do),
// and 50,000 send notifications of a Ryn448 memory load logged through the window's action host.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <cstdio>
#include <string>

#include "ActionHost.h"
#include "LogPane.h"
#include "ZentrimDlg.h"

namespace {

void Fill(CZentrimDlg& window, int lines) {
    window.ActionHost()->ClearLog();
    for (int i = 0; i < lines; ++i) {
        window.ActionHost()->AddLog("Sending to RYN448: 0x" + std::to_string(0x10000000 + i));
    }
    window.LogPane()->Flush();
}

// 1,000 lines through the action host's AddLog at a log of state.range(0) lines; the pane is
// painted once more at the end of each batch.
void BM_AppendLog1000Lines(benchmark::State& state) {
    const int start = static_cast<int>(state.range(0));
    CZentrimDlg window;
    window.show();
    Fill(window, start);
    int n = 0;
    for (auto _ : state) {
        if (window.LogPane()->LineCount() > start + 1001) {
            state.PauseTiming();
            Fill(window, start);
            state.ResumeTiming();
        }
        for (int i = 0; i < 1000; ++i) {
            window.ActionHost()->AddLog("Sending to RYN448: 0x1" + std::to_string(n++));
        }
        window.LogPane()->Flush();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_AppendLog1000Lines)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(50000)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Baseline: the whole text set again on each append, 20 lines per batch (the per-line cost is
// what compares: items per second).
void BM_SetWholeTextPerLine(benchmark::State& state) {
    const int start = static_cast<int>(state.range(0));
    QPlainTextEdit pane;
    pane.resize(320, 480);
    pane.show();
    std::string log;
    for (int i = 0; i < start; ++i) {
        log += "\r\nSending to RYN448: 0x" + std::to_string(0x10000000 + i);
    }
    int n = 0;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            log += "\r\nSending to RYN448: 0x1" + std::to_string(n++);
            pane.setPlainText(QString::fromStdString(log));
            pane.verticalScrollBar()->setValue(pane.verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
        }
    }
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_SetWholeTextPerLine)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(50000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A Ryn448 memory load: 50,000 words sent, each logged through the send notification.
void BM_Log50000SendNotifications(benchmark::State& state) {
    CZentrimDlg window;
    window.show();
    // As the session reports them from its worker: queued, then shown by the window's thread.
    zentrim::ISessionListener& reports = *window.ActionHost();
    for (auto _ : state) {
        window.ActionHost()->ClearLog();
        for (uint32_t i = 0; i < 50000; ++i) {
            reports.OnSent(zentrim::ModelId::kRyn448, 0x10000000u + i);
        }
        QCoreApplication::sendPostedEvents(window.ActionHost());
        window.LogPane()->Flush();
    }
    if (window.LogPane()->LineCount() != 50001) {
        state.SkipWithError("lines were lost");
    }
    state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(BM_Log50000SendNotifications)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    {
        // Fonts, styles and the first paint are loaded once, before anything is timed.
        CZentrimDlg warmUp;
        warmUp.show();
        Fill(warmUp, 1000);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
