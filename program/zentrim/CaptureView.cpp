// SPDX-License-Identifier: GPL-3.0-or-later
#include "CaptureView.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <exception>

#include "OutputFile.h"
#include "SpectrumPlot.h"
#include "TimePlot.h"
#include "ViewExport.h"

namespace {

using ryn::analysis::ChannelFigures;
using ryn::analysis::SampleCoding;
using ryn::analysis::WindowKind;

// Description and pattern fields alternate, each ended by '|', in the form m_browse is handed. The
// first pair groups every capture extension listed here and the second falls back to any file.
constexpr const char* kCaptureFilter =
    "Captures (*.txt;*.csv;*.raw;*.bin;*.json;*.sigmf-meta;*.sigmf-data)|"
    "*.txt;*.csv;*.raw;*.bin;*.json;*.sigmf-meta;*.sigmf-data|All files (*.*)|*.*|";
// Each export filter uses the same '|'-ended form. OnExportMenu picks one of these three and adds
// the matching suffix when the chosen path has none.
constexpr const char* kPngFilter = "PNG image (*.png)|*.png|";
constexpr const char* kSvgFilter = "SVG image (*.svg)|*.svg|";
constexpr const char* kCsvFilter = "CSV file (*.csv)|*.csv|";
// The FFT size box lists the powers of two from 2^10 = 1024 to 2^20 = 1048576, which is eleven
// sizes after the "FFT auto" entry.
constexpr int kLargestFftPower = 20;
constexpr int kSmallestFftPower = 10;
// This is the upper bound of the averages box. Its lower bound, 0, is shown as "Average all".
constexpr int kMostAverages = 4096;

// 1234567 Hz as "1.235 MHz": a number with an SI prefix and its unit.
QString WithPrefix(double value, const QString& unit) {
    // Prefixes run from pico at index 0 to giga at index 7, and index 4 means no prefix. Each loop
    // moves the value by a factor of 1000 per step. For example, 0.00025 with "s" becomes 0.25 at
    // index 3, then 250 at index 2, giving "250 µs".
    static const char* const kPrefixes[] = {"p", "n", "\u00b5", "m", "", "k", "M", "G"};
    constexpr int kUnitIndex = 4;
    int index = kUnitIndex;
    double scaled = value;
    // Scaling up stops at giga, so 5e12 passes through k and M and ends as "5000 G" plus the unit.
    while (std::abs(scaled) >= 1000 && index < 7) {
        scaled /= 1000;
        ++index;
    }
    // Zero is left out: multiplying it never reaches 1, so it would drop to the pico prefix
    // instead of showing a bare "0" with the unit.
    while (scaled != 0 && std::abs(scaled) < 1 && index > 0) {
        scaled *= 1000;
        --index;
    }
    // Five significant digits: 1.234567 at the mega index prints as "1.2346 M".
    return QString::number(scaled, 'g', 5) + " " + QString::fromUtf8(kPrefixes[index]) + unit;
}

// Two decimals with the unit, e.g. 72.345 gives "72.35 dB".
QString Decibels(double value) {
    return QString::number(value, 'f', 2) + " dB";
}

// The rows of the figures table: a label and the text of one channel's figure.
struct FigureRow {
    const char* label;
    // A plain function pointer: the captureless lambdas in kFigureRows convert to it, so the table
    // is a constant array.
    QString (*text)(const ChannelFigures& figures);
};

// The table's row count and vertical labels come from this array in this order, so adding an entry
// adds a row. Rows from "Fundamental" down stay blank when a channel has no sine fit.
const FigureRow kFigureRows[] = {
    {"Samples", [](const ChannelFigures& f) { return QString::number(f.samples); }},
    {"Min", [](const ChannelFigures& f) { return QString::number(f.min); }},
    {"Max", [](const ChannelFigures& f) { return QString::number(f.max); }},
    {"Mean", [](const ChannelFigures& f) { return QString::number(f.mean, 'f', 3); }},
    {"RMS", [](const ChannelFigures& f) { return QString::number(f.rms, 'f', 3); }},
    {"Fundamental",
     [](const ChannelFigures& f) {
         // No sine was found in the channel, so the cell is left empty.
         if (!f.sine) {
             return QString();
         }
         // The fit gives hertz only when a sample rate was known to the analysis. Otherwise the
         // frequency is shown in cycles per sample.
         return f.sine->frequencyHz
                    ? WithPrefix(*f.sine->frequencyHz, "Hz")
                    : QString::number(f.sine->frequencyCycles, 'g', 6) + " cycles/sample";
     }},
    {"Amplitude",
     [](const ChannelFigures& f) {
         // The amplitude is shown with one decimal, then its level in dBFS in brackets, e.g.
         // "2047.5 (-0.01 dBFS)".
         return f.sine ? QString::number(f.sine->amplitude, 'f', 1) + " (" +
                             QString::number(f.sine->amplitudeDbfs, 'f', 2) + " dBFS)"
                       : QString();
     }},
    {"SNR", [](const ChannelFigures& f) { return f.sine ? Decibels(f.sine->snrDb) : QString(); }},
    {"SINAD",
     [](const ChannelFigures& f) { return f.sine ? Decibels(f.sine->sinadDb) : QString(); }},
    {"THD",
     [](const ChannelFigures& f) {
         // THD and SFDR are relative to the carrier, hence dBc rather than dB.
         return f.sine ? QString::number(f.sine->thdDb, 'f', 2) + " dBc" : QString();
     }},
    {"SFDR",
     [](const ChannelFigures& f) {
         return f.sine ? QString::number(f.sine->sfdrDb, 'f', 2) + " dBc" : QString();
     }},
    {"ENOB",
     [](const ChannelFigures& f) {
         return f.sine ? QString::number(f.sine->enob, 'f', 2) + " bits" : QString();
     }},
};

// Names stored with the capture win. Otherwise channels get letters counted from 'A', so channel 0
// is "A" and channel 1 is "B".
QString ChannelName(const ryn::analysis::CaptureInfo& info, uint32_t channel) {
    return channel < info.channelNames.size() ? QString::fromStdString(info.channelNames[channel])
                                              : QString(QChar('A' + static_cast<char>(channel)));
}

}  // namespace

