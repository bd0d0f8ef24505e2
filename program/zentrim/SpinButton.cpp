/*
 * Steps the whole number in a buddy line edit by one, wrapping at the ends of a range. Steps come
 * from two auto-repeating arrow buttons, from the Up and Down keys typed in the buddy (caught by
 * an event filter installed on it), and from those keys when the spin button has focus. Each step
 * rereads the buddy's text, so whatever the user typed is the starting point. Until a buddy is
 * set, Step does nothing. The buddy can be replaced or cleared at any time.
 */
#include "SpinButton.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

#include "NumberText.h"

CSpinButton::CSpinButton(QWidget* parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this)) {
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    m_up->setAutoRepeat(true);
    m_down->setAutoRepeat(true);
    // With no focus, clicking the arrows leaves the keyboard focus in the buddy.
    m_up->setFocusPolicy(Qt::NoFocus);
    m_down->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::ClickFocus);
    connect(m_up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
}

// The filter leaves the old buddy, so its arrow keys stop stepping.
void CSpinButton::SetBuddy(QLineEdit* buddy) {
    if (m_buddy != nullptr) {
        m_buddy->removeEventFilter(this);
    }
    m_buddy = buddy;
    if (m_buddy != nullptr) {
        m_buddy->installEventFilter(this);
    }
}

void CSpinButton::SetRange(int lower, int upper) {
    // Bounds given in either order are accepted: SetRange(10, 1) gives 1 to 10.
    m_lower = std::min(lower, upper);
    m_upper = std::max(lower, upper);
}

void CSpinButton::Step(int delta) {
    if (m_buddy == nullptr) {
        return;
    }
    // A buddy value outside the range starts from the nearest end.
    const int64_t current = std::clamp<int64_t>(
        zentrim::ParseLeadingInt(m_buddy->text().toStdString()), m_lower, m_upper);
    // The sum is taken in 64 bits, so a step at the int limits cannot overflow.
    int64_t next = current + delta;
    if (next > m_upper) {
        next = m_lower;
    } else if (next < m_lower) {
        next = m_upper;
    }
    m_buddy->setText(QString::number(next));
}

bool CSpinButton::eventFilter(QObject* watched, QEvent* event) {
    // While this button is disabled, the keys pass through to the buddy unchanged.
    if (watched == m_buddy && event->type() == QEvent::KeyPress && isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CSpinButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        Step(event->key() == Qt::Key_Up ? 1 : -1);
        return;
    }
    QWidget::keyPressEvent(event);
}

void CSpinButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}
