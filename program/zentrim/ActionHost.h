// SPDX-License-Identifier: GPL-3.0-or-later
// The pages' host: the window's one operation at a time on the session's worker, the session's
// reports shown in their order on the window's thread, the log, the file chooser and the
// installation directory. The window owns one, hands it to its pages and follows an action's
// progress, captures and end through its signals.
#pragma once

#include <QObject>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "PageHost.h"
#include "Session.h"

class CLogPane;
class QWidget;

class CActionHost : public QObject, public IPageHost, public zentrim::ISessionListener {
    Q_OBJECT
public:
    // Shows the log in `log`; its file choosers open over `window`, which also owns the host.
    CActionHost(CLogPane* log, QWidget* window);
    ~CActionHost() override;

    // The session that runs the actions and reports to this host; none while it is not open.
    void SetSession(zentrim::Session* session);

    // IPageHost
    bool StartAction(zentrim::Session::Work work, ActionDone done) override;
    // From the start of an action until its end has been shown, its ActionDone included.
    bool IsBusy() const override { return m_bBusy; }
    void ClearLog() override;
    void AddLog(const std::string& text) override;
    std::string BrowseFile(const char* filter, bool save) override;
    std::string GetInstallDir() override;

    // The log as it was written, each line after a "\r\n".
    const std::string& LogText() const { return m_strLog; }

signals:
    // On the window's thread, each in its place among the reports around it.
    void ActionStarted();
    void ProgressReported(const zentrim::Progress& progress);
    void CaptureReported(const zentrim::CaptureWritten& capture);
    // The action has ended; its ActionDone runs next.
    void ActionEnded();

protected:
    bool event(QEvent* event) override;

private:
    // ISessionListener: from any thread, queued for ShowReports on the window's thread.
    void OnLogCleared() override;
    void OnLogLine(const std::string& text) override;
    void OnSent(std::optional<zentrim::ModelId> model, uint32_t word) override;
    void OnProgress(const zentrim::Progress& progress) override;
    void OnFinished(const zentrim::ActionResult& result) override;
    void OnCaptureWritten(const zentrim::CaptureWritten& capture) override;

    struct Report {
        enum class Kind { kCleared, kLine, kSent, kProgress, kFinished, kCaptureWritten };
        Kind kind = Kind::kLine;
        std::string text;
        zentrim::Progress progress;
        zentrim::ActionResult result;
        std::shared_ptr<const zentrim::CaptureWritten> capture;
    };

    void Queue(Report report, uint32_t commandId);
    void ShowReports();
    void EndAction(const zentrim::ActionResult& result);

    CLogPane* const m_log;
    QWidget* const m_window;
    zentrim::Session* m_session = nullptr;
    std::string m_strLog;

    bool m_bBusy = false;
    ActionDone m_actionDone;

    std::mutex m_reportsLock;
    std::deque<Report> m_reports;
    bool m_bShowPosted = false;
};
