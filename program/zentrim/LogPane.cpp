#include "LogPane.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace {

// At most this often does a busy log repaint; a person cannot read faster.
constexpr int kPaintIntervalMs = 40;

}  // namespace

CLogPane::CLogPane(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setUndoRedoEnabled(false);
    m_paintTimer.setSingleShot(true);
    connect(&m_paintTimer, &QTimer::timeout, this, &CLogPane::ReleasePaint);
    m_lastPaint.start();
}

void CLogPane::ClearText() {
    clear();
}

void CLogPane::AppendText(const QString& text) {
    // Between two repaints the view is held: the text goes in at once, the pixels follow.
    if (!m_bHeld && m_lastPaint.elapsed() < kPaintIntervalMs) {
        viewport()->setUpdatesEnabled(false);
        m_bHeld = true;
        m_paintTimer.start(kPaintIntervalMs);
    }
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(lines);
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
    if (!m_bHeld) {
        m_lastPaint.restart();
    }
}

void CLogPane::ReleasePaint() {
    m_bHeld = false;
    viewport()->setUpdatesEnabled(true);
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
    viewport()->update();
    m_lastPaint.restart();
}

QString CLogPane::Text() const {
    return toPlainText();
}

int CLogPane::LineCount() const {
    return document()->blockCount();
}
