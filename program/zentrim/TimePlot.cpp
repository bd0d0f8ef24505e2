// SPDX-License-Identifier: GPL-3.0-or-later
#include "TimePlot.h"

#include <algorithm>
#include <cmath>

#include "AxisUnits.h"

namespace {

// Below this many samples per pixel column the samples are drawn themselves.
constexpr double kSamplesDrawnBelow = 2.0;
// Below this, each sample also gets a dot, so that single samples stand out from the line.
constexpr double kDotsBelow = 0.25;
// The narrowest view, in samples.
constexpr double kNarrowestRange = 8.0;
// A press and release closer than this is a click, not a drag.
constexpr int kClickSlop = 3;
// The fraction of the value span added above and below when the value axis is fitted.
constexpr double kValueMargin = 0.05;

const std::array<QColor, 4> kTraceColours = {QColor(0x1f, 0x5f, 0xbf), QColor(0xc0, 0x50, 0x10),
                                             QColor(0x20, 0x90, 0x40), QColor(0x80, 0x30, 0xa0)};
// Cursor 0 takes the first colour (plain click); cursor 1 takes the second (shift-click).
const std::array<QColor, 2> kCursorColours = {QColor(0xd0, 0x20, 0x20), QColor(0x10, 0x90, 0x90)};

}  // namespace

CTimePlot::CTimePlot(QWidget* parent) : QCustomPlot(parent) {
    setObjectName("timePlot");
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    axisRect()->setRangeDrag(Qt::Horizontal);
    axisRect()->setRangeZoom(Qt::Horizontal);
    // The rubber band chooses samples; the value axis always fits what is in view.
    axisRect()->setRangeZoomAxes(xAxis, nullptr);
    setNoAntialiasingOnDrag(true);
    // The two cursor lines are made once, hidden, and are only moved and shown afterwards.
    for (size_t i = 0; i < m_cursorLines.size(); ++i) {
        auto* line = new QCPItemStraightLine(this);
        line->setPen(QPen(kCursorColours[i], 1, Qt::DashLine));
        line->setVisible(false);
        line->setSelectable(false);
        m_cursorLines[i] = line;
    }
    // Every change of the time range goes through OnRangeChanged, which clamps the view and
    // refills the traces.
    connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            &CTimePlot::OnRangeChanged);
    UpdateAxisLabels();
}

void CTimePlot::SetChannels(std::vector<Channel> channels) {
    clearGraphs();
    m_channels = std::move(channels);
    // Graph i is channel i; Refill and FitValueAxis rely on that order.
    for (size_t i = 0; i < m_channels.size(); ++i) {
        QCPGraph* graph = addGraph();
        graph->setName(m_channels[i].name);
        graph->setPen(QPen(kTraceColours[i % kTraceColours.size()]));
        graph->setAdaptiveSampling(false);
    }
    legend->setVisible(m_channels.size() > 1);
    UpdateAxisLabels();
    // New data clears both cursors, and CursorsChanged reports it.
    m_cursors = {};
    for (QCPItemStraightLine* line : m_cursorLines) {
        line->setVisible(false);
    }
    ShowAll();
    emit CursorsChanged();
}

void CTimePlot::SetSamplePeriod(std::optional<double> seconds) {
    // The view is read in samples before the time scale changes and shown again afterwards, so the
    // same samples stay in view. The cursors are re-placed at the same sample indices.
    const auto [first, last] = VisibleRange();
    m_samplePeriod = seconds && *seconds > 0 ? seconds : std::nullopt;
    UpdateAxisLabels();
    ShowRange(first, last);
    for (int i = 0; i < 2; ++i) {
        if (m_cursors[i]) {
            SetCursor(i, *m_cursors[i]);
        }
    }
}

void CTimePlot::SetVoltsPerCode(std::optional<double> volts) {
    // A missing, zero or negative scale shows raw codes. Refill redraws the values at the new
    // scale.
    m_voltsPerCode = volts && *volts > 0 ? volts : std::nullopt;
    UpdateAxisLabels();
    Refill();
}

