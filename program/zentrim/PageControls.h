// SPDX-License-Identifier: GPL-3.0-or-later
// Controls the pages share beyond the base's builders: lists whose entries carry values, and a
// spin button that steps the number in its buddy field.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

class QComboBox;
class QLineEdit;
class QToolButton;

// The signal shapes of the generator pages' signal selection, in the order of their codes.
inline constexpr std::array<const char*, 5> kSignalShapes = {"Sine wave", "Triangle", "Square",
                                                             "Positive ramp", "Negative ramp"};

// Fills a list with (value, text) entries.
void FillList(QComboBox* list, const std::vector<std::pair<int, const char*>>& entries);

// Up and down arrows that step the decimal number in the buddy field within a range, wrapping
// around at its ends; the arrow keys in the buddy do the same.
class CSpinButton : public QWidget {
    Q_OBJECT
public:
    CSpinButton(QLineEdit* buddy, QWidget* parent);
    void SetRange(int low, int high);
    int Low() const { return m_low; }
    int High() const { return m_high; }
    void Step(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* m_buddy;
    QToolButton* m_up;
    QToolButton* m_down;
    int m_low = 0;
    int m_high = 100;
};
