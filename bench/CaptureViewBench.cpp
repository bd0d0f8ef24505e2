// SPDX-License-Identifier: GPL-3.0-or-later
// The capture view's time plot at 10 million samples on Qt's offscreen platform: a zoom or a pan
// followed by a full repaint into an image, beside the repaint of the same plot empty (what any
// repaint costs: axes, ticks, labels) and beside QCustomPlot given one million samples directly,
// as a plot without an overview would be. And what the overview costs the store of a window's
// acquisition, beside the same store without it.
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QImage>
#include <cmath>
#include <memory>
#include <numbers>

#include "AcquisitionFiles.h"
#include "BenchFiles.h"
#include "CaptureDocument.h"
#include "CaptureOverview.h"
#include "TimePlot.h"

namespace {

constexpr uint64_t kSamples = 10'000'000;
constexpr uint32_t kBits = 14;
const QSize kPlotSize(1600, 500);

// A 14-bit sine with noise, two channels: the capture the view draws.
const zentrim::CaptureDocument& Capture() {
    static const zentrim::CaptureDocument document = [] {
        std::vector<std::vector<uint32_t>> channels(2, std::vector<uint32_t>(kSamples));
        uint32_t noise = 12345;
        for (uint64_t n = 0; n < kSamples; ++n) {
            noise = noise * 1664525u + 1013904223u;
            const double phase = 2 * std::numbers::pi * 0.00123 * static_cast<double>(n);
            const double jitter = static_cast<double>(noise >> 28);
            channels[0][n] = static_cast<uint32_t>(8192 + 7000 * std::sin(phase) + jitter);
            channels[1][n] = static_cast<uint32_t>(8192 + 3000 * std::cos(phase) + jitter);
        }
        ryn::analysis::CaptureInfo info;
        info.channelNames = {"A", "B"};
        info.sampleBits = kBits;
        return zentrim::CaptureDocumentOf(
            ryn::analysis::StoredCapture::FromCodes(info, std::move(channels)));
    }();
    return document;
}

void Render(QCustomPlot& plot, QImage& image) {
    QCPPainter painter(&image);
    plot.toPainter(&painter, image.width(), image.height());
}

struct Fixture {
    Fixture(bool withCapture) : image(kPlotSize, QImage::Format_ARGB32_Premultiplied) {
        plot.resize(kPlotSize);
        if (withCapture) {
            const zentrim::CaptureDocument& document = Capture();
            plot.SetChannels({{"A", document.Trace(0)}, {"B", document.Trace(1)}});
        }
        // The layout (the axis rect's width, which sets the columns) is made by a first paint.
        Render(plot, image);
        plot.ShowAll();
    }
    CTimePlot plot;
    QImage image;
};

// Zooms in step by step towards a few thousand samples and back out, repainting after each step.
void BM_RepaintAfterZoom(benchmark::State& state) {
    Fixture fixture(true);
    double factor = 0.5;
    for (auto _ : state) {
        const auto [first, last] = fixture.plot.VisibleRange();
        if (last - first < 5000) {
            factor = 2.0;
        } else if (last - first >= static_cast<double>(kSamples - 1)) {
            factor = 0.5;
        }
        fixture.plot.ZoomBy(factor, 0.37 * static_cast<double>(kSamples));
        Render(fixture.plot, fixture.image);
    }
}
BENCHMARK(BM_RepaintAfterZoom)->Unit(benchmark::kMillisecond)->UseRealTime();

// Pans a view of a tenth of the capture back and forth over it.
void BM_RepaintAfterPan(benchmark::State& state) {
    Fixture fixture(true);
    fixture.plot.ShowRange(0, kSamples / 10.0);
    double step = kSamples / 97.0;
    for (auto _ : state) {
        const auto [first, last] = fixture.plot.VisibleRange();
        if (last + step >= static_cast<double>(kSamples - 1) || first + step <= 0) {
            step = -step;
        }
        fixture.plot.PanBy(step);
        Render(fixture.plot, fixture.image);
    }
}
BENCHMARK(BM_RepaintAfterPan)->Unit(benchmark::kMillisecond)->UseRealTime();

// A pan at two thousand samples in view: the samples themselves are read back and drawn.
void BM_RepaintAfterPanOnSamples(benchmark::State& state) {
    Fixture fixture(true);
    fixture.plot.ShowRange(5'000'000, 5'002'000);
    double step = 50;
    for (auto _ : state) {
        fixture.plot.PanBy(step);
        step = -step;
        Render(fixture.plot, fixture.image);
    }
    if (!fixture.plot.DrawsSamples()) {
        state.SkipWithError("not drawing samples");
    }
}
BENCHMARK(BM_RepaintAfterPanOnSamples)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline: the same plot without a trace.
void BM_RepaintEmptyPlot(benchmark::State& state) {
    Fixture fixture(false);
    for (auto _ : state) {
        fixture.plot.xAxis->setRange(0, 1000 + static_cast<double>(state.iterations() % 2));
        Render(fixture.plot, fixture.image);
    }
}
BENCHMARK(BM_RepaintEmptyPlot)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline: a tenth of the capture handed to QCustomPlot as points, its own adaptive sampling
// walking them all at every repaint.
void BM_RepaintMillionPointsDirect(benchmark::State& state) {
    QCustomPlot plot;
    plot.resize(kPlotSize);
    QImage image(kPlotSize, QImage::Format_ARGB32_Premultiplied);
    const uint64_t count = kSamples / 10;
    QVector<double> keys(static_cast<qsizetype>(count));
    QVector<double> values(static_cast<qsizetype>(count));
    std::vector<int32_t> read(count);
    Capture().ReadValues(0, 0, read);
    for (uint64_t n = 0; n < count; ++n) {
        keys[static_cast<qsizetype>(n)] = static_cast<double>(n);
        values[static_cast<qsizetype>(n)] = read[n];
    }
    plot.addGraph()->setData(keys, values, true);
    plot.yAxis->setRange(-8192, 8192);
    double shift = 0;
    for (auto _ : state) {
        shift = shift == 0 ? 1000 : 0;
        plot.xAxis->setRange(shift, static_cast<double>(count) - 1 + shift);
        Render(plot, image);
    }
}
BENCHMARK(BM_RepaintMillionPointsDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

// The store of a window's acquisition: 4 Mi 14-bit sample pairs in 1 MiB blocks into the two text
// files, with and without the overview (pyramids and line indexes) built beside them.
class QuietHost final : public zentrim::IAcquisitionHost {
public:
    int ReadData(void*, uint32_t, uint32_t) override { return 1; }
    int StoreData(const char*, const void*, uint32_t, uint32_t) override { return 1; }
    void AddLog(const std::string&) override {}
};

void StoreCapture(benchmark::State& state, bool overview) {
    const rynbench::ScratchDir dir;
    zentrim::CaptureShape shape;
    shape.channels = 2;
    shape.elements = 4 << 20;
    std::vector<uint8_t> read(shape.elements * shape.UnitBytes());
    uint32_t noise = 1;
    for (size_t i = 0; i + 1 < read.size(); i += 2) {
        noise = noise * 1664525u + 1013904223u;
        const uint32_t code = noise >> 18;  // 14 bits
        read[i] = static_cast<uint8_t>(code);
        read[i + 1] = static_cast<uint8_t>(code >> 8);
    }
    const std::vector<std::string> files = {dir.File("dataA.txt"), dir.File("dataB.txt")};
    constexpr size_t kBlock = 1 << 20;
    QuietHost host;
    for (auto _ : state) {
        std::unique_ptr<zentrim::CaptureSink> sink = zentrim::MakeTextSink(shape, files);
        if (overview) {
            sink = zentrim::MakeOverviewSink(std::move(sink), shape, files,
                                             ryn::analysis::SampleCoding::kOffsetBinary,
                                             [](const zentrim::CaptureWritten&) {});
        }
        for (size_t at = 0; at < read.size(); at += kBlock) {
            sink->Take(at, read.data() + at, std::min(kBlock, read.size() - at));
        }
        if (sink->Finish(host) != 0) {
            state.SkipWithError("the store failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(shape.elements));
}

void BM_StoreTextFiles(benchmark::State& state) {
    StoreCapture(state, false);
}
BENCHMARK(BM_StoreTextFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StoreTextFilesWithOverview(benchmark::State& state) {
    StoreCapture(state, true);
}
BENCHMARK(BM_StoreTextFilesWithOverview)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    Capture();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
