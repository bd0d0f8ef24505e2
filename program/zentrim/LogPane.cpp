// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogPane.h"

#include <QScrollBar>
#include <QTextCursor>

namespace {

// At most this often does a busy log change the view; a person cannot read faster.
constexpr int kShowIntervalMs = 40;

}  // namespace

CLogPane::CLogPane(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    // Long lines (a path, an error) wrap rather than hide past the edge.
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setUndoRedoEnabled(false);
    m_showTimer.setSingleShot(true);
    connect(&m_showTimer, &QTimer::timeout, this, &CLogPane::ShowPending);
    m_lastShown.start();
}

void CLogPane::ClearText() {
    m_strPending.clear();
    m_showTimer.stop();
    clear();
}

void CLogPane::AppendText(const QString& text) {
    const qsizetype from = m_strPending.size();
    m_strPending += text;
    for (qsizetype i = m_strPending.indexOf('\r', from); i >= 0;
         i = m_strPending.indexOf('\r', i)) {
        if (i + 1 < m_strPending.size() && m_strPending[i + 1] == '\n') {
            m_strPending.remove(i, 1);
        } else {
            ++i;
        }
    }
    // The first line after a quiet spell shows at once; a burst shows in steps.
    if (m_lastShown.elapsed() >= kShowIntervalMs) {
        ShowPending();
    } else if (!m_showTimer.isActive()) {
        m_showTimer.start(kShowIntervalMs);
    }
}

void CLogPane::ShowPending() {
    m_showTimer.stop();
    if (!m_strPending.isEmpty()) {
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(m_strPending);
        m_strPending.clear();
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(bar->maximum());
    }
    m_lastShown.restart();
}

void CLogPane::Flush() {
    ShowPending();
    viewport()->repaint();
}

QString CLogPane::Text() {
    ShowPending();
    return toPlainText();
}

int CLogPane::LineCount() {
    ShowPending();
    return document()->blockCount();
}
