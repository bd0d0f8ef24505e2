// SPDX-License-Identifier: GPL-3.0-or-later
#include "ViewExport.h"

#include <qcustomplot.h>

#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QSvgGenerator>
#include <algorithm>

namespace {

// A plot never shown yet (its panel collapsed, the window not open) is drawn at this size.
const QSize kUnshownSize(800, 300);

// A widget one pixel or less in either dimension has never been laid out, so the fixed fallback
// size stands in. ExportPlots and Draw both ask this, so the heights summed for the picture match
// the heights drawn.
QSize SizeOf(const QCustomPlot* plot) {
    return plot->width() > 1 && plot->height() > 1 ? plot->size() : kUnshownSize;
}

// Stacks the plots top to bottom. Each is drawn at the shared width and its own height, with the
// painter shifted down by the heights before it; for example, heights 300 and 200 put the second
// plot at y = 300. Save and restore undo each shift before the next plot.
void Draw(const std::vector<QCustomPlot*>& plots, QCPPainter& painter, int width) {
    int top = 0;
    for (QCustomPlot* plot : plots) {
        const QSize size = SizeOf(plot);
        painter.save();
        painter.translate(0, top);
        plot->toPainter(&painter, width, size.height());
        painter.restore();
        top += size.height();
    }
}

}  // namespace

// The picture is as wide as the widest plot and as high as all of them together: plots of 800×300
// and 600×200 give 800×500.
bool ExportPlots(const std::vector<QCustomPlot*>& plots, const QString& path, QString* error) {
    int width = 0;
    int height = 0;
    for (const QCustomPlot* plot : plots) {
        width = std::max(width, SizeOf(plot).width());
        height += SizeOf(plot).height();
    }
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Written beside the name and put in place whole, as every file this program writes.
    QSaveFile file(path);
    // The extension is checked before the file is opened, so a rejected name never creates a file.
    if (suffix != "png" && suffix != "svg") {
        *error = "Cannot write " + path + ": not a .png or .svg file";
        return false;
    }
    if (!file.open(QIODevice::WriteOnly)) {
        *error = "Cannot write " + path + ": " + file.errorString();
        return false;
    }
    if (suffix == "png") {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        // The white fill makes anything no plot paints come out white instead of transparent.
        image.fill(Qt::white);
        QCPPainter painter(&image);
        Draw(plots, painter, width);
        // The painter is ended before saving, so all drawing has reached the image.
        painter.end();
        if (!image.save(&file, "PNG")) {
            *error = "Cannot write " + path + ": " + file.errorString();
            return false;
        }
    } else {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(QSize(width, height));
        svg.setViewBox(QRect(0, 0, width, height));
        svg.setTitle("Capture");
        QCPPainter painter(&svg);
        Draw(plots, painter, width);
        // Ending the painter finishes the SVG document on the device, so it must come before the
        // commit.
        painter.end();
    }
    // Only the commit replaces the target file. Every earlier return leaves the QSaveFile
    // uncommitted, so an existing file at the path stays as it was.
    if (!file.commit()) {
        *error = "Cannot write " + path + ": " + file.errorString();
        return false;
    }
    return true;
}
