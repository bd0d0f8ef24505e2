// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QTest>

#include "ZentrimDlgTest.h"

int main(int argc, char** argv) {
    // Falls back to the offscreen platform only when none is set, and must run before QApplication
    // is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    ZentrimDlgTest test;
    // The exit status is nonzero when any test fails.
    return QTest::qExec(&test, argc, argv);
}
