// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the main window once per page, with that page's tab selected, to <dir>/<tab>.png.
// Runs on whatever carrier the drivers find (the simulated one here) and shows only the pages the
// program has.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTabBar>
#include <cstdio>

#include "ZentrimDlg.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("docs/pages");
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
    int written = 0;
    for (int tab = 0; tab < window.Tabs()->count(); ++tab) {
        window.Tabs()->setCurrentIndex(tab);
        window.ShowPage(tab);
        QApplication::processEvents();
        const QString file = dir + "/" + window.Tabs()->tabText(tab) + ".png";
        if (!window.grab().save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        std::printf("%s\n", qPrintable(file));
        ++written;
    }
    return written > 0 ? 0 : 1;
}
