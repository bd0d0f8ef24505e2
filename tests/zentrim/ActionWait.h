// SPDX-License-Identifier: GPL-3.0-or-later
// A click starts the window's action on the session's worker and returns at once; a test waits
// until every window has shown the end of its action (and every report before it) before it
// looks at the log, the fields or the files.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

#include "ActionHost.h"
#include "ZentrimDlg.h"

inline bool AnyWindowBusy() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<CZentrimDlg*>(widget);
            window && window->ActionHost()->IsBusy()) {
            return true;
        }
    }
    return false;
}

// Shows the reports queued so far; true once no window has an action running (false when one
// still runs after the time given).
inline bool WaitForActions(int timeoutMs = 60000) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!AnyWindowBusy()) {
            QCoreApplication::sendPostedEvents();
            return true;
        }
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QThread::msleep(1);
    }
}
