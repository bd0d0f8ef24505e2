// The log pane: a read-only text view that only ever grows at its end. An append costs in
// proportion to the new text, not to the log, and repaints are coalesced, so that a long run of
// lines (tens of thousands of send notifications) does not slow down as the log grows.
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
    // The shown text with "\n" line breaks.
    QString Text() const;
    int LineCount() const;

private:
    void ReleasePaint();

    QElapsedTimer m_lastPaint;
    QTimer m_paintTimer;
    bool m_bHeld = false;
};
