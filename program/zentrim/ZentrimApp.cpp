// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZentrimApp.h"

#include <QApplication>

#include "ProgramIcon.h"
#include "ProgramInfo.h"
#include "WindowSystem.h"
#include "ZentrimDlg.h"

CZentrimApp::CZentrimApp() {
    QCoreApplication::setApplicationName(zentrim::kInternalName);
    QCoreApplication::setApplicationVersion(zentrim::kFileVersion);
    QCoreApplication::setOrganizationName(zentrim::kCompanyName);
    QGuiApplication::setApplicationDisplayName("Zentrim");
    QGuiApplication::setDesktopFileName(zentrim::kDesktopId);
    QApplication::setWindowIcon(ProgramIcon());
}

// Always returns false, so no event loop follows the dialog. On a failed start, OnInitDialog ends
// the process itself. The status to return is left in m_nExitStatus, which is still 0 when the
// dialog ran.
bool CZentrimApp::InitInstance() {
    CZentrimDlg dlg;
    if (dlg.OnInitDialog()) {
        // The start-up has already run in full, so any of its errors were written first. Only then
        // is the missing display reported as a failure.
        if (m_bWithoutWindowSystem) {
            // Started only to report a failure of the start itself: nobody could see the window.
            zentrim::WriteMessageLine(
                "Zentrim: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are not "
                "set; QT_QPA_PLATFORM=offscreen runs it without showing it)");
            m_nExitStatus = 1;
            return false;
        }
        dlg.exec();
    }
    return false;
}
