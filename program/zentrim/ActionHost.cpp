// SPDX-License-Identifier: GPL-3.0-or-later
#include "ActionHost.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include "FileChooser.h"
#include "InstallFolder.h"
#include "LogPane.h"
#include "ProgramKeys.h"
#include "RegEdit.h"

namespace {

// Posted by a send notification; handled when the window's thread next dispatches its messages.
class CCommandEvent : public QEvent {
public:
    // The type is registered once, on first use, through the function-local static, so every event
    // and the check in event() see the same value.
    static QEvent::Type Type() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    explicit CCommandEvent(uint32_t id) : QEvent(Type()), m_nId(id) {}
    uint32_t Id() const { return m_nId; }

private:
    uint32_t m_nId;
};

// A drain of the reports that is not a send notification's command.
constexpr uint32_t kShowReportsId = 0;

}  // namespace

// The window is the QObject parent, so the window deletes the host.
CActionHost::CActionHost(CLogPane* log, QWidget* window)
    : QObject(window), m_log(log), m_window(window) {}

CActionHost::~CActionHost() = default;

void CActionHost::SetSession(zentrim::Session* session) {
    m_session = session;
}

// Nothing starts while an action is running or no session is set; a Start that the session refuses
// also returns false and leaves the host not busy.
bool CActionHost::StartAction(zentrim::Session::Work work, ActionDone done) {
    if (m_bBusy || m_session == nullptr) {
        return false;
    }
    // The settings are read here, on the window's thread, where they are also written.
    m_session->SetReadTimeout(zentrim::ReadTimeout::FromSettings());
    if (!m_session->Start(std::move(work))) {
        return false;
    }
    m_bBusy = true;
    m_actionDone = std::move(done);
    emit ActionStarted();
    return true;
}

void CActionHost::ClearLog() {
    m_strLog.clear();
    m_log->ClearText();
}

void CActionHost::AddLog(const std::string& text) {
    // Every line goes to both the kept text and the pane after "\r\n", so "abc" adds "\r\nabc".
    std::string line = "\r\n";
    line += text;
    m_strLog += line;
    m_log->AppendText(QString::fromStdString(line));
}

std::string CActionHost::BrowseFile(const char* filter, bool save) {
    return zentrim::ChooseFile(m_window, filter, save);
}

std::string CActionHost::GetInstallDir() {
    CRegEdit reg(zentrim::kVendorKey, zentrim::kPackageKeyName);
    std::string dir;
    // On any result other than kRegOk, InstallFolder is given an empty directory.
    if (reg.GetString(zentrim::kInstallDirValue, &dir) != kRegOk) {
        dir.clear();
    }
    return zentrim::InstallFolder(dir);
}

// ---------------------------------------------------------------------------------------------
// Session reports: queued by whichever thread reports them, shown here in their order

void CActionHost::OnLogCleared() {
    Queue({Report::Kind::kCleared, {}, {}, {}}, kShowReportsId);
}

void CActionHost::OnLogLine(const std::string& text) {
    Queue({Report::Kind::kLine, text, {}, {}}, kShowReportsId);
}

void CActionHost::OnSent(std::optional<zentrim::ModelId> model, uint32_t word) {
    // A send with no model is not reported; otherwise the posted event carries that model's
    // sendCommandId.
    if (!model) {
        return;
    }
    Queue({Report::Kind::kSent, zentrim::SendLine(*model, word), {}, {}},
          zentrim::Row(*model).sendCommandId);
}

void CActionHost::OnProgress(const zentrim::Progress& progress) {
    Queue({Report::Kind::kProgress, {}, progress, {}}, kShowReportsId);
}

void CActionHost::OnFinished(const zentrim::ActionResult& result) {
    Queue({Report::Kind::kFinished, {}, {}, result}, kShowReportsId);
}

void CActionHost::OnCaptureWritten(const zentrim::CaptureWritten& capture) {
    Report report{Report::Kind::kCaptureWritten, {}, {}, {}, nullptr};
    // The capture is copied once into a shared pointer to const, so the Report moves without
    // copying it again.
    report.capture = std::make_shared<const zentrim::CaptureWritten>(capture);
    Queue(std::move(report), kShowReportsId);
}

// m_bShowPosted keeps at most one event pending: three reports queued before the window handles it
// post one event, and ShowReports then shows all three in order.
void CActionHost::Queue(Report report, uint32_t commandId) {
    bool post = false;
    {
        const std::lock_guard lock(m_reportsLock);
        m_reports.push_back(std::move(report));
        post = !m_bShowPosted;
        m_bShowPosted = true;
    }
    // The reporting thread never waits for the window: one posted command shows every report
    // queued until it is handled.
    if (post) {
        QCoreApplication::postEvent(this, new CCommandEvent(commandId));
    }
}

// The queue is swapped out under the lock and shown outside it, so a reporting thread never waits
// while the signals and slots run.
void CActionHost::ShowReports() {
    std::deque<Report> reports;
    {
        const std::lock_guard lock(m_reportsLock);
        reports.swap(m_reports);
        // The flag is cleared together with the swap, so a report queued while these are shown
        // posts a new event rather than being left in the queue.
        m_bShowPosted = false;
    }
    for (Report& report : reports) {
        switch (report.kind) {
            case Report::Kind::kCleared:
                ClearLog();
                break;
            case Report::Kind::kLine:
            case Report::Kind::kSent:
                AddLog(report.text);
                break;
            case Report::Kind::kCaptureWritten:
                emit CaptureReported(*report.capture);
                break;
            case Report::Kind::kProgress:
                emit ProgressReported(report.progress);
                break;
            case Report::Kind::kFinished:
                EndAction(report.result);
                break;
        }
    }
}

void CActionHost::EndAction(const zentrim::ActionResult& result) {
    emit ActionEnded();
    // The callback is moved out and the member emptied before it runs; m_bBusy is still true then,
    // so a StartAction called from it returns false.
    ActionDone done = std::move(m_actionDone);
    m_actionDone = nullptr;
    if (done) {
        done(result);
    }
    // Busy until its ActionDone has run: what that shows is part of the action.
    m_bBusy = false;
}

bool CActionHost::event(QEvent* event) {
    // Only this event type is taken here and consumed; any other goes on to QObject::event.
    if (event->type() == CCommandEvent::Type()) {
        ShowReports();
        return true;
    }
    return QObject::event(event);
}
