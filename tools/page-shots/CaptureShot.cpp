// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the main window with its capture view after a Ryn412 acquisition of a sine on the
// simulated carrier (both channels, 64 Ki samples each) to <dir>/capture-view.png: the files
// written and their counts, a few periods of the time view with its cursors, the spectrum with
// the harmonics marked, and the figures.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QTabBar>
#include <QThread>
#include <cstdio>

#include "ActionHost.h"
#include "CaptureView.h"
#include "ControlIds.h"
#include "DlgRynFPGA.h"
#include "TimePlot.h"
#include "ZentrimDlg.h"

namespace {

// The window's own reports until its action has ended; false after a minute.
bool WaitForAction(const CZentrimDlg& window) {
    QElapsedTimer clock;
    clock.start();
    while (window.ActionHost()->IsBusy()) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (clock.elapsed() > 60000) {
            return false;
        }
        QThread::msleep(1);
    }
    QCoreApplication::processEvents();
    return true;
}

bool Click(CZentrimDlg& window, int id) {
    auto* button = FindControl<QAbstractButton>(window.Page(0), id);
    if (button == nullptr) {
        return false;
    }
    button->click();
    return WaitForAction(window);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("docs");
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(dir));
        return 1;
    }
    CZentrimDlg window;
    if (!window.OnInitDialog()) {
        std::fprintf(stderr, "the main window did not start\n");
        return 1;
    }
    window.show();
    window.resize(1500, 860);
    window.Tabs()->setCurrentIndex(0);
    if (!Click(window, IDC_DEFAULT_VALUES)) {
        std::fprintf(stderr, "no Ryn412 page\n");
        return 1;
    }
    // 64 Ki samples of each channel: four bytes a sample pair.
    if (auto* bytes = FindControl<QLineEdit>(window.Page(0), IDC_BYTES)) {
        bytes->setText("262144");
    }
    if (!Click(window, IDC_ACQUIRE_DATA) || window.CaptureView()->Document() == nullptr) {
        std::fprintf(stderr, "the acquisition did not show a capture\n");
        return 1;
    }
    // The window system applies the window's new size when it gets to it.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    CCaptureView* view = window.CaptureView();
    view->ClockBox()->setValue(100);
    emit view->ClockBox()->editingFinished();
    CTimePlot* plot = view->TimePlot();
    plot->ShowRange(0, 600);
    plot->SetCursor(0, 120);
    plot->SetCursor(1, 201);
    QApplication::processEvents();
    const QString file = dir + "/capture-view.png";
    if (!window.grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
    }
    std::printf("%s\n", qPrintable(file));
    return 0;
}