// What a worker hands back: plain values only, so that nothing of the view is touched off its
// thread.
struct CCaptureView::Analysis {
    // One entry per channel whose figures were taken. A channel that threw has none.
    std::vector<ryn::analysis::NamedFigures> figures;
    // One entry per channel begun, including one that failed, whose spectrum then stays empty.
    std::vector<CSpectrumPlot::Channel> spectra;
    // The message of the last channel that threw, or empty when all succeeded.
    QString failure;
};

// Builds the four rows: file controls, scale boxes, labels, and the splitter holding time plot,
// spectrum and figures table. Nothing is analysed until Show brings a document.
CCaptureView::CCaptureView(Browse browse, QWidget* parent)
    : QWidget(parent), m_browse(std::move(browse)) {
    setObjectName("captureView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);

    auto* fileRow = new QHBoxLayout;
    m_openButton = new QPushButton("Open capture...", this);
    m_openButton->setObjectName("openCapture");
    m_openButton->setAutoDefault(false);
    connect(m_openButton, &QPushButton::clicked, this, &CCaptureView::OnOpenCapture);
    m_exportButton = new QPushButton("Export", this);
    m_exportButton->setObjectName("export");
    m_exportButton->setAutoDefault(false);
    // Export stays off until Show has put a capture in the view.
    m_exportButton->setEnabled(false);
    connect(m_exportButton, &QPushButton::clicked, this, &CCaptureView::OnExportMenu);
    m_codingBox = new QComboBox(this);
    m_codingBox->setObjectName("coding");
    // Item data holds the enum value. Show finds the index from the document's coding, and Recode
    // reads the value back.
    m_codingBox->addItem("Offset binary", static_cast<int>(SampleCoding::kOffsetBinary));
    m_codingBox->addItem("Two's complement", static_cast<int>(SampleCoding::kTwosComplement));
    m_codingBox->setToolTip("How the codes stand for signed values");
    // activated comes only from a choice in the box, so Show setting the index does not re-open
    // the capture.
    connect(m_codingBox, &QComboBox::activated, this, &CCaptureView::Recode);
    fileRow->addWidget(m_openButton);
    fileRow->addWidget(m_exportButton);
    fileRow->addWidget(m_codingBox);
    fileRow->addStretch(1);
    layout->addLayout(fileRow);

    auto* scaleRow = new QHBoxLayout;
    m_clockBox = new QDoubleSpinBox(this);
    m_clockBox->setObjectName("clock");
    // A value of 0 shows the special text, and SampleRate then reports no rate.
    m_clockBox->setRange(0, 100000);
    m_clockBox->setDecimals(3);
    m_clockBox->setPrefix("Clock ");
    m_clockBox->setSuffix(" MHz");
    m_clockBox->setSpecialValueText("Clock unknown");
    m_clockBox->setToolTip("Sampling clock: time and frequencies in seconds and hertz");
    m_fullScaleBox = new QDoubleSpinBox(this);
    m_fullScaleBox->setObjectName("fullScale");
    m_fullScaleBox->setRange(0, 1000);
    m_fullScaleBox->setDecimals(3);
    m_fullScaleBox->setPrefix("Full scale ");
    m_fullScaleBox->setSuffix(" Vpp");
    m_fullScaleBox->setSpecialValueText("Full scale unknown: codes");
    m_fullScaleBox->setToolTip("Full scale of the converter: the value axis in volts");
    scaleRow->addWidget(m_clockBox);
    scaleRow->addWidget(m_fullScaleBox);
    scaleRow->addStretch(1);
    layout->addLayout(scaleRow);
    // The clock changes the time axis and also the hertz figures of the analysis, so both are
    // redone.
    connect(m_clockBox, &QDoubleSpinBox::editingFinished, this, [this] {
        ApplyAxes();
        Analyse();
    });
    connect(m_fullScaleBox, &QDoubleSpinBox::editingFinished, this, &CCaptureView::ApplyAxes);

    // This text stays until the first capture is shown, after which ShowFiles replaces it.
    m_filesLabel = new QLabel("Open a capture, drop one here, or acquire.", this);
    m_filesLabel->setObjectName("captureFiles");
    m_filesLabel->setWordWrap(true);
    m_filesLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_filesLabel);
    m_messageLabel = new QLabel(this);
    m_messageLabel->setObjectName("captureMessage");
    m_messageLabel->setWordWrap(true);
    // The message label is red and hidden while its text is empty (see ShowMessage).
    m_messageLabel->setStyleSheet("color: #b00000");
    m_messageLabel->hide();
    layout->addWidget(m_messageLabel);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    // Panes cannot be collapsed to nothing, so each plot keeps at least its minimum height.
    splitter->setChildrenCollapsible(false);
    auto* timePanel = new QWidget(splitter);
    auto* timeLayout = new QVBoxLayout(timePanel);
    timeLayout->setContentsMargins(0, 0, 0, 0);
    timeLayout->setSpacing(1);
    m_timePlot = new CTimePlot(timePanel);
    m_timePlot->setToolTip(
        "Wheel: zoom. Drag: pan. Right drag: zoom to a range. Double click: all.\n"
        "Click: cursor A. Shift+click: cursor B.");
    m_cursorLabel = new QLabel(timePanel);
    m_cursorLabel->setObjectName("cursors");
    m_cursorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    timeLayout->addWidget(m_timePlot, 1);
    timeLayout->addWidget(m_cursorLabel);
    // Each cursor click refreshes the readout under the plot.
    connect(m_timePlot, &CTimePlot::CursorsChanged, this, &CCaptureView::ShowCursorReadout);

    auto* spectrumPanel = new QWidget(splitter);
    auto* spectrumLayout = new QVBoxLayout(spectrumPanel);
    spectrumLayout->setContentsMargins(0, 0, 0, 0);
    spectrumLayout->setSpacing(1);
    auto* spectrumRow = new QHBoxLayout;
    m_windowBox = new QComboBox(spectrumPanel);
    m_windowBox->setObjectName("window");
    m_windowBox->addItem("Rectangular", static_cast<int>(WindowKind::kRectangular));
    m_windowBox->addItem("Hann", static_cast<int>(WindowKind::kHann));
    m_windowBox->addItem("Blackman-Harris", static_cast<int>(WindowKind::kBlackmanHarris4));
    // Index 2 makes Blackman-Harris the window used by default.
    m_windowBox->setCurrentIndex(2);
    m_fftSizeBox = new QComboBox(spectrumPanel);
    m_fftSizeBox->setObjectName("fftSize");
    // Data 0 means auto. Analyse also falls back to 0 when a chosen size does not fit.
    m_fftSizeBox->addItem("FFT auto", 0);
    for (int power = kSmallestFftPower; power <= kLargestFftPower; ++power) {
        m_fftSizeBox->addItem("FFT " + QString::number(1 << power), 1 << power);
    }
    m_averagesBox = new QSpinBox(spectrumPanel);
    m_averagesBox->setObjectName("averages");
    m_averagesBox->setRange(0, kMostAverages);
    // One segment by default. 0 averages every segment the capture holds.
    m_averagesBox->setValue(1);
    m_averagesBox->setPrefix("Average ");
    m_averagesBox->setSpecialValueText("Average all");
    m_averagesBox->setToolTip("Segments of the FFT size averaged");
    spectrumRow->addWidget(m_windowBox);
    spectrumRow->addWidget(m_fftSizeBox);
    spectrumRow->addWidget(m_averagesBox);
    m_analysisLabel = new QLabel(spectrumPanel);
    m_analysisLabel->setObjectName("analysis");
    spectrumRow->addWidget(m_analysisLabel);
    spectrumRow->addStretch(1);
    m_spectrumPlot = new CSpectrumPlot(spectrumPanel);
    spectrumLayout->addLayout(spectrumRow);
    spectrumLayout->addWidget(m_spectrumPlot, 1);
    // Any spectrum option change starts a new analysis, which drops the result of one still
    // running.
    connect(m_windowBox, &QComboBox::activated, this, &CCaptureView::Analyse);
    connect(m_fftSizeBox, &QComboBox::activated, this, &CCaptureView::Analyse);
    connect(m_averagesBox, &QSpinBox::editingFinished, this, &CCaptureView::Analyse);

    m_figuresTable = new QTableWidget(splitter);
    m_figuresTable->setObjectName("figures");
    m_figuresTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are fixed here, while columns follow the channels of each result in ShowFigures.
    m_figuresTable->setRowCount(static_cast<int>(std::size(kFigureRows)));
    QStringList labels;
    for (const FigureRow& row : kFigureRows) {
        labels << row.label;
    }
    m_figuresTable->setVerticalHeaderLabels(labels);
    m_figuresTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Rows are four pixels taller than the text, so ShowFigures can size the table to them
    // exactly.
    m_figuresTable->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);

    // Plots squeezed below this say nothing; the pane scrolls the table instead.
    m_timePlot->setMinimumHeight(fontMetrics().height() * 8);
    m_spectrumPlot->setMinimumHeight(fontMetrics().height() * 8);
    splitter->addWidget(timePanel);
    splitter->addWidget(spectrumPanel);
    splitter->addWidget(m_figuresTable);
    // The splitter shares space 3:3:2 among the time plot, the spectrum and the table.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 3);
    splitter->setStretchFactor(2, 2);
    layout->addWidget(splitter, 1);
    // No cursors are set yet, so this puts up the hint for placing them.
    ShowCursorReadout();
}

