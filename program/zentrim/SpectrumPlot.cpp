// SPDX-License-Identifier: GPL-3.0-or-later
#include "SpectrumPlot.h"

#include <algorithm>
#include <cmath>

#include "AxisUnits.h"

namespace {

// Colours go by channel index, so a fifth channel reuses the first one's colour.
const std::array<QColor, 4> kTraceColours = {QColor(0x1f, 0x5f, 0xbf), QColor(0xc0, 0x50, 0x10),
                                             QColor(0x20, 0x90, 0x40), QColor(0x80, 0x30, 0xa0)};
// The floor the axis shows: below it lies only the transform's rounding.
constexpr double kFloorDbfs = -180.0;

}  // namespace

// Dragging and the wheel act on frequency only. SetChannels sets the dBFS range.
CSpectrumPlot::CSpectrumPlot(QWidget* parent) : QCustomPlot(parent) {
    setObjectName("spectrumPlot");
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    axisRect()->setRangeDrag(Qt::Horizontal);
    axisRect()->setRangeZoom(Qt::Horizontal);
    yAxis->setLabel("dBFS");
    xAxis->setLabel("Frequency (cycles/sample)");
}

// removeItem deletes each item, so m_marks must be emptied to drop the dangling pointers.
void CSpectrumPlot::ClearMarks() {
    for (QCPAbstractItem* item : m_marks) {
        removeItem(item);
    }
    m_marks.clear();
}

void CSpectrumPlot::SetChannels(const std::vector<Channel>& channels) {
    clearGraphs();
    ClearMarks();
    // top and bottom start at 0, so the value range always reaches at least from -5 to +10 dBFS.
    double top = 0;
    double bottom = 0;
    double right = 0.5;
    QString hzLabel;
    for (size_t c = 0; c < channels.size(); ++c) {
        const ryn::analysis::Spectrum& spectrum = channels[c].spectrum;
        // A skipped channel gets no graph, but its index c still counts toward the colours of the
        // channels after it.
        if (spectrum.power.empty() || spectrum.fftSize == 0) {
            continue;
        }
        // Hz when the clock is known, else cycles per sample: bin k is k / N of the clock.
        double perBin = spectrum.binHz.value_or(1.0 / static_cast<double>(spectrum.fftSize));
        if (spectrum.binHz) {
            // The unit is chosen from the Nyquist frequency, which is the bin width times N / 2.
            // When several channels know their clock, the last one's label is used.
            const AxisUnit unit = PickAxisUnit(perBin * static_cast<double>(spectrum.fftSize) / 2);
            perBin *= unit.factor;
            hzLabel = "Frequency (" + unit.prefix + "Hz)";
        }
        const std::vector<double> dbfs = spectrum.Dbfs();
        QVector<double> keys(static_cast<qsizetype>(dbfs.size()));
        QVector<double> values(static_cast<qsizetype>(dbfs.size()));
        for (size_t k = 0; k < dbfs.size(); ++k) {
            keys[static_cast<qsizetype>(k)] = static_cast<double>(k) * perBin;
            // Non-finite levels (a bin of zero power gives minus infinity) and levels below the
            // floor are drawn at -180 dBFS.
            const double level = std::isfinite(dbfs[k]) ? dbfs[k] : kFloorDbfs;
            values[static_cast<qsizetype>(k)] = std::max(level, kFloorDbfs);
            bottom = std::min(bottom, values[static_cast<qsizetype>(k)]);
        }
        // The x range ends at the last key of the last channel drawn, not at the widest channel.
        right = keys.back();
        QCPGraph* graph = addGraph();
        graph->setName(channels[c].name);
        graph->setPen(QPen(kTraceColours[c % kTraceColours.size()]));
        graph->setData(keys, values, true);

        if (!channels[c].sine) {
            continue;
        }
        // The mark is labelled at the unrounded frequency. Its height comes from the level of the
        // nearest bin, clamped into the data, plus 2 dB. Bin 100.4 reads the level of bin 100.
        const auto mark = [&](double bin, const QString& label) {
            const auto at = static_cast<size_t>(
                std::clamp(std::round(bin), 0.0, static_cast<double>(dbfs.size() - 1)));
            auto* text = new QCPItemText(this);
            text->setText(label);
            text->setColor(kTraceColours[c % kTraceColours.size()]);
            text->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
            text->position->setCoords(bin * perBin, values[static_cast<qsizetype>(at)] + 2);
            text->setClipToAxisRect(true);
            m_marks.push_back(text);
            top = std::max(top, values[static_cast<qsizetype>(at)]);
        };
        mark(channels[c].sine->frequencyBins, "f");
        for (const ryn::analysis::Harmonic& harmonic : channels[c].sine->harmonics) {
            mark(harmonic.bin, QString::number(harmonic.order));
        }
    }
    xAxis->setLabel(hzLabel.isEmpty() ? QString("Frequency (cycles/sample)") : hzLabel);
    legend->setVisible(graphCount() > 1);
    xAxis->setRange(0, right);
    // Example: with a lowest level of -140 and a highest marked level of -3, the axis runs from
    // -145 to +10.
    yAxis->setRange(std::max(bottom, kFloorDbfs) - 5, std::max(top, 0.0) + 10);
    replot(rpQueuedReplot);
}

// Labels come in drawing order: per channel, "f" first, then the harmonics' orders.
QStringList CSpectrumPlot::Marks() const {
    QStringList marks;
    for (const QCPAbstractItem* item : m_marks) {
        if (const auto* text = qobject_cast<const QCPItemText*>(item)) {
            marks << text->text();
        }
    }
    return marks;
}
