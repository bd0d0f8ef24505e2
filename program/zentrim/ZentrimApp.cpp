#include "ZentrimApp.h"

#include <QApplication>

#include "ProgramIcon.h"
#include "ProgramInfo.h"
#include "ZentrimDlg.h"

CZentrimApp::CZentrimApp() {
    QCoreApplication::setApplicationName(zentrim::kInternalName);
    QCoreApplication::setApplicationVersion(zentrim::kFileVersion);
    QCoreApplication::setOrganizationName(zentrim::kCompanyName);
    QGuiApplication::setApplicationDisplayName("Zentrim");
    QGuiApplication::setDesktopFileName("Zentrim");
    QApplication::setWindowIcon(ProgramIcon());
}

bool CZentrimApp::InitInstance() {
    CZentrimDlg dlg;
    if (dlg.OnInitDialog()) {
        dlg.exec();
    }
    return false;
}
