// SPDX-License-Identifier: GPL-3.0-or-later
// The program's main window: a view over the session. It holds the tabs with one page per paged
// model, the log pane and the progress row, starts the session's actions for the pages and for
// Reset, and shows what the session reports, in order, on its own thread.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
#include <QRect>
#include <QSize>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ModelTable.h"
#include "PageHost.h"
#include "Session.h"

class CCaptureView;
class CDlgRynFPGA;
class CLogPane;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabBar;
class QTimer;

class CZentrimDlg : public QDialog, public IPageHost, public zentrim::ISessionListener {
    Q_OBJECT
public:
    // Makes the page of a paged model over its object, not yet a window; null when the program
    // has no page for it.
    using PageFactory =
        std::function<CDlgRynFPGA*(zentrim::ModelId model, IPageHost* host, IFRynFPGA* module)>;
    static PageFactory ProgramPages();

    explicit CZentrimDlg(QWidget* parent = nullptr, PageFactory pages = ProgramPages());
    ~CZentrimDlg() override;

    // Start-up; a failure to open the library objects ends the process (EndProcess(1)).
    bool OnInitDialog();

    int OpenLibraryObjects();
    void CloseLibraryObjects();
    void ShowPage(int index);
    void LoadTab();
    void SaveTab();
    // The window's size and position: "WindowWidth", "WindowHeight", "WindowX", "WindowY".
    void LoadPlacement();
    void SavePlacement();

    // IPageHost
    bool StartAction(zentrim::Session::Work work, ActionDone done) override;
    bool IsBusy() const override { return m_nBusy > 0; }
    void ClearLog() override;
    void AddLog(const std::string& text) override { AppendLog(text); }
    std::string BrowseFile(const char* filter, bool save) override;
    std::string GetInstallDir() override;

    void AppendLog(const std::string& text);
    void EnableAllParameters(bool enable);
    void EnableAllActions(bool enable);

    void OnReset();
    void OnStop();
    void OnHelpButton();
    void OnOK();
    void OnCancel();
    void OnSysCommand(uint32_t command);
    // OK and Cancel, also from the keyboard; both refused while an operation runs.
    void accept() override;
    void reject() override;

    // For tests and pages.
    zentrim::Session* GetSession() const { return m_session.get(); }
    IFRynFPGA* ModuleObject(uint32_t pageIndex) const;
    IFRynFPGA* GenericObject() const;
    CDlgRynFPGA* Page(uint32_t pageIndex) const;
    QTabBar* Tabs() const { return m_tabPages; }
    CLogPane* LogPane() const { return m_editLog; }
    const std::string& LogText() const { return m_strLog; }
    QMenu* SystemMenu() const { return m_pSystemMenu; }
    const QIcon& ProgramIcon() const { return m_hIcon; }
    QProgressBar* ProgressBar() const { return m_progressBar; }
    QLabel* ProgressText() const { return m_progressText; }
    QPushButton* StopButton() const { return m_btnStop; }
    CCaptureView* CaptureView() const { return m_captureView; }
    // The tabs above the log pane: "Log" and "Capture".
    QTabBar* PaneTabs() const { return m_tabPane; }
    // Opens stored capture files in the capture view and shows it; false when they do not open
    // (the view says why).
    bool OpenCapture(const std::vector<std::string>& paths);

protected:
    // Ends the process at once; tests replace it.
    virtual void EndProcess(int status);
    // The start-up error box; tests may watch it.
    virtual void ShowStartupError(const std::string& text);

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // What the session reported, waiting for the window's thread.
    struct Report {
        enum class Kind { kCleared, kLine, kSent, kProgress, kFinished, kCaptureWritten };
        Kind kind = Kind::kLine;
        std::string text;
        zentrim::Progress progress;
        zentrim::ActionResult result;
        std::shared_ptr<const zentrim::CaptureWritten> capture;
    };

    // ISessionListener: queued, then shown by ShowReports on the window's thread.
    void OnLogCleared() override;
    void OnLogLine(const std::string& text) override;
    void OnSent(std::optional<zentrim::ModelId> model, uint32_t word) override;
    void OnProgress(const zentrim::Progress& progress) override;
    void OnFinished(const zentrim::ActionResult& result) override;
    void OnCaptureWritten(const zentrim::CaptureWritten& capture) override;
    void Queue(Report report, uint32_t commandId);
    void ShowReports();

    void BuildTemplate();
    void ShowProgress();
    void HideProgress();
    // Brings the capture view forward, the window widened if the pane is too narrow to read it.
    void ShowCapturePane();

    // A control's template place and how it follows the window's size.
    enum : uint32_t { kMoveX = 1, kMoveY = 2, kGrowWidth = 4, kGrowHeight = 8 };
    struct Anchor {
        QWidget* control;
        QRect base;
        uint32_t how;
    };
    QSize m_baseSize;
    std::vector<Anchor> m_anchors;

    QPushButton* m_btnHelp = nullptr;
    CLogPane* m_editLog = nullptr;
    QTabBar* m_tabPane = nullptr;
    CCaptureView* m_captureView = nullptr;
    QTabBar* m_tabPages = nullptr;
    QWidget* m_pTabArea = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_progressText = nullptr;
    QPushButton* m_btnStop = nullptr;
    QTimer* m_progressTimer = nullptr;
    std::array<CDlgRynFPGA*, zentrim::kPageCount> m_pPages{};
    std::unique_ptr<zentrim::Session> m_session;
    std::string m_strLog;
    QIcon m_hIcon;
    QMenu* m_pSystemMenu = nullptr;
    PageFactory m_pageFactory;

    // The operation that runs: set when it starts, cleared once its end has been shown.
    int m_nBusy = 0;
    ActionDone m_actionDone;
    QElapsedTimer m_actionClock;
    zentrim::Progress m_lastProgress;
    bool m_bHaveProgress = false;

    std::mutex m_reportsLock;
    std::deque<Report> m_reports;
    bool m_bShowPosted = false;
};
