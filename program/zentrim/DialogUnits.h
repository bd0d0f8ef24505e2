// SPDX-License-Identifier: GPL-3.0-or-later
// Positions and sizes of the dialog templates are in dialog units: a quarter of the dialog
// font's average character width horizontally and an eighth of its height vertically.
#pragma once

#include <QFont>
#include <QRect>

struct DuRect {
    int x, y, width, height;
};

// The templates' font, "MS Sans Serif" 8 pt, or the nearest sans-serif font this system has.
QFont DialogFont();

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font = DialogFont());
    QRect ToPixels(const DuRect& rect) const;
    int X(int units) const { return (units * m_nBaseX + 2) / 4; }
    int Y(int units) const { return (units * m_nBaseY + 4) / 8; }

private:
    int m_nBaseX;
    int m_nBaseY;
};
