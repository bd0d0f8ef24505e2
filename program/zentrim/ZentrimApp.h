// The application object: runs the main window as a modal dialog and ends the program when it
// closes.
#pragma once

class CZentrimApp {
public:
    // Names the program to the window system (name, version, icon).
    CZentrimApp();
    // Runs the main window; a failed start-up ends the process with status 1 inside.
    bool InitInstance();
};
