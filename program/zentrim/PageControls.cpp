// SPDX-License-Identifier: GPL-3.0-or-later
#include "PageControls.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

#include "NumberText.h"

void FillList(QComboBox* list, const std::vector<std::pair<int, const char*>>& entries) {
    // Each entry's number is stored as the item's data, so the chosen value is read back from the
    // data, not from the row.
    for (const auto& [value, text] : entries) {
        list->addItem(QString::fromUtf8(text), value);
    }
}

CSpinButton::CSpinButton(QLineEdit* buddy, QWidget* parent)
    : QWidget(parent), m_buddy(buddy), m_up(new QToolButton(this)), m_down(new QToolButton(this)) {
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    m_up->setAutoRepeat(true);
    m_down->setAutoRepeat(true);
    connect(m_up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
    m_buddy->installEventFilter(this);
}

void CSpinButton::SetRange(int low, int high) {
    m_low = low;
    m_high = high;
}

// Does nothing while disabled. The current number is first clamped into range, then stepped,
// wrapping at either end. With range 0..9, "9" up gives 0, and "42" up is clamped to 9, then wraps
// to 0. The 64-bit sum cannot overflow at the int limit.
void CSpinButton::Step(int delta) {
    if (!isEnabled()) {
        return;
    }
    const int64_t current = zentrim::ParseLeadingInt(m_buddy->text().toStdString());
    int64_t next = std::clamp<int64_t>(current, m_low, m_high) + delta;
    if (next > m_high) {
        next = m_low;
    } else if (next < m_low) {
        next = m_high;
    }
    m_buddy->setText(QString::number(next));
}

bool CSpinButton::eventFilter(QObject* watched, QEvent* event) {
    // Up and Down keys in the buddy field step it and are consumed.
    if (watched == m_buddy && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CSpinButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The upper arrow gets the rounded-down half and the lower arrow the rest: a height of 21
    // gives 10 and 11.
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}
