// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramIcon.h"

#include <QPainter>
#include <QPixmap>

namespace {

// Every length is a fraction of `size`, so all three pixmaps have the same shape.
QPixmap IconPixmap(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f, 0x4e, 0x8c));
    // The half-pixel inset and the size - 1 extent keep the antialiased edge inside the pixmap.
    // The corner radius is one sixth of the side.
    painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1.0, size - 1.0), size / 6.0, size / 6.0);
    // A square wave across, under the initial.
    QPen wave(QColor(0x8f, 0xd3, 0xff));
    wave.setWidthF(size / 16.0);
    painter.setPen(wave);
    const qreal y0 = size * 0.82;
    const qreal y1 = size * 0.68;
    QPolygonF line;
    // Segments a fifth of the width alternate between y0 (low) and y1 (high). drawPolyline joins
    // each segment's end to the next one's start, which draws the vertical steps.
    for (int i = 0; i <= 4; ++i) {
        const qreal x = size * (0.1 + 0.2 * i);
        line << QPointF(x, i % 2 ? y1 : y0) << QPointF(x + size * 0.2, i % 2 ? y1 : y0);
    }
    painter.drawPolyline(line);
    QFont font("Sans Serif");
    font.setBold(true);
    font.setPixelSize(size * 3 / 5);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The letter is centred in the top 70% so that it sits above the wave.
    painter.drawText(QRectF(0, 0, size, size * 0.7), Qt::AlignCenter, "Z");
    return pixmap;
}

}  // namespace

QIcon ProgramIcon() {
    QIcon icon;
    // The icon holds these three sizes and picks among them when it is drawn.
    for (int size : {16, 32, 48}) {
        icon.addPixmap(IconPixmap(size));
    }
    return icon;
}
