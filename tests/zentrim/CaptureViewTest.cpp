// SPDX-License-Identifier: GPL-3.0-or-later
// The capture view driven offscreen through its widgets: stored captures opened, zoom, pan, the
// rubber band, cursors, spectrum and figures, exports; and the window showing a page's capture on
// the simulated carrier as soon as the acquisition has stored it, its log lines as they were.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUrl>
#include <QXmlStreamReader>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "ActionWait.h"
#include "CaptureView.h"
#include "ControlIds.h"
#include "DlgRyn412.h"
#include "LogPane.h"
#include "ModelTable.h"
#include "ModuleLibrary.h"
#include "PageControls.h"
#include "PageTestWindow.h"
#include "RynSim.h"
#include "SpectrumPlot.h"
#include "TimePlot.h"
#include "ZentrimDlg.h"

namespace {

constexpr uint32_t kBits = 14;
constexpr int32_t kHalf = 1 << (kBits - 1);
// The longest an analysis of these small captures may take, even under a sanitizer.
constexpr int kAnalysisWaitMs = 10000;

// The view's Analysed(), whether it came already (events handled on the way) or comes in time.
bool Analysed(QSignalSpy& analysed) {
    return !analysed.isEmpty() || analysed.wait(kAnalysisWaitMs);
}

// A 14-bit offset-binary sine of `cycles` whole periods over `count` samples, with a third
// harmonic `harmonicDbc` below it; channel B (when asked) is the same at half the amplitude.
std::vector<int32_t> Sine(uint64_t count, double cycles, double amplitude, double harmonicDbc) {
    std::vector<int32_t> values(count);
    const double harmonic = amplitude * std::pow(10.0, harmonicDbc / 20);
    for (uint64_t n = 0; n < count; ++n) {
        const double phase =
            2 * std::numbers::pi * cycles * static_cast<double>(n) / static_cast<double>(count);
        values[n] = static_cast<int32_t>(
            std::lround(amplitude * std::sin(phase) + harmonic * std::sin(3 * phase)));
    }
    return values;
}

// A page's text file: offset-binary codes, CR LF between lines, none after the last.
bool WritePageFile(const QString& path, const std::vector<int32_t>& values) {
    std::string text;
    text.reserve(values.size() * 7);
    for (size_t i = 0; i < values.size(); ++i) {
        text += std::to_string(values[i] + kHalf);
        if (i + 1 < values.size()) {
            text += "\r\n";
        }
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(text.data(), static_cast<qint64>(text.size())) ==
               static_cast<qint64>(text.size());
}

QString FigureCell(const CCaptureView& view, const QString& row, int column) {
    QTableWidget* table = view.FiguresTable();
    for (int r = 0; r < table->rowCount(); ++r) {
        if (table->verticalHeaderItem(r)->text() == row) {
            const QTableWidgetItem* item = table->item(r, column);
            return item != nullptr ? item->text() : QString();
        }
    }
    return "<no row>";
}

void SendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, QPoint at,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, at, widget->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, modifiers);
    QApplication::sendEvent(widget, &event);
}

void Drag(QWidget* widget, Qt::MouseButton button, QPoint from, QPoint to) {
    SendMouse(widget, QEvent::MouseButtonPress, button, from);
    SendMouse(widget, QEvent::MouseMove, button, (from + to) / 2);
    SendMouse(widget, QEvent::MouseMove, button, to);
    SendMouse(widget, QEvent::MouseButtonRelease, button, to);
}

void Wheel(QWidget* widget, QPoint at, int steps) {
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

class CViewWindow : public CZentrimDlg {
public:
    CViewWindow() : CZentrimDlg(nullptr, ProgramPages()) {}
    CDlgRyn412* Ryn412() const { return static_cast<CDlgRyn412*>(Page(0)); }

protected:
    void EndProcess(int) override {}
    void ShowStartupError(const std::string&) override {}
};

}  // namespace

class CaptureViewTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CCaptureView> m_view;
    QString m_chosen;  // what the file dialog answers

    QString Path(const QString& name) const { return m_dir->path() + "/" + name; }
    CTimePlot* Plot() const { return m_view->TimePlot(); }
    // The plot's pixel of a sample index, on the middle line of its axis rect.
    QPoint PixelOf(double index) const {
        return QPoint(static_cast<int>(Plot()->xAxis->coordToPixel(index)),
                      Plot()->axisRect()->center().y());
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_view = std::make_unique<CCaptureView>(
            [this](const char*, bool) { return m_chosen.toStdString(); });
        m_view->resize(900, 900);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }
    void cleanup() {
        m_view.reset();
        m_dir.reset();
    }

    // One file of a page's pair brings the other; the overview draws a few points per pixel
    // column whatever the length, and the figures are those of the sine written.
    void aPagePairOpensWithItsCountsAndFigures() {
        constexpr uint64_t kCount = 1 << 18;
        QVERIFY(WritePageFile(Path("dataA.txt"), Sine(kCount, 1001, 6000, -60)));
        QVERIFY(WritePageFile(Path("dataB.txt"), Sine(kCount, 1001, 3000, -200)));
        m_chosen = Path("dataB.txt");
        QSignalSpy analysed(m_view.get(), &CCaptureView::Analysed);
        m_view->OnOpenCapture();
        QVERIFY2(m_view->MessageLabel()->isHidden(), qPrintable(m_view->MessageLabel()->text()));
        QCOMPARE(m_view->FilesLabel()->text(),
                 QString("Opened:\n%1: 262144 values\n%2: 262144 values\n14 bits, offset binary")
                     .arg(Path("dataA.txt"), Path("dataB.txt")));
        QCOMPARE(Plot()->graphCount(), 2);
        QVERIFY(!Plot()->DrawsSamples());
        QVERIFY2(Plot()->PointsDrawn() <= 2 * Plot()->axisRect()->width(),
                 qPrintable(QString::number(Plot()->PointsDrawn())));
        // The envelope spans the sine's peaks (6000 and its -60 dBc harmonic).
        bool found = false;
        const QCPRange span = Plot()->graph(0)->getValueRange(found);
        QVERIFY(found);
        QVERIFY2(span.upper >= 5990 && span.upper <= 6010, qPrintable(QString::number(span.upper)));
        QVERIFY(span.lower <= -5990 && span.lower >= -6010);

        QVERIFY(Analysed(analysed));
        QCOMPARE(m_view->FiguresTable()->columnCount(), 2);
        QCOMPARE(FigureCell(*m_view, "Samples", 1), QString("262144"));
        QCOMPARE(m_view->Figures()[0].figures.sine.has_value(), true);
        const ryn::analysis::SineFigures& sine = *m_view->Figures()[0].figures.sine;
        QVERIFY2(std::abs(sine.thdDb + 60) < 1, qPrintable(QString::number(sine.thdDb)));
        QVERIFY(std::abs(sine.frequencyCycles * kCount - 1001) < 0.5);
        QVERIFY(FigureCell(*m_view, "THD", 0).endsWith(" dBc"));
        // The fundamental and its harmonics are marked on the spectrum.
        const QStringList marks = m_view->SpectrumPlot()->Marks();
        QVERIFY2(marks.contains("f") && marks.contains("3"), qPrintable(marks.join(",")));
    }

    // Wheel, drag, rubber band and double click, each checked against the range it must give,
    // and the samples themselves once fewer than two fall on a pixel.
    void zoomAndPanFollowTheMouseAndStayInTheCapture() {
        constexpr uint64_t kCount = 100000;
        const std::vector<int32_t> values = Sine(kCount, 37, 5000, -200);
        QVERIFY(WritePageFile(Path("wave.txt"), values));
        QVERIFY(m_view->OpenFiles({Path("wave.txt").toStdString()}));
        Plot()->replot();
        QCOMPARE(Plot()->VisibleRange(), std::make_pair(0.0, double(kCount - 1)));

        // The wheel zooms in about the sample under the mouse.
        const QPoint at = PixelOf(30000);
        Wheel(Plot(), at, 3);
        auto [first, last] = Plot()->VisibleRange();
        QVERIFY2(last - first < 0.7 * kCount, qPrintable(QString::number(last - first)));
        QVERIFY(std::abs(Plot()->xAxis->pixelToCoord(at.x()) - 30000) < kCount / 500.0);

        // A drag to the left shows later samples; the view never leaves the capture.
        const double width = last - first;
        Drag(Plot(), Qt::LeftButton, PixelOf(first + width * 0.75), PixelOf(first + width / 2));
        const auto [panFirst, panLast] = Plot()->VisibleRange();
        QVERIFY2(std::abs((panFirst - first) - width / 4) < width / 100,
                 qPrintable(QString::number(panFirst - first)));
        QVERIFY(std::abs((panLast - panFirst) - width) < 1e-6 * width);
        Plot()->PanBy(-1e9);
        QCOMPARE(Plot()->VisibleRange().first, 0.0);

        // The rubber band shows the samples it spans; fewer than two a pixel are drawn as they are.
        const double slop = Plot()->SamplesPerPixel() + 1;  // one pixel of the band's view
        Drag(Plot(), Qt::RightButton, PixelOf(1000), PixelOf(1300));
        std::tie(first, last) = Plot()->VisibleRange();
        QVERIFY2(std::abs(first - 1000) < slop && std::abs(last - 1300) < slop,
                 qPrintable(QString("%1 %2").arg(first).arg(last)));
        QVERIFY(Plot()->DrawsSamples());
        const QSharedPointer<QCPGraphDataContainer> drawn = Plot()->graph(0)->data();
        QVERIFY(drawn->size() > 250);
        for (auto point = drawn->constBegin(); point != drawn->constEnd(); ++point) {
            QCOMPARE(point->value, double(values[static_cast<size_t>(point->key)]));
        }
        // The narrowest view still holds a few samples.
        Plot()->ZoomBy(1e-6, 500);
        std::tie(first, last) = Plot()->VisibleRange();
        QVERIFY(last - first >= 7.9);

        SendMouse(Plot(), QEvent::MouseButtonDblClick, Qt::LeftButton, PixelOf(first));
        QCOMPARE(Plot()->VisibleRange(), std::make_pair(0.0, double(kCount - 1)));
    }

    // A click places A, Shift+click B; the readout gives Δt in samples, then in seconds with the
    // clock known, 1/Δt, and Δcode from the values at the two places.
    void cursorsMeasureTimeAndCodes() {
        const std::vector<int32_t> values = Sine(20000, 5, 7000, -200);
        QVERIFY(WritePageFile(Path("wave.txt"), values));
        QVERIFY(m_view->OpenFiles({Path("wave.txt").toStdString()}));
        Plot()->ShowRange(0, 4000);
        Plot()->replot();
        SendMouse(Plot(), QEvent::MouseButtonPress, Qt::LeftButton, PixelOf(1000));
        SendMouse(Plot(), QEvent::MouseButtonRelease, Qt::LeftButton, PixelOf(1000));
        SendMouse(Plot(), QEvent::MouseButtonPress, Qt::LeftButton, PixelOf(3000),
                  Qt::ShiftModifier);
        SendMouse(Plot(), QEvent::MouseButtonRelease, Qt::LeftButton, PixelOf(3000),
                  Qt::ShiftModifier);
        CursorReadout readout = Plot()->Readout();
        QVERIFY(readout.a && readout.b);
        // Within the samples one pixel spans.
        const double slop = Plot()->SamplesPerPixel() + 1;
        QVERIFY2(std::abs(*readout.a - 1000) <= slop && std::abs(*readout.b - 3000) <= slop,
                 qPrintable(QString("%1 %2").arg(*readout.a).arg(*readout.b)));
        QCOMPARE(readout.deltaSamples, *readout.b - *readout.a);
        QCOMPARE(*readout.deltaCode,
                 double(values[size_t(*readout.b)] - values[size_t(*readout.a)]));
        QVERIFY(m_view->CursorLabel()->text().contains(
            QString("\u0394code %1").arg(*readout.deltaCode)));

        // With a 10 MHz clock: A at 0, B at 2500 samples is 250 µs, 4 kHz.
        QSignalSpy analysed(m_view.get(), &CCaptureView::Analysed);
        m_view->ClockBox()->setValue(10);
        emit m_view->ClockBox()->editingFinished();
        Plot()->SetCursor(0, 0);
        Plot()->SetCursor(1, 2500);
        readout = Plot()->Readout();
        QVERIFY(std::abs(*readout.deltaSeconds - 250e-6) < 1e-12);
        QVERIFY(std::abs(*readout.frequency - 4000) < 1e-6);
        QVERIFY2(m_view->CursorLabel()->text().contains("\u0394t 250 \u00b5s") &&
                     m_view->CursorLabel()->text().contains("1/\u0394t 4 kHz"),
                 qPrintable(m_view->CursorLabel()->text()));
        QVERIFY(Analysed(analysed));
        QVERIFY(m_view->FiguresTable()->item(5, 0)->text().endsWith("Hz"));
    }

    // Window, FFT size and averaging reach the spectrum the view shows.
    void spectrumOptionsReachTheSpectrum() {
        QVERIFY(WritePageFile(Path("wave.txt"), Sine(1 << 16, 1000, 6000, -200)));
        QVERIFY(m_view->OpenFiles({Path("wave.txt").toStdString()}));
        struct Case {
            int window;
            int fftSize;
            int averages;
        };
        for (const Case& c : {Case{0, 4096, 4}, Case{1, 1024, 16}, Case{2, 0, 1}}) {
            m_view->WindowBox()->setCurrentIndex(c.window);
            m_view->FftSizeBox()->setCurrentIndex(m_view->FftSizeBox()->findData(c.fftSize));
            m_view->AveragesBox()->setValue(c.averages);
            QSignalSpy analysed(m_view.get(), &CCaptureView::Analysed);
            m_view->Analyse();
            QVERIFY(Analysed(analysed));
            const QCPGraph* graph = m_view->SpectrumPlot()->graph(0);
            const int expected = c.fftSize == 0 ? (1 << 16) : c.fftSize;
            QCOMPARE(graph->data()->size(), expected / 2 + 1);
        }
    }

    void exportsWriteAPictureAndTheFigures() {
        QVERIFY(WritePageFile(Path("wave.txt"), Sine(1 << 14, 100, 6000, -70)));
        QSignalSpy analysed(m_view.get(), &CCaptureView::Analysed);
        QVERIFY(m_view->OpenFiles({Path("wave.txt").toStdString()}));
        QVERIFY(Analysed(analysed));
        QVERIFY(m_view->ExportView(Path("view.png")));
        const QImage image(Path("view.png"));
        QVERIFY(!image.isNull());
        QCOMPARE(image.width(), Plot()->width());
        QCOMPARE(image.height(), Plot()->height() + m_view->SpectrumPlot()->height());
        // Not a blank picture: the traces are drawn in their colours.
        QVERIFY(image.pixelColor(image.width() / 2, 0) != image.pixelColor(image.width() / 2, 5) ||
                image.convertToFormat(QImage::Format_Indexed8).colorCount() > 8);

        QVERIFY(m_view->ExportView(Path("view.svg")));
        QFile svg(Path("view.svg"));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&svg);
        int paths = 0;
        bool root = false;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement) {
                root = root || xml.name() == QString("svg");
                paths += xml.name() == QString("path") || xml.name() == QString("polyline") ? 1 : 0;
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(root && paths > 2);

        QVERIFY(m_view->ExportFigures(Path("figures.csv")));
        QFile csv(Path("figures.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(csv.readAll()).trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith("file,channel,samples,min,max"));
        QVERIFY(lines[1].startsWith(Path("wave.txt") + ",A,16384,"));

        // A folder that does not exist: said in the view, nothing thrown, nothing half written.
        QVERIFY(!m_view->ExportView(Path("none/view.png")));
        QVERIFY(m_view->MessageLabel()->text().startsWith("Cannot write "));
        QVERIFY(!m_view->ExportFigures(Path("none/figures.csv")));
        QVERIFY(!m_view->ExportView(Path("view.gif")));
    }

    // A malformed file is named with its line; the capture shown before stays.
    void aMalformedFileSaysWhereAndKeepsTheView() {
        QVERIFY(WritePageFile(Path("good.txt"), Sine(4096, 10, 1000, -200)));
        QVERIFY(m_view->OpenFiles({Path("good.txt").toStdString()}));
        QFile bad(Path("bad.txt"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("100\r\n200\r\n3x0\r\n");
        bad.close();
        QSignalSpy analysed(m_view.get(), &CCaptureView::Analysed);
        QVERIFY(!m_view->OpenFiles({Path("bad.txt").toStdString()}));
        // Said still once the good capture's analysis is shown.
        QVERIFY(Analysed(analysed));
        QVERIFY2(m_view->MessageLabel()->isVisible() &&
                     m_view->MessageLabel()->text().contains("line 3"),
                 qPrintable(m_view->MessageLabel()->text()));
        QVERIFY(m_view->FilesLabel()->text().contains("good.txt: 4096 values"));
        QCOMPARE(Plot()->graphCount(), 1);
    }

    // A capture opened while the analysis of a longer one runs: the view shows the new capture's
    // figures and spectrum, and the earlier result, arriving later, is dropped. The view then
    // goes while an analysis runs, which must finish without touching it.
    void aNewCaptureOpenedWhileAnalysingShowsItsOwnFigures() {
        constexpr uint64_t kLong = 1 << 20;
        constexpr uint64_t kShort = 4096;
        QVERIFY(WritePageFile(Path("long.txt"), Sine(kLong, 10001, 6000, -200)));
        QVERIFY(WritePageFile(Path("short.txt"), Sine(kShort, 101, 1000, -200)));
        QSignalSpy analysed(m_view.get(), &CCaptureView::Analysed);
        QVERIFY(m_view->OpenFiles({Path("long.txt").toStdString()}));
        QVERIFY(m_view->Analysing());
        QCOMPARE(m_view->AnalysisLabel()->text(), QString("Analysing..."));
        QCOMPARE(m_view->FiguresTable()->columnCount(), 0);
        QVERIFY(m_view->OpenFiles({Path("short.txt").toStdString()}));
        QVERIFY(Analysed(analysed));
        // Both results are in before the checks, whichever came first.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(kAnalysisWaitMs));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(analysed.count(), 1);
        QVERIFY(!m_view->Analysing());
        QVERIFY(m_view->AnalysisLabel()->text().isEmpty());
        QCOMPARE(FigureCell(*m_view, "Samples", 0), QString::number(kShort));
        QCOMPARE(m_view->Figures().size(), size_t{1});
        QVERIFY(m_view->Figures()[0].figures.sine.has_value());
        QVERIFY(std::abs(m_view->Figures()[0].figures.sine->frequencyCycles * kShort - 101) < 0.5);
        QCOMPARE(m_view->SpectrumPlot()->graph(0)->data()->size(), int(kShort / 2 + 1));

        QVERIFY(m_view->OpenFiles({Path("long.txt").toStdString()}));
        m_view.reset();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(kAnalysisWaitMs));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
};

// The window on the simulated carrier with its real pages.
class CaptureWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CPageTestPlace> m_place;
    std::unique_ptr<CViewWindow> m_window;

    QString Path(const QString& name) const { return m_place->Path(name); }
    template <typename T = QWidget>
    T* Control(int id) const {
        return PageControl<T>(m_window->Ryn412(), id);
    }
    void Click(int id) {
        QTest::mouseClick(Control<QAbstractButton>(id), Qt::LeftButton);
        QVERIFY(WaitForActions());
    }

private slots:
    void init() {
        m_place = std::make_unique<CPageTestPlace>();
        QFile store(Path("RYN7712.reg"));
        QVERIFY(store.open(QIODevice::WriteOnly));
        store.write("Windows Registry Editor Version 5.00\n\n");
        store.close();
        rynsim::ResetWorld();
        rynsim::SetFreshModulesConfigured(true);
        rynsim::SetModel(rynsim::Carrier::kPci, 0, rynsim::Model::kRyn412);
        m_window = std::make_unique<CViewWindow>();
        QVERIFY(m_window->OnInitDialog());
        m_window->show();
    }
    void cleanup() {
        m_window.reset();
        ryntest::BuiltLibrary().Close(nullptr);
        m_place.reset();
    }

    // Both channels: the view comes forward with the two files and their counts, drawn from the
    // overviews the store built, which agree with the files' values; the log holds the page's
    // lines only.
    void anAcquisitionShowsItsFilesAtOnce() {
        Click(IDC_DEFAULT_VALUES);
        QCOMPARE(m_window->PaneTabs()->currentIndex(), 0);
        QSignalSpy analysed(m_window->CaptureView(), &CCaptureView::Analysed);
        Click(IDC_ACQUIRE_DATA);
        const QString log = QString::fromStdString(m_window->ActionHost()->LogText());
        QVERIFY2(log.endsWith("\r\nAcquisition done."), qPrintable(log));
        QVERIFY(!log.contains("values"));
        QCOMPARE(m_window->PaneTabs()->currentIndex(), 1);
        CCaptureView* view = m_window->CaptureView();
        QVERIFY(view->isVisible() && !m_window->LogPane()->isVisible());
        QCOMPARE(
            view->FilesLabel()->text(),
            QString("Written:\n%1: 256 values\n%2: 256 values\n14 bits, offset binary")
                .arg(QDir::current().filePath("dataA.txt"), QDir::current().filePath("dataB.txt")));
        QVERIFY(view->Document()->written);
        // The written files are read in place through their line indexes, agreeing with a parse
        // of the whole files.
        const zentrim::CaptureDocument parsed =
            zentrim::OpenCaptureDocument({QDir::current().filePath("dataA.txt").toStdString(),
                                          QDir::current().filePath("dataB.txt").toStdString()});
        QCOMPARE(view->Document()->Values(0), parsed.Values(0));
        QCOMPARE(view->Document()->Values(1), parsed.Values(1));
        for (uint32_t c = 0; c < 2; ++c) {
            const std::vector<int32_t> values = view->Document()->Values(c);
            QCOMPARE(values.size(), size_t{256});
            const ryn::analysis::MinMax streamed =
                view->Document()->channels[c].overview->Range(0, 256, [&](uint64_t from, auto out) {
                    std::copy_n(values.begin() + static_cast<ptrdiff_t>(from), out.size(),
                                out.begin());
                });
            QCOMPARE(streamed.min, *std::min_element(values.begin(), values.end()));
            QCOMPARE(streamed.max, *std::max_element(values.begin(), values.end()));
        }
        // The simulated sine's codes, as the file has them, in offset binary.
        const rynsim::Signal signal = rynsim::GetSignal(rynsim::Carrier::kPci, 0);
        QCOMPARE(view->Document()->Values(0)[17],
                 int32_t(rynsim::SampleCode(signal, 0, 17, 14) & 0x3FFF) - 8192);
        // The figures of both channels follow.
        QVERIFY(Analysed(analysed));
        QCOMPARE(view->Figures().size(), size_t{2});
        QCOMPARE(FigureCell(*view, "Samples", 1), QString("256"));

        // The window widens for the view, as far as the screen allows.
        const int room = m_window->screen()->availableGeometry().width();
        QVERIFY2(
            view->width() >= 300 || m_window->width() >= room,
            qPrintable(QString("%1 %2 %3").arg(view->width()).arg(m_window->width()).arg(room)));
        // The log is one click away, whole.
        m_window->PaneTabs()->setCurrentIndex(0);
        QVERIFY(m_window->LogPane()->isVisible() && !view->isVisible());
    }

    // One channel: the page's exact lines, and the view with the one file.
    void aOneChannelAcquisitionKeepsTheLogLinesExactly() {
        Click(IDC_DEFAULT_VALUES);
        Control<QComboBox>(1045)->setCurrentIndex(0);
        Click(IDC_ACQUIRE_DATA);
        QStringList expected = {"", "", "* Acquire data ..."};
        for (uint32_t word : {0x101C0100u, 0x10000040u, 0x10000000u, 0x101C0108u}) {
            expected << QString::fromStdString(zentrim::SendLine(zentrim::ModelId::kRyn412, word));
        }
        expected << ""
                 << "* Read data from the host comport ..."
                 << "Done."
                 << ""
                 << "* Store data to file ..."
                 << "Done."
                 << "Acquisition done.";
        QCOMPARE(QString::fromStdString(m_window->ActionHost()->LogText()).split("\r\n"), expected);
        QCOMPARE(m_window->CaptureView()->FilesLabel()->text(),
                 QString("Written:\n%1: 512 values\n14 bits, offset binary")
                     .arg(QDir::current().filePath("data.txt")));
    }

    // A file dropped on the window opens in the view; a file that is not a capture says why.
    void aDroppedFileOpens() {
        QFile file(Path("dropA.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("8192\r\n9000\r\n7000\r\n8192");
        file.close();
        QVERIFY(QFile::copy(Path("dropA.txt"), Path("dropB.txt")));
        const auto drop = [this](const QString& path) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path)});
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(m_window.get(), &enter);
            QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                               Qt::NoModifier);
            QApplication::sendEvent(m_window.get(), &dropped);
            return enter.isAccepted();
        };
        QVERIFY(drop(Path("dropA.txt")));
        CCaptureView* view = m_window->CaptureView();
        QCOMPARE(m_window->PaneTabs()->currentIndex(), 1);
        QVERIFY2(view->FilesLabel()->text().contains("dropB.txt: 4 values"),
                 qPrintable(view->FilesLabel()->text()));
        QCOMPARE(view->Document()->Values(0), (std::vector<int32_t>{0, 808, -1192, 0}));

        QFile bad(Path("notes.txt"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("hello\r\n");
        bad.close();
        drop(Path("notes.txt"));
        QVERIFY2(view->MessageLabel()->text().contains("line 1"),
                 qPrintable(view->MessageLabel()->text()));
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    int status = 0;
    {
        CaptureViewTest test;
        status |= QTest::qExec(&test, argc, argv);
    }
    {
        CaptureWindowTest test;
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "CaptureViewTest.moc"
