// SPDX-License-Identifier: GPL-3.0-or-later
// What a page asks of the window it sits in: one operation at a time on the session's worker, the
// log, file choosers and the installation directory. Pages know this interface only, never the
// window.
#pragma once

#include <functional>
#include <string>

#include "Session.h"

class IPageHost {
public:
    // Called on the window's thread once an action has ended, after every line it logged.
    using ActionDone = std::function<void(const zentrim::ActionResult& result)>;

    // Starts `work` on the session's worker as the window's one operation; false, and nothing
    // done, while another operation runs.
    virtual bool StartAction(zentrim::Session::Work work, ActionDone done) = 0;
    virtual bool IsBusy() const = 0;
    virtual void ClearLog() = 0;
    // Puts a line break and the text at the end of the log.
    virtual void AddLog(const std::string& text) = 0;
    // A file chosen in a dialog of the given filter ("Desc (*.x)|*.x|..."); "" when cancelled.
    // `save` asks for a file to write (a save dialog), else for one to read.
    virtual std::string BrowseFile(const char* filter, bool save) = 0;
    // "InstallDir" of the package's settings, or "".
    virtual std::string GetInstallDir() = 0;

protected:
    ~IPageHost() = default;
};
