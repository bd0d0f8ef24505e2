// SPDX-License-Identifier: GPL-3.0-or-later
// The capture view beside the log: which files a capture is in and how many values each holds,
// the time view, the spectrum with the window, FFT size and averaging chosen here, and the
// figures of each channel; exports of the view (PNG, SVG) and of the figures (CSV). It shows what
// an acquisition has just written, and any stored capture opened from here or dropped on the
// window. The analysis itself is the plain code of program/core/analysis; this only shows it.
#pragma once

#include <QString>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CaptureDocument.h"
#include "ConverterFigures.h"

class CSpectrumPlot;
class CTimePlot;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

class CCaptureView : public QWidget {
    Q_OBJECT
public:
    // A file chosen in a dialog, as IPageHost::BrowseFile gives it; "" when cancelled.
    using Browse = std::function<std::string(const char* filter, bool save)>;
    explicit CCaptureView(Browse browse, QWidget* parent = nullptr);
    ~CCaptureView() override;

    // Shows what an acquisition has just put in place.
    void ShowWritten(const zentrim::CaptureWritten& written);
    // Opens stored files (one capture); false, with the reason shown, when they do not open.
    bool OpenFiles(const std::vector<std::string>& paths);
    // "Open capture...": a file dialog, then OpenFiles.
    void OnOpenCapture();

    // The time view over the spectrum, as PNG or SVG after the file's extension; false, with
    // the reason shown, when it cannot be written.
    bool ExportView(const QString& path);
    // The figures as CSV.
    bool ExportFigures(const QString& path);

    // Takes the spectrum and the figures again with the options set in the view, on a worker:
    // Analysed() follows when they are shown. A capture opened or an option changed before then
    // makes the result of the earlier one be dropped.
    void Analyse();
    // The analysis asked for last has not been shown yet.
    bool Analysing() const { return m_analysing; }

    const zentrim::CaptureDocument* Document() const { return m_document.get(); }
    const std::vector<ryn::analysis::NamedFigures>& Figures() const { return m_figures; }
    CTimePlot* TimePlot() const { return m_timePlot; }
    CSpectrumPlot* SpectrumPlot() const { return m_spectrumPlot; }
    QTableWidget* FiguresTable() const { return m_figuresTable; }
    QLabel* FilesLabel() const { return m_filesLabel; }
    QLabel* MessageLabel() const { return m_messageLabel; }
    QLabel* CursorLabel() const { return m_cursorLabel; }
    QLabel* AnalysisLabel() const { return m_analysisLabel; }
    QComboBox* WindowBox() const { return m_windowBox; }
    QComboBox* FftSizeBox() const { return m_fftSizeBox; }
    QSpinBox* AveragesBox() const { return m_averagesBox; }
    QComboBox* CodingBox() const { return m_codingBox; }
    QDoubleSpinBox* ClockBox() const { return m_clockBox; }
    QDoubleSpinBox* FullScaleBox() const { return m_fullScaleBox; }

signals:
    // A capture is in the view (after an acquisition, or opened).
    void CaptureShown();
    // The spectrum and the figures of the capture shown, with the options set, are in the view.
    void Analysed();

private:
    struct Analysis;
    void ShowAnalysis(Analysis analysis);
    void Show(zentrim::CaptureDocument document);
    void ShowFiles();
    void ShowMessage(const QString& text);
    void ShowFigures();
    void ShowCursorReadout();
    void ApplyAxes();
    void Recode();
    void OnExportMenu();
    std::optional<double> SampleRate() const;
    std::optional<double> FullScale() const;

    Browse m_browse;
    // Shared with the analysis running on it, which may outlive the view.
    std::shared_ptr<const zentrim::CaptureDocument> m_document;
    std::vector<ryn::analysis::NamedFigures> m_figures;
    // The number of the analysis asked for last, read by the workers, which give up on a channel
    // not yet begun once a later one is asked for (or the view is gone).
    std::shared_ptr<std::atomic<uint64_t>> m_latest = std::make_shared<std::atomic<uint64_t>>(0);
    bool m_analysing = false;

    QLabel* m_filesLabel = nullptr;
    QLabel* m_messageLabel = nullptr;
    QLabel* m_cursorLabel = nullptr;
    QLabel* m_analysisLabel = nullptr;
    QPushButton* m_openButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    QComboBox* m_codingBox = nullptr;
    QDoubleSpinBox* m_clockBox = nullptr;
    QDoubleSpinBox* m_fullScaleBox = nullptr;
    QComboBox* m_windowBox = nullptr;
    QComboBox* m_fftSizeBox = nullptr;
    QSpinBox* m_averagesBox = nullptr;
    CTimePlot* m_timePlot = nullptr;
    CSpectrumPlot* m_spectrumPlot = nullptr;
    QTableWidget* m_figuresTable = nullptr;
};