// Raising the counter makes any worker's generation stale, so its loop ends before its next
// channel.
CCaptureView::~CCaptureView() {
    // A running analysis holds the document and the counter, never the view: it only has to
    // stop early. Its watcher goes with the view, so its result is never delivered.
    ++*m_latest;
}

// An empty text hides the label, so clearing a message also frees its room.
void CCaptureView::ShowMessage(const QString& text) {
    m_messageLabel->setText(text);
    m_messageLabel->setVisible(!text.isEmpty());
}

void CCaptureView::ShowWritten(const zentrim::CaptureWritten& written) {
    try {
        // When reading back fails, the earlier document and its plots stay in the view.
        Show(zentrim::WrittenCaptureDocument(written));
    } catch (const std::exception& error) {
        // The files are in place but cannot be read back: say so, keep what was shown.
        ShowMessage(QString::fromStdString(error.what()));
    }
}

// Default options let the stored files decide coding and bits. On failure the message is shown and
// the view is unchanged.
bool CCaptureView::OpenFiles(const std::vector<std::string>& paths) {
    try {
        ryn::analysis::OpenOptions options;
        Show(zentrim::OpenCaptureDocument(paths, options));
        return true;
    } catch (const std::exception& error) {
        ShowMessage(QString::fromStdString(error.what()));
        return false;
    }
}

