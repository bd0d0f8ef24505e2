// SPDX-License-Identifier: GPL-3.0-or-later
// The time view of a capture: one trace per channel over the sample index, zoomed with the wheel
// or a rubber band (right button, or Shift with the left), panned by dragging, and two cursors
// (click for A, Shift+click for B). What it draws is made again for every range from the
// channels' min/max pyramids, one min/max pair per pixel column, so that a repaint costs in
// proportion to the plot's width and never to the capture's length; below two samples per pixel
// the samples themselves are read back and drawn.
#pragma once

#include <qcustomplot.h>

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "MinMaxPyramid.h"

// The samples of one channel as the plot reads them, in codes.
class ITraceSource {
public:
    virtual ~ITraceSource() = default;
    virtual uint64_t Count() const = 0;
    // [from, to) cut into `buckets` equal parts, the extremes of each (to - from >= buckets).
    virtual std::vector<ryn::analysis::MinMax> Envelope(uint64_t from, uint64_t to,
                                                        size_t buckets) const = 0;
    // The values of [from, to), appended to `out`.
    virtual void Values(uint64_t from, uint64_t to, std::vector<double>& out) const = 0;
};

// What the two cursors measure; the times are empty when the sampling clock is not known.
struct CursorReadout {
    std::optional<double> a;  // sample index of cursor A
    std::optional<double> b;
    double deltaSamples = 0;
    std::optional<double> deltaSeconds;
    std::optional<double> frequency;  // 1 / Δt, in Hz (or per sample without a clock)
    std::optional<double> deltaCode;  // first channel's value at B minus at A
};

class CTimePlot : public QCustomPlot {
    Q_OBJECT
public:
    explicit CTimePlot(QWidget* parent = nullptr);

    struct Channel {
        QString name;
        std::shared_ptr<const ITraceSource> source;
    };
    // Shows these channels, the whole capture in view; the cursors go.
    void SetChannels(std::vector<Channel> channels);
    // Seconds per sample for a time axis, or none for the sample index.
    void SetSamplePeriod(std::optional<double> seconds);
    // Volts per code for a volt axis, or none for codes.
    void SetVoltsPerCode(std::optional<double> volts);

    // The visible part, in sample indexes; kept within the capture.
    void ShowRange(double first, double last);
    void ShowAll();
    std::pair<double, double> VisibleRange() const;
    // Zooms about the sample index `centre`; a factor below one zooms in.
    void ZoomBy(double factor, double centre);
    void PanBy(double samples);

    // Cursor 0 (A) or 1 (B) at a sample index.
    void SetCursor(int which, double index);
    CursorReadout Readout() const;
    // Points drawn per channel for the current range: a witness that a view never walks all
    // samples.
    int PointsDrawn() const { return m_pointsDrawn; }
    // True when the current range draws the samples themselves.
    bool DrawsSamples() const { return m_drawsSamples; }
    double SamplesPerPixel() const;

signals:
    void CursorsChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnRangeChanged(const QCPRange& range);
    void Refill();
    void FitValueAxis();
    void UpdateAxisLabels();
    // Axis numbers per sample: 1, or the period in the time unit picked for the capture's length.
    double XScale() const { return m_samplePeriod ? *m_samplePeriod * m_timeFactor : 1.0; }
    double YScale() const { return m_voltsPerCode.value_or(1.0); }
    uint64_t Count() const;

    std::vector<Channel> m_channels;
    std::optional<double> m_samplePeriod;
    std::optional<double> m_voltsPerCode;
    double m_timeFactor = 1;
    QString m_timePrefix;
    std::array<QCPItemStraightLine*, 2> m_cursorLines{};
    std::array<std::optional<double>, 2> m_cursors;
    bool m_valueAxisFixed = false;
    bool m_refilling = false;
    int m_pointsDrawn = 0;
    bool m_drawsSamples = false;
    QPoint m_pressAt;
    std::vector<double> m_scratch;
};
