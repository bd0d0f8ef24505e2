// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "WindowSystem.h"
#include "ZentrimApp.h"

int main(int argc, char** argv) {
    // Without any window system Qt would end the process in its own way; the offscreen platform
    // lets the start-up say what it found on standard error first.
    const bool withoutWindowSystem = !zentrim::WindowSystemNamed();
    if (withoutWindowSystem) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    CZentrimApp theApp;
    theApp.SetWithoutWindowSystem(withoutWindowSystem);
    theApp.InitInstance();
    return theApp.ExitStatus();
}