uint64_t CTimePlot::Count() const {
    uint64_t count = 0;
    for (const Channel& channel : m_channels) {
        // Channels may differ in length; the longest one sets the capture's length.
        count = std::max(count, channel.source->Count());
    }
    return count;
}

void CTimePlot::ShowAll() {
    ShowRange(0, static_cast<double>(std::max<uint64_t>(Count(), 1) - 1));
}

// The width is held between min(8, end) and end, and the start is held so the view stays inside
// the capture. Example: with 1000 samples, ShowRange(995, 996) widens to 8 samples and moves to
// 991..999. With no samples, the view is 0..1.
void CTimePlot::ShowRange(double first, double last) {
    const double end = static_cast<double>(std::max<uint64_t>(Count(), 1) - 1);
    double width =
        std::clamp(last - first, std::min(kNarrowestRange, std::max(end, 1.0)), std::max(end, 1.0));
    first = std::clamp(first, 0.0, std::max(end - width, 0.0));
    xAxis->setRange(first * XScale(), (first + width) * XScale());
    // setRange is silent when the range has not changed; the data may have.
    Refill();
    replot(rpQueuedReplot);
}

std::pair<double, double> CTimePlot::VisibleRange() const {
    const QCPRange range = xAxis->range();
    return {range.lower / XScale(), range.upper / XScale()};
}

double CTimePlot::SamplesPerPixel() const {
    const auto [first, last] = VisibleRange();
    return (last - first) / std::max(axisRect()->width(), 1);
}

// A factor below 1 zooms in around `centre`: 0..100 at 0.5 about 50 gives 25..75.
void CTimePlot::ZoomBy(double factor, double centre) {
    const auto [first, last] = VisibleRange();
    ShowRange(centre + (first - centre) * factor, centre + (last - centre) * factor);
}

void CTimePlot::PanBy(double samples) {
    const auto [first, last] = VisibleRange();
    ShowRange(first + samples, last + samples);
}

void CTimePlot::OnRangeChanged(const QCPRange& range) {
    // ShowRange's setRange emits rangeChanged again; the flag stops that from recursing.
    if (m_refilling) {
        return;
    }
    // Drags and the wheel may leave the capture or zoom past a few samples: bring them back.
    const double first = range.lower / XScale();
    const double last = range.upper / XScale();
    m_refilling = true;
    ShowRange(first, last);
    m_refilling = false;
}

