// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: runs the main window as a modal dialog and ends the program when it
// closes.
#pragma once

class CZentrimApp {
public:
    // Names the program to the window system (name, version, icon).
    CZentrimApp();
    // Runs the main window; a failed start-up ends the process with status 1 inside.
    bool InitInstance();

    // Without a window system the start-up still runs, so that its failures are reported, and
    // then the program ends with status 1 instead of showing the window.
    void SetWithoutWindowSystem(bool without) { m_bWithoutWindowSystem = without; }
    int ExitStatus() const { return m_nExitStatus; }

private:
    bool m_bWithoutWindowSystem = false;
    int m_nExitStatus = 0;
};