void CCaptureView::OnOpenCapture() {
    // Without a browse callback, or when the dialog is cancelled, the path is empty and nothing
    // opens.
    const std::string chosen = m_browse ? m_browse(kCaptureFilter, false) : std::string();
    if (!chosen.empty()) {
        // Choosing one channel file of a page also brings its partner file, so both channels open
        // together.
        OpenFiles(zentrim::CaptureFilesOf(chosen));
    }
}

void CCaptureView::Show(zentrim::CaptureDocument document) {
    // A worker still running keeps its own reference to the previous document, so replacing it
    // here does not free data in use.
    m_document = std::make_shared<const zentrim::CaptureDocument>(std::move(document));
    const ryn::analysis::CaptureInfo& info = m_document->info;
    ShowMessage({});
    {
        // Keeps the box quiet while it is set to the document's coding, so showing a capture never
        // re-codes it.
        const QSignalBlocker quiet(m_codingBox);
        m_codingBox->setCurrentIndex(m_codingBox->findData(static_cast<int>(info.coding)));
    }
    // A capture with no rate leaves the clock as the user last set it.
    if (info.sampleRateHz) {
        m_clockBox->setValue(*info.sampleRateHz / 1e6);
    }
    std::vector<CTimePlot::Channel> channels;
    for (uint32_t c = 0; c < m_document->Channels(); ++c) {
        channels.push_back({ChannelName(info, c), m_document->Trace(c)});
    }
    m_timePlot->SetChannels(std::move(channels));
    ShowFiles();
    // Axes come after the document is set, since volts per code needs its sample bits. Analyse
    // comes last, so it uses the axes' rate.
    ApplyAxes();
    Analyse();
    m_exportButton->setEnabled(true);
    emit CaptureShown();
}

