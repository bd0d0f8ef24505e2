// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrum of each channel in dBFS over frequency (Hz when the sampling clock is known, else
// cycles per sample), the fundamental and its harmonics marked where the figures found them,
// folded into the first Nyquist zone.
#pragma once

#include <qcustomplot.h>

#include <QString>
#include <optional>
#include <vector>

#include "ConverterFigures.h"
#include "Spectrum.h"

class CSpectrumPlot : public QCustomPlot {
    Q_OBJECT
public:
    explicit CSpectrumPlot(QWidget* parent = nullptr);

    struct Channel {
        QString name;
        ryn::analysis::Spectrum spectrum;
        std::optional<ryn::analysis::SineFigures> sine;
    };
    void SetChannels(const std::vector<Channel>& channels);
    // The labels of the marks drawn ("f", "2", "3", ...), for a reader or a test.
    QStringList Marks() const;

private:
    void ClearMarks();

    std::vector<QCPAbstractItem*> m_marks;
};