void CTimePlot::Refill() {
    // The flag is restored rather than cleared, so a call from within OnRangeChanged keeps it set
    // until that call ends.
    const bool wasRefilling = m_refilling;
    m_refilling = true;
    const uint64_t count = Count();
    const auto [first, last] = VisibleRange();
    // Before the first layout the axis rect has no size yet; the widget's width stands in.
    const int columns = axisRect()->width() > 1 ? axisRect()->width() : std::max(width() - 60, 1);
    const double perPixel = (last - first) / columns;
    // Fewer than 2 samples per column draws the samples themselves; otherwise each column is drawn
    // as its min/max envelope.
    m_drawsSamples = perPixel < kSamplesDrawnBelow;
    m_pointsDrawn = 0;
    QVector<double> keys;
    QVector<double> values;
    for (size_t c = 0; c < m_channels.size(); ++c) {
        const ITraceSource& source = *m_channels[c].source;
        const uint64_t n = source.Count();
        keys.clear();
        values.clear();
        if (n == 0 || count == 0) {
            graph(static_cast<int>(c))->data()->clear();
            continue;
        }
        if (m_drawsSamples) {
            // The samples from floor(first) up to ceil(last) inclusive are read, clamped to the
            // channel, so the line reaches both edges of the view. A view of 10.3..20.7 reads
            // samples 10 to 21.
            const auto from = static_cast<uint64_t>(std::clamp(std::floor(first), 0.0, double(n)));
            const auto to = static_cast<uint64_t>(std::clamp(std::ceil(last) + 1, 0.0, double(n)));
            m_scratch.clear();
            if (to > from) {
                source.Values(from, to, m_scratch);
            }
            for (size_t i = 0; i < m_scratch.size(); ++i) {
                keys.push_back(static_cast<double>(from + i) * XScale());
                values.push_back(m_scratch[i] * YScale());
            }
        } else {
            // One min/max pair per column: the trace's envelope, as the eye sees millions of
            // samples squeezed into a pixel. Wide columns are whole blocks of the overview's
            // first level, so that no column reads samples back at its edges.
            const double firstIndex = std::clamp(std::floor(first), 0.0, double(n));
            const auto to = static_cast<uint64_t>(std::clamp(std::ceil(last), 0.0, double(n)));
            // A column's width in samples is truncated, and is at least 1.
            uint64_t step = std::max<uint64_t>(static_cast<uint64_t>(perPixel), 1);
            auto from = static_cast<uint64_t>(firstIndex);
            constexpr uint64_t kBlock = ryn::analysis::MinMaxPyramid::kFirstBlock;
            // Wide columns are rounded up to whole blocks and start on a block boundary. A step of
            // one and a half blocks becomes two blocks, and `from` moves down to the boundary at
            // or before it.
            if (step >= kBlock) {
                step = (step + kBlock - 1) / kBlock * kBlock;
                from = from / kBlock * kBlock;
            }
            if (to > from) {
                // Whole columns of `step` samples each get one pair. A leftover shorter than
                // `step` becomes one last column of its own.
                const uint64_t whole = (to - from) / step;
                std::vector<ryn::analysis::MinMax> envelope =
                    whole > 0 ? source.Envelope(from, from + whole * step, whole)
                              : std::vector<ryn::analysis::MinMax>{};
                if (from + whole * step < to) {
                    envelope.push_back(source.Envelope(from + whole * step, to, 1).front());
                }
                for (size_t i = 0; i < envelope.size(); ++i) {
                    // Columns with no data are left out rather than drawn at zero.
                    if (envelope[i].Empty()) {
                        continue;
                    }
                    // Each column is a vertical stroke from min to max at its first sample's time.
                    // The line joining consecutive strokes fills the envelope.
                    const double key = static_cast<double>(from + step * i) * XScale();
                    keys.push_back(key);
                    values.push_back(envelope[i].min * YScale());
                    keys.push_back(key);
                    values.push_back(envelope[i].max * YScale());
                }
            }
        }
        // The count kept is the largest number of points of any one channel, not the total.
        m_pointsDrawn = std::max(m_pointsDrawn, static_cast<int>(keys.size()));
        QCPGraph* trace = graph(static_cast<int>(c));
        trace->setData(keys, values, true);
        // An envelope fills its columns edge to edge: smoothing its edges costs a pass over every
        // pixel it covers and shows nothing; single samples' lines keep it.
        trace->setAntialiased(m_drawsSamples);
        // Dots appear once a sample spans more than 4 pixels.
        trace->setScatterStyle(perPixel < kDotsBelow ? QCPScatterStyle(QCPScatterStyle::ssDisc, 4)
                                                     : QCPScatterStyle(QCPScatterStyle::ssNone));
    }
    FitValueAxis();
    m_refilling = wasRefilling;
}

// The value axis is fitted to the data now in the graphs, which covers only the view, with a 5%
// margin that is at least half a code. Example: codes from -100 to 100 give -110..110; a flat
// trace at 7 gives 6.5..7.5; with no data the axis is left unchanged.
void CTimePlot::FitValueAxis() {
    bool any = false;
    QCPRange span;
    for (int i = 0; i < graphCount(); ++i) {
        bool found = false;
        const QCPRange range = graph(i)->getValueRange(found);
        if (found) {
            span =
                any ? QCPRange(std::min(span.lower, range.lower), std::max(span.upper, range.upper))
                    : range;
            any = true;
        }
    }
    if (!any) {
        return;
    }
    const double margin = std::max(span.size() * kValueMargin, 0.5 * YScale());
    yAxis->setRange(span.lower - margin, span.upper + margin);
}