void CCaptureView::ShowFiles() {
    // For example: "Opened:", then "dataA.txt: 4096 values", then "12 bits, offset binary".
    QString text = m_document->written ? "Written:" : "Opened:";
    for (const zentrim::CaptureFileLine& file : m_document->files) {
        text += "\n" + QString::fromStdString(file.file) + ": " + QString::number(file.values) +
                " values";
    }
    const ryn::analysis::CaptureInfo& info = m_document->info;
    text +=
        QString("\n%1 bits, %2")
            .arg(info.sampleBits)
            .arg(info.coding == SampleCoding::kOffsetBinary ? "offset binary" : "two's complement");
    m_filesLabel->setText(text);
}

std::optional<double> CCaptureView::SampleRate() const {
    // The box is in MHz, so 10 becomes 1e7 Hz. A value of 0 means unknown.
    if (m_clockBox->value() > 0) {
        return m_clockBox->value() * 1e6;
    }
    return std::nullopt;
}

std::optional<double> CCaptureView::FullScale() const {
    // Zero means no full scale, and the value axis then stays in codes.
    if (m_fullScaleBox->value() > 0) {
        return m_fullScaleBox->value();
    }
    return std::nullopt;
}

void CCaptureView::ApplyAxes() {
    const std::optional<double> rate = SampleRate();
    // A period in seconds, e.g. 1e-7 s at 10 MHz. With no rate the plot counts samples.
    m_timePlot->SetSamplePeriod(rate ? std::optional<double>(1.0 / *rate) : std::nullopt);
    std::optional<double> voltsPerCode;
    if (const std::optional<double> fullScale = FullScale(); fullScale && m_document) {
        // Volts for a single code step at this resolution and full scale, used by the plot to
        // scale codes.
        voltsPerCode = ryn::analysis::Volts(1.0, m_document->info.sampleBits, *fullScale);
    }
    m_timePlot->SetVoltsPerCode(voltsPerCode);
    ShowCursorReadout();
}

// The capture is read again with the coding chosen in the box and the same sample bits. Show then
// re-analyses it.
void CCaptureView::Recode() {
    if (!m_document) {
        return;
    }
    ryn::analysis::OpenOptions options;
    options.coding = static_cast<SampleCoding>(m_codingBox->currentData().toInt());
    options.sampleBits = m_document->info.sampleBits;
    try {
        Show(zentrim::ReopenCaptureDocument(*m_document, options));
    } catch (const std::exception& error) {
        ShowMessage(QString::fromStdString(error.what()));
    }
}

