// SPDX-License-Identifier: GPL-3.0-or-later
// The RYN427 and RYN448 pages' tests, offscreen.
#include <QApplication>
#include <QTest>
#include <memory>

QObject* NewRyn427PageTest();
QObject* NewRyn448PageTest();

int main(int argc, char** argv) {
    // Widgets need a platform plugin; offscreen is used unless the environment already names one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    int failures = 0;
    for (auto make : {NewRyn427PageTest, NewRyn448PageTest}) {
        std::unique_ptr<QObject> test(make());
        // Each test object runs in turn and is deleted afterwards; the failure counts are summed
        // into the exit status.
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures;
}