void CTimePlot::UpdateAxisLabels() {
    // The unit is chosen from the whole capture's length, not from the view, so the label does not
    // change while zooming.
    const AxisUnit unit = PickAxisUnit(m_samplePeriod.value_or(1.0) * static_cast<double>(Count()));
    m_timeFactor = unit.factor;
    m_timePrefix = unit.prefix;
    xAxis->setLabel(m_samplePeriod ? "Time (" + m_timePrefix + "s)" : QString("Sample"));
    yAxis->setLabel(m_voltsPerCode ? "Volts" : "Code");
}

// `which` must be 0 or 1. The index is rounded to a whole sample and clamped into the capture. The
// line's two points share one time, so it runs through the full height.
void CTimePlot::SetCursor(int which, double index) {
    if (which < 0 || which > 1) {
        return;
    }
    const double end = static_cast<double>(std::max<uint64_t>(Count(), 1) - 1);
    index = std::clamp(std::round(index), 0.0, end);
    m_cursors[which] = index;
    QCPItemStraightLine* line = m_cursorLines[which];
    line->point1->setCoords(index * XScale(), 0);
    line->point2->setCoords(index * XScale(), 1);
    line->setVisible(true);
    replot(rpQueuedReplot);
    emit CursorsChanged();
}

CursorReadout CTimePlot::Readout() const {
    CursorReadout readout;
    readout.a = m_cursors[0];
    readout.b = m_cursors[1];
    if (!readout.a || !readout.b) {
        return readout;
    }
    // Example: cursors at 10 and 30 with a period of 1 µs give 20 samples, 20 µs and 50 kHz.
    // Without a period the frequency is in cycles per sample.
    readout.deltaSamples = *readout.b - *readout.a;
    if (m_samplePeriod) {
        readout.deltaSeconds = readout.deltaSamples * *m_samplePeriod;
    }
    const double delta = readout.deltaSeconds.value_or(readout.deltaSamples);
    if (delta != 0) {
        readout.frequency = 1.0 / std::abs(delta);
    }
    // The code difference uses the first channel only, in raw codes, and only when both cursors
    // fall inside that channel.
    if (!m_channels.empty()) {
        const ITraceSource& source = *m_channels.front().source;
        const auto at = [&source](double index) {
            std::vector<double> value;
            const auto i = static_cast<uint64_t>(index);
            if (i < source.Count()) {
                source.Values(i, i + 1, value);
            }
            return value;
        };
        const std::vector<double> a = at(*readout.a);
        const std::vector<double> b = at(*readout.b);
        if (!a.empty() && !b.empty()) {
            readout.deltaCode = b.front() - a.front();
        }
    }
    return readout;
}

void CTimePlot::mousePressEvent(QMouseEvent* event) {
    m_pressAt = event->pos();
    // Only a right-button press arms the rubber band; release resets it, so left drags keep
    // panning.
    setSelectionRectMode(event->button() == Qt::RightButton ? QCP::srmZoom : QCP::srmNone);
    QCustomPlot::mousePressEvent(event);
}

void CTimePlot::mouseReleaseEvent(QMouseEvent* event) {
    // The click test is made before the base handler runs. A move of under 3 pixels inside the
    // axis rect counts; shift-click sets cursor 1.
    const bool click = event->button() == Qt::LeftButton &&
                       (event->pos() - m_pressAt).manhattanLength() < kClickSlop &&
                       axisRect()->rect().contains(event->pos());
    QCustomPlot::mouseReleaseEvent(event);
    setSelectionRectMode(QCP::srmNone);
    if (click) {
        const int which = (event->modifiers() & Qt::ShiftModifier) != 0 ? 1 : 0;
        SetCursor(which, xAxis->pixelToCoord(event->pos().x()) / XScale());
    }
}

void CTimePlot::mouseDoubleClickEvent(QMouseEvent* event) {
    QCustomPlot::mouseDoubleClickEvent(event);
    // A double-click shows the whole capture again.
    ShowAll();
}

void CTimePlot::resizeEvent(QResizeEvent* event) {
    QCustomPlot::resizeEvent(event);
    // The columns follow the width.
    Refill();
}