void CCaptureView::Analyse() {
    // Each request takes a new number. The finished handler drops any result whose number is no
    // longer the latest.
    const uint64_t generation = ++*m_latest;
    // Figures from earlier options disappear at once, so the table never shows them beside new
    // choices.
    m_figures.clear();
    ShowMessage({});
    if (!m_document) {
        m_analysing = false;
        m_analysisLabel->clear();
        return;
    }
    ryn::analysis::AnalysisOptions options;
    options.spectrum.window = static_cast<WindowKind>(m_windowBox->currentData().toInt());
    options.spectrum.averages = static_cast<size_t>(m_averagesBox->value());
    // A size larger than the segments the capture holds falls back to the largest that fits.
    const auto size = static_cast<uint64_t>(m_fftSizeBox->currentData().toLongLong());
    // "Average all" (0) counts as one segment here.
    const uint64_t segments = std::max<uint64_t>(options.spectrum.averages, 1);
    // For example, a size of 65536 with 4 averages needs 262144 samples. A 200000-sample capture
    // gets size 0, so the analysis picks the size.
    options.spectrum.fftSize = size * segments <= m_document->Samples() ? size : 0;
    options.sampleRateHz = SampleRate();
    options.fullScaleVpp = FullScale();
    std::vector<QString> names;
    // Names are made here on the GUI thread, so the worker reads only copies.
    for (uint32_t c = 0; c < m_document->Channels(); ++c) {
        names.push_back(ChannelName(m_document->info, c));
    }

    // A whole long capture takes a second or more: the window stays live meanwhile, showing no
    // figures of other options or of another capture.
    m_analysing = true;
    m_analysisLabel->setText("Analysing...");
    ShowFigures();
    // The watcher is a child of the view, so it goes with the view and its handler never runs
    // after that.
    auto* watcher = new QFutureWatcher<Analysis>(this);
    // Runs on the view's thread. The watcher deletes itself later whether or not its result is
    // still wanted.
    connect(watcher, &QFutureWatcher<Analysis>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation == m_latest->load()) {
            ShowAnalysis(watcher->future().takeResult());
        }
    });
    watcher->setFuture(QtConcurrent::run(
        [capture = m_document, latest = m_latest, generation, options, names = std::move(names)] {
            const ryn::analysis::CaptureInfo& info = capture->info;
            Analysis analysis;
            // The generation is checked before each channel, so a channel already begun runs to
            // its end even after a newer request.
            for (uint32_t c = 0; c < capture->Channels() && latest->load() == generation; ++c) {
                CSpectrumPlot::Channel shown{names[c], {}, std::nullopt};
                try {
                    // Held only while the figures are taken.
                    const std::vector<int32_t> values = capture->Values(c);
                    ChannelFigures figures = ryn::analysis::AnalyseChannel(
                        values, info.sampleBits, options, &shown.spectrum);
                    figures.channel = shown.name.toStdString();
                    shown.sine = figures.sine;
                    // Each channel's own data file is used when there is one, else the first file,
                    // as for channels sharing one file, else an empty name.
                    const std::string file = c < info.dataFiles.size() ? info.dataFiles[c]
                                             : info.dataFiles.empty()  ? std::string()
                                                                       : info.dataFiles.front();
                    analysis.figures.push_back({file, std::move(figures)});
                } catch (const std::exception& error) {
                    // A failing channel still adds its spectrum entry, empty, so spectra keep one
                    // entry per channel begun.
                    analysis.failure = QString::fromStdString(error.what());
                }
                analysis.spectra.push_back(std::move(shown));
            }
            return analysis;
        }));
}

// Called only on the view's thread, by the watcher, for the latest request.
void CCaptureView::ShowAnalysis(Analysis analysis) {
    m_analysing = false;
    m_analysisLabel->clear();
    m_figures = std::move(analysis.figures);
    m_spectrumPlot->SetChannels(analysis.spectra);
    ShowFigures();
    // Only a failure is said: what was said since the analysis began (a capture that did not
    // open) stays.
    if (!analysis.failure.isEmpty()) {
        ShowMessage(analysis.failure);
    }
    emit Analysed();
}

