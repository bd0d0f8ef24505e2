// SPDX-License-Identifier: GPL-3.0-or-later
// The program's main window: a view over the session. It holds the tabs with one page per paged
// model, the log pane, the capture view and the progress row; its action host runs the pages'
// actions and Reset, and shows what the session reports, in order, on the window's thread.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
#include <QRect>
#include <QSize>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ModelTable.h"
#include "PageHost.h"
#include "Session.h"

class CActionHost;
class CCaptureView;
class CDlgRynFPGA;
class CLogPane;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabBar;
class QTimer;

class CZentrimDlg : public QDialog {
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
    // What the pages are given: the actions, the log, the file chooser.
    CActionHost* ActionHost() const { return m_host; }
    IFRynFPGA* ModuleObject(uint32_t pageIndex) const;
    IFRynFPGA* GenericObject() const;
    CDlgRynFPGA* Page(uint32_t pageIndex) const;
    QTabBar* Tabs() const { return m_tabPages; }
    CLogPane* LogPane() const { return m_editLog; }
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

    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildTemplate();
    // Follows the host's action: the progress row while it runs, the captures it writes.
    void WatchActions();
    void StartProgress();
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
    CActionHost* m_host = nullptr;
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
    QIcon m_hIcon;
    QMenu* m_pSystemMenu = nullptr;
    PageFactory m_pageFactory;

    // The running action's progress, as the row shows it.
    QElapsedTimer m_actionClock;
    zentrim::Progress m_lastProgress;
    bool m_bHaveProgress = false;
};
