// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the program's start as the program does, answering its windows as a user would: every
// message box is written to standard output ("BOX title|text", line breaks as \r and \n) and
// closed with OK; once the main window runs, "STARTED" and its tab labels are written, the window
// is grabbed to a PNG file when one is named (--grab file), and it is closed with Cancel.
#include <QApplication>
#include <QMessageBox>
#include <QTabBar>
#include <QTimer>
#include <cstdio>

#include "ZentrimApp.h"
#include "ZentrimDlg.h"

namespace {

std::string Escaped(const QString& text) {
    std::string out;
    for (char c : text.toStdString()) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QString grabFile;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QString(argv[i]) == "--grab") {
            grabFile = argv[i + 1];
        }
    }
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            std::printf("BOX %s|%s\n", Escaped(box->windowTitle()).c_str(),
                        Escaped(box->text()).c_str());
            std::fflush(stdout);
            box->accept();
        } else if (auto* window = qobject_cast<CZentrimDlg*>(modal)) {
            std::printf("STARTED");
            for (int i = 0; i < window->Tabs()->count(); ++i) {
                std::printf(" %s", window->Tabs()->tabText(i).toStdString().c_str());
            }
            std::printf("\n");
            std::fflush(stdout);
            if (!grabFile.isEmpty()) {
                window->grab().save(grabFile);
            }
            window->reject();
        }
    });
    watcher.start(20);
    CZentrimApp theApp;
    theApp.InitInstance();
    std::printf("ENDED\n");
    return 0;
}