void CCaptureView::ShowFigures() {
    // One column per channel with figures, so a channel that failed has no column.
    m_figuresTable->setColumnCount(static_cast<int>(m_figures.size()));
    QStringList headers;
    for (int col = 0; col < static_cast<int>(m_figures.size()); ++col) {
        const ChannelFigures& figures = m_figures[static_cast<size_t>(col)].figures;
        headers << QString::fromStdString(figures.channel);
        for (int row = 0; row < static_cast<int>(std::size(kFigureRows)); ++row) {
            // Each cell's text comes from its row's function, so blank rows follow from the
            // figures.
            auto* item = new QTableWidgetItem(kFigureRows[row].text(figures));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_figuresTable->setItem(row, col, item);
        }
    }
    m_figuresTable->setHorizontalHeaderLabels(headers);
    // No taller than its rows: the room goes to the plots.
    m_figuresTable->setMaximumHeight(m_figuresTable->verticalHeader()->length() +
                                     m_figuresTable->horizontalHeader()->sizeHint().height() +
                                     2 * m_figuresTable->frameWidth());
}

void CCaptureView::ShowCursorReadout() {
    const CursorReadout readout = m_timePlot->Readout();
    if (!readout.a && !readout.b) {
        m_cursorLabel->setText("Cursors: click for A, Shift+click for B");
        return;
    }
    // Cursor positions are shown as whole sample numbers, with "-" for a cursor not placed.
    const auto place = [](const std::optional<double>& at) {
        return at ? QString::number(*at, 'f', 0) : QString("-");
    };
    QString text = "A " + place(readout.a) + "  B " + place(readout.b);
    if (readout.a && readout.b) {
        text += "  \u0394t ";
        // Seconds are used when a clock is set. Otherwise the distance is in samples.
        text += readout.deltaSeconds ? WithPrefix(*readout.deltaSeconds, "s")
                                     : QString::number(readout.deltaSamples, 'f', 0) + " samples";
        if (readout.frequency) {
            text += "  1/\u0394t ";
            // The unit follows the same choice: hertz with a clock, per sample without.
            text += readout.deltaSeconds ? WithPrefix(*readout.frequency, "Hz")
                                         : QString::number(*readout.frequency, 'g', 5) + " /sample";
        }
        // A code difference appears only when the readout gives one.
        if (readout.deltaCode) {
            text += "  \u0394code " + QString::number(*readout.deltaCode, 'f', 0);
        }
    }
    m_cursorLabel->setText(text);
}

void CCaptureView::OnExportMenu() {
    QMenu menu(this);
    QAction* png = menu.addAction("View as PNG...");
    QAction* svg = menu.addAction("View as SVG...");
    QAction* csv = menu.addAction("Figures as CSV...");
    // The menu opens just below the Export button. exec returns null when it is dismissed.
    QAction* chosen = menu.exec(m_exportButton->mapToGlobal(QPoint(0, m_exportButton->height())));
    if (chosen == nullptr || !m_browse) {
        return;
    }
    // Anything other than PNG or SVG is the CSV entry.
    const char* filter = chosen == png ? kPngFilter : chosen == svg ? kSvgFilter : kCsvFilter;
    const QString suffix = chosen == png ? "png" : chosen == svg ? "svg" : "csv";
    QString path = QString::fromStdString(m_browse(filter, true));
    if (path.isEmpty()) {
        return;
    }
    // "plot" becomes "plot.png", but a name that has another suffix keeps it.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += "." + suffix;
    }
    if (chosen == csv) {
        ExportFigures(path);
    } else {
        ExportView(path);
    }
}

bool CCaptureView::ExportView(const QString& path) {
    QString error;
    // Both plots go into one file, in the format given by the path's extension.
    if (!ExportPlots({m_timePlot, m_spectrumPlot}, path, &error)) {
        ShowMessage(error);
        return false;
    }
    return true;
}

bool CCaptureView::ExportFigures(const QString& path) {
    // Uses the figures shown now, which are empty while an analysis is running.
    const std::string text = ryn::analysis::FiguresCsv(m_figures);
    zentrim::OutputFile file;
    // Open, write and commit run in order, and the first step that fails stops the chain. Its
    // reason comes from file.Error().
    if (!file.Open(path.toStdString()) ||
        !file.Write(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())) ||
        !file.Commit()) {
        ShowMessage("Cannot write " + path + ": " + QString::fromStdString(file.Error()));
        return false;
    }
    return true;
}
