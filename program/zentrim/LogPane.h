// SPDX-License-Identifier: GPL-3.0-or-later
// The log pane: a read-only text view that only ever grows at its end. An append costs in
// proportion to the new text, not to the log: lines that arrive in a burst (tens of thousands of
// send notifications) are gathered and go into the view together, at most every few hundredths
// of a second, so that neither the text layout nor the painting runs once per line.
#pragma once

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>

class CLogPane : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CLogPane(QWidget* parent = nullptr);

    void ClearText();
    // Puts the text at the end, as it stands ("\r\n" breaks lines), and scrolls to the end.
    void AppendText(const QString& text);
    // The whole text with "\n" line breaks, and its number of lines (what waits included).
    QString Text();
    int LineCount();
    // Puts what waits into the view and paints it now.
    void Flush();

private:
    void ShowPending();

    QString m_strPending;
    QElapsedTimer m_lastShown;
    QTimer m_showTimer;
};
