// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZentrimDlg.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QUrl>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "AboutDlg.h"
#include "ActionHost.h"
#include "AllPages.h"
#include "CaptureView.h"
#include "ControlIds.h"
#include "DialogUnits.h"
#include "DlgRynFPGA.h"
#include "FileChooser.h"
#include "InstallFolder.h"
#include "LogPane.h"
#include "ProgramIcon.h"
#include "ProgramKeys.h"
#include "ProgressText.h"
#include "RegEdit.h"
#include "RegistryStore.h"
#include "WindowSystem.h"

namespace {

constexpr const char* kAboutMenuText = "&About Zentrim...";
// Tags on the menu actions, matched in OnSysCommand after masking. Their low four bits are zero,
// so the mask keeps them: 0xF020 & 0xFFF0 = 0xF020.
constexpr uint32_t kSysMinimize = 0xF020;
constexpr uint32_t kSysClose = 0xF060;
// The log pane's width the window may give up, in dialog units.
constexpr int kLogWidthToGive = 100;
constexpr const char* kWindowWidthValue = "WindowWidth";
constexpr const char* kWindowHeightValue = "WindowHeight";
constexpr const char* kWindowXValue = "WindowX";
constexpr const char* kWindowYValue = "WindowY";
// Reads and configurations that last longer than this show the progress row.
constexpr qint64 kProgressDelayMs = 300;
// Progress reports are only stored; this tick draws them. The row therefore appears on the first
// tick at or after 300 ms that has a report.
constexpr int kProgressTickMs = 100;
// The capture view's smallest readable size, in dialog units; a smaller pane makes the window
// larger (within the screen) when a capture is shown: the window's own size leaves the plots a few
// pixels high.
constexpr int kCaptureViewWidth = 330;
constexpr int kCaptureViewHeight = 400;
// These must follow the order of the addTab calls in BuildTemplate.
constexpr int kLogTab = 0;
constexpr int kCaptureTab = 1;

}  // namespace

// Each row of RYN_MODEL_ROWS contributes a case through RYN_IF, keyed on its paged column. Any
// model without a case gets nullptr, which OnInitDialog skips so that it gets no tab.
CZentrimDlg::PageFactory CZentrimDlg::ProgramPages() {
    return [](zentrim::ModelId model, IPageHost* host, IFRynFPGA* module) -> CDlgRynFPGA* {
        switch (model) {
#define RYN_PAGE_CASE(name, interface, label, key, command, page, paged, commands) \
    RYN_IF(paged, case zentrim::ModelId::k##name                                   \
           : return new CDlg##name(host, static_cast<interface*>(module));)
            RYN_MODEL_ROWS(RYN_PAGE_CASE)
#undef RYN_PAGE_CASE
            default:
                return nullptr;
        }
    };
}

CZentrimDlg::CZentrimDlg(QWidget* parent, PageFactory pages)
    : QDialog(parent), m_pageFactory(std::move(pages)) {
    setWindowTitle("Zentrim");
    // The window gets a title, a system menu, minimize and close buttons, but no maximize button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(DialogFont());
    m_hIcon = ProgramIcon();
    // The log pane must exist before the action host, which is given it, and the host must exist
    // before its signals are connected. The session and pages wait for OnInitDialog.
    BuildTemplate();
    m_host = new CActionHost(m_editLog, this);
    WatchActions();
}

CZentrimDlg::~CZentrimDlg() {
    // The session waits for a running action; its reports then go nowhere.
    if (m_session != nullptr) {
        // Waiting comes first so that a running action never outlives the pages and objects
        // deleted below.
        m_session->Wait();
    }
    // The pages point at the module objects: they go first.
    for (CDlgRynFPGA*& page : m_pPages) {
        delete page;
        page = nullptr;
    }
    // Detaches the host from the session before the session is destroyed.
    CloseLibraryObjects();
}

void CZentrimDlg::BuildTemplate() {
    const DialogUnits units(font());
    // The template's size; the window may grow (the log pane takes the room) or give up some of the
    // log pane's width, so that it fits a screen at twice the scale.
    m_baseSize = QSize(units.X(504), units.Y(278));
    // Every later size is relative to this base: resizeEvent moves and stretches the controls by
    // the difference from it.
    resize(m_baseSize);
    // The window may shrink only by the log pane's spare width, from 160 dialog units down to 60.
    // The height never goes below the template's.
    setMinimumSize(m_baseSize.width() - units.X(kLogWidthToGive), m_baseSize.height());

    m_pTabArea = new QWidget(this);
    SetControlId(m_pTabArea, IDC_TAB_PAGES);
    m_pTabArea->setGeometry(units.ToPixels({4, 4, 332, 248}));
    m_tabPages = new QTabBar(m_pTabArea);
    m_tabPages->setDrawBase(false);
    m_tabPages->setExpanding(false);
    m_tabPages->move(0, 0);
    auto* panel = new QFrame(m_pTabArea);
    panel->setFrameShape(QFrame::StyledPanel);
    // Tabs inserted later are inserted with this signal blocked, so ShowPage runs only after the
    // pages are placed.
    connect(m_tabPages, &QTabBar::currentChanged, this, [this](int index) { ShowPage(index); });

    m_editLog = new CLogPane(this);
    SetControlId(m_editLog, IDC_LOG);
    m_editLog->setGeometry(units.ToPixels({340, 16, 160, 236}));

    // The capture view shares the log's place; the tabs above them choose which one shows.
    m_captureView = new CCaptureView(
        [this](const char* filter, bool save) { return zentrim::ChooseFile(this, filter, save); },
        this);
    // The capture view takes the log's exact rectangle and starts hidden, with the log tab
    // current.
    m_captureView->setGeometry(m_editLog->geometry());
    m_captureView->hide();
    m_tabPane = new QTabBar(this);
    m_tabPane->setObjectName("paneTabs");
    m_tabPane->setDrawBase(false);
    m_tabPane->setExpanding(false);
    m_tabPane->addTab("Log");
    m_tabPane->addTab("Capture");
    const QRect logPlace = m_editLog->geometry();
    const int paneTabsTop = units.Y(4);
    // The pane tabs fill the gap from 4 dialog units down to the top of the log (16 units), so
    // they are 12 units high.
    m_tabPane->setGeometry(logPlace.x(), paneTabsTop, logPlace.width(),
                           logPlace.top() - paneTabsTop);
    // Exactly one of the log and the capture view is visible for each pane tab.
    connect(m_tabPane, &QTabBar::currentChanged, this, [this](int index) {
        m_editLog->setVisible(index == kLogTab);
        m_captureView->setVisible(index == kCaptureTab);
    });
    // Drops are filtered in dragEnterEvent and dropEvent; only local files get through.
    setAcceptDrops(true);

    m_btnHelp = new QPushButton("?", this);
    SetControlId(m_btnHelp, IDC_HELP_BUTTON);
    m_btnHelp->setGeometry(units.ToPixels({340, 260, 16, 14}));
    m_btnHelp->setAutoDefault(false);
    connect(m_btnHelp, &QPushButton::clicked, this, &CZentrimDlg::OnHelpButton);

    auto* reset = new QPushButton("Reset", this);
    SetControlId(reset, IDC_RESET);
    reset->setGeometry(units.ToPixels({4, 260, 50, 14}));
    reset->setAutoDefault(false);
    connect(reset, &QPushButton::clicked, this, &CZentrimDlg::OnReset);

    auto* cancel = new QPushButton("Cancel", this);
    SetControlId(cancel, IDCANCEL);
    cancel->setGeometry(units.ToPixels({392, 260, 50, 14}));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &CZentrimDlg::reject);

    auto* ok = new QPushButton("OK", this);
    SetControlId(ok, IDOK);
    ok->setGeometry(units.ToPixels({450, 260, 50, 14}));
    // OK and Cancel answer their buttons only: Enter and Escape in a field never end the program.
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CZentrimDlg::accept);

    // Between Reset and the help button: shown while a long read or configuration runs.
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName("progress");
    m_progressBar->setGeometry(units.ToPixels({58, 261, 90, 12}));
    m_progressBar->setTextVisible(false);
    m_progressBar->hide();
    m_progressText = new QLabel(this);
    m_progressText->setObjectName("progressText");
    m_progressText->setGeometry(units.ToPixels({152, 262, 138, 10}));
    m_progressText->hide();
    m_btnStop = new QPushButton("Stop", this);
    m_btnStop->setObjectName("stop");
    m_btnStop->setGeometry(units.ToPixels({292, 260, 44, 14}));
    m_btnStop->setAutoDefault(false);
    m_btnStop->hide();
    connect(m_btnStop, &QPushButton::clicked, this, &CZentrimDlg::OnStop);
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(kProgressTickMs);
    connect(m_progressTimer, &QTimer::timeout, this, &CZentrimDlg::ShowProgress);

    // Where each control goes when the window's size changes.
    m_anchors = {
        {m_editLog, m_editLog->geometry(), kGrowWidth | kGrowHeight},
        {m_captureView, m_captureView->geometry(), kGrowWidth | kGrowHeight},
        {m_tabPane, m_tabPane->geometry(), kGrowWidth},
        {m_btnHelp, m_btnHelp->geometry(), kMoveX | kMoveY},
        {cancel, cancel->geometry(), kMoveX | kMoveY},
        {ok, ok->geometry(), kMoveX | kMoveY},
        {reset, reset->geometry(), kMoveY},
        {m_progressBar, m_progressBar->geometry(), kMoveY},
        {m_progressText, m_progressText->geometry(), kMoveY | kGrowWidth},
        {m_btnStop, m_btnStop->geometry(), kMoveX | kMoveY},
    };

    // One tab row is the font height plus the style's vertical tab spacing. The tab bar is given
    // that height, and the framed panel fills the area below it.
    const int row =
        m_tabPages->fontMetrics().height() +
        m_tabPages->style()->pixelMetric(QStyle::PM_TabBarTabVSpace, nullptr, m_tabPages);
    m_tabPages->resize(m_pTabArea->width(), row);
    panel->setGeometry(0, row, m_pTabArea->width(), m_pTabArea->height() - row);
}

bool CZentrimDlg::OnInitDialog() {
    // The window's own menu stands in for the system menu: right click or Alt+Space.
    m_pSystemMenu = new QMenu(this);
    QAction* minimize = m_pSystemMenu->addAction("Mi&nimize");
    minimize->setData(kSysMinimize);
    QAction* close = m_pSystemMenu->addAction("&Close");
    close->setData(kSysClose);
    const QString aboutText = kAboutMenuText;
    if (!aboutText.isEmpty()) {
        m_pSystemMenu->addSeparator();
        QAction* about = m_pSystemMenu->addAction(aboutText);
        about->setData(IDM_ABOUTBOX);
    }
    connect(m_pSystemMenu, &QMenu::triggered, this,
            [this](QAction* action) { OnSysCommand(action->data().toUInt()); });

    setWindowIcon(m_hIcon);

    // On failure the process ends with status 1 immediately: EndProcess does not return and no
    // destructors run.
    if (OpenLibraryObjects() == 1) {
        EndProcess(1);
        return false;
    }

    const int tabWidth = m_pTabArea->width();
    const int tabHeight = m_pTabArea->height();
    // Pages start 5 pixels below the tab row.
    const int pageTop = m_tabPages->height() + 5;

    for (uint32_t i = 0; i < zentrim::kPageCount; ++i) {
        const zentrim::ModelId model = zentrim::kPagedModels[i];
        // Without a factory there are no pages and no tabs. OpenLibraryObjects has already
        // required each paged model's object to exist.
        m_pPages[i] =
            m_pageFactory ? m_pageFactory(model, m_host, m_session->Object(model)) : nullptr;
    }
    for (uint32_t i = 0; i < zentrim::kPageCount; ++i) {
        CDlgRynFPGA* page = m_pPages[i];
        if (page == nullptr) {
            continue;
        }
        // Tab numbers count only the pages that exist, which is the same count ShowPage uses.
        const QSignalBlocker quiet(m_tabPages);
        m_tabPages->insertTab(m_tabPages->count(), zentrim::Row(zentrim::kPagedModels[i]).label);
        page->Create(m_pTabArea);
        // Each page fills the area below the tab row, inset 2 pixels on both sides and at the
        // bottom.
        page->setGeometry(2, pageTop, tabWidth - 4, tabHeight - 2 - pageTop);
        page->setVisible(i == 0);
        // Every page loads its stored settings once, right after it is created.
        page->LoadSettings();
    }
    // LoadTab must come after the tabs are inserted, so that the stored index has a tab to select.
    LoadTab();
    LoadPlacement();
    return true;
}

int CZentrimDlg::OpenLibraryObjects() {
    // A second call does nothing and reports success.
    if (m_session != nullptr) {
        return 0;
    }
    try {
        // The host is given the session as soon as it exists, before its objects are checked. On
        // failure the session stays in place, and the destructor releases it.
        m_session = std::make_unique<zentrim::Session>(*m_host, zentrim::Session::Options{});
        m_host->SetSession(m_session.get());
        if (m_session->Generic() == nullptr) {
            return 1;
        }
        // Every paged model's object, in the order of the tabs, with its send reports.
        for (const zentrim::ModelId model : zentrim::kPagedModels) {
            if (m_session->Object(model) == nullptr) {
                return 1;
            }
        }
    } catch (const RYNExc& error) {
        // On standard error, WriteMessageLine joins the CR LF into one line.
        ShowStartupError(std::string("Error: ") + error.szText +
                         ".\r\n This program will terminate.");
        return 1;
    }
    return 0;
}

void CZentrimDlg::CloseLibraryObjects() {
    m_host->SetSession(nullptr);
    m_session.reset();
}

void CZentrimDlg::EndProcess(int status) {
    // _Exit flushes no stdio buffers and runs no atexit handlers, so every C stream is flushed
    // first.
    std::fflush(nullptr);
    std::_Exit(status);
}

// On offscreen and minimal platforms, a message box could never be seen or closed, so the text
// goes to standard error instead.
void CZentrimDlg::ShowStartupError(const std::string& text) {
    if (!zentrim::ShowsWindows()) {
        zentrim::WriteMessageLine(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, "Error", QString::fromStdString(text), QMessageBox::Ok,
                    this);
    box.exec();
}

// The index counts tabs, not page slots, so empty slots are skipped. With pages [A, null, C],
// index 1 shows C.
void CZentrimDlg::ShowPage(int index) {
    int k = 0;
    for (CDlgRynFPGA* page : m_pPages) {
        if (page != nullptr) {
            page->setVisible(k == index);
            ++k;
        }
    }
}

void CZentrimDlg::LoadTab() {
    CRegEdit reg(zentrim::kProgramKeyParent, zentrim::kProgramKeyName);
    uint32_t tab = 0;
    // Without a stored value, the first tab stays current.
    if (reg.GetDWORD(zentrim::kTabValue, &tab) == kRegOk) {
        const int index = static_cast<int>(tab);
        {
            // The blocker keeps currentChanged from firing; ShowPage then runs once, explicitly,
            // below.
            const QSignalBlocker quiet(m_tabPages);
            m_tabPages->setCurrentIndex(index);
        }
        ShowPage(index);
    }
}

void CZentrimDlg::SaveTab() {
    CRegEdit reg(zentrim::kProgramKeyParent, zentrim::kProgramKeyName);
    reg.SetDWORD(zentrim::kTabValue, static_cast<uint32_t>(m_tabPages->currentIndex()));
}

void CZentrimDlg::SavePlacement() {
    CRegEdit reg(zentrim::kProgramKeyParent, zentrim::kProgramKeyName);
    // Values are stored as unsigned 32-bit words. A position of -8 is written as 4294967288 and
    // read back by LoadPlacement as -8.
    reg.SetDWORD(kWindowWidthValue, static_cast<uint32_t>(width()));
    reg.SetDWORD(kWindowHeightValue, static_cast<uint32_t>(height()));
    reg.SetDWORD(kWindowXValue, static_cast<uint32_t>(pos().x()));
    reg.SetDWORD(kWindowYValue, static_cast<uint32_t>(pos().y()));
}

void CZentrimDlg::LoadPlacement() {
    CRegEdit reg(zentrim::kProgramKeyParent, zentrim::kProgramKeyName);
    uint32_t width = 0;
    uint32_t height = 0;
    QSize size = this->size();
    if (reg.GetDWORD(kWindowWidthValue, &width) == kRegOk &&
        reg.GetDWORD(kWindowHeightValue, &height) == kRegOk) {
        // Each dimension is capped at 32768 before the cast to int, so a stored 4000000000 cannot
        // turn negative. The screen bound below then applies.
        size = QSize(static_cast<int>(std::min<uint32_t>(width, 1u << 15)),
                     static_cast<int>(std::min<uint32_t>(height, 1u << 15)));
    }
    // Never larger than the screen's room, never smaller than the pages need.
    if (const QScreen* screen = this->screen()) {
        size = size.boundedTo(screen->availableGeometry().size());
    }
    // The minimum is applied last, so it wins over a screen smaller than the pages need.
    resize(size.expandedTo(minimumSize()));
    uint32_t x = 0;
    uint32_t y = 0;
    // The position is restored only when both coordinates were stored.
    if (reg.GetDWORD(kWindowXValue, &x) == kRegOk && reg.GetDWORD(kWindowYValue, &y) == kRegOk) {
        // Where the window system lets a program place its window.
        move(static_cast<int32_t>(x), static_cast<int32_t>(y));
    }
}

// Every anchor restarts from its base rectangle and is shifted or stretched by the window's
// difference from the base size. A window 40 pixels wider moves OK 40 pixels right and widens the
// log by 40. dx goes negative down to the minimum width; dy never does.
void CZentrimDlg::resizeEvent(QResizeEvent* event) {
    const int dx = width() - m_baseSize.width();
    const int dy = height() - m_baseSize.height();
    for (const Anchor& anchor : m_anchors) {
        QRect rect = anchor.base;
        rect.translate((anchor.how & kMoveX) != 0 ? dx : 0, (anchor.how & kMoveY) != 0 ? dy : 0);
        rect.setWidth(rect.width() + ((anchor.how & kGrowWidth) != 0 ? dx : 0));
        rect.setHeight(rect.height() + ((anchor.how & kGrowHeight) != 0 ? dy : 0));
        anchor.control->setGeometry(rect);
    }
    QDialog::resizeEvent(event);
}

// Returns null without a session or for an index past the paged models.
IFRynFPGA* CZentrimDlg::ModuleObject(uint32_t pageIndex) const {
    if (m_session == nullptr || pageIndex >= zentrim::kPageCount) {
        return nullptr;
    }
    return m_session->Object(zentrim::kPagedModels[pageIndex]);
}

IFRynFPGA* CZentrimDlg::GenericObject() const {
    return m_session != nullptr ? m_session->Generic() : nullptr;
}

CDlgRynFPGA* CZentrimDlg::Page(uint32_t pageIndex) const {
    return pageIndex < zentrim::kPageCount ? m_pPages[pageIndex] : nullptr;
}

void CZentrimDlg::EnableAllParameters(bool enable) {
    for (CDlgRynFPGA* page : m_pPages) {
        if (page != nullptr) {
            page->EnableParameters(enable);
        }
    }
}

void CZentrimDlg::EnableAllActions(bool enable) {
    for (CDlgRynFPGA* page : m_pPages) {
        if (page != nullptr) {
            page->EnableActions(enable);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Actions

void CZentrimDlg::WatchActions() {
    connect(m_host, &CActionHost::ActionStarted, this, &CZentrimDlg::StartProgress);
    // Reports are only recorded here; ShowProgress draws them on the timer, so frequent reports
    // cost no repaint.
    connect(m_host, &CActionHost::ProgressReported, this,
            [this](const zentrim::Progress& progress) {
                m_lastProgress = progress;
                m_bHaveProgress = true;
            });
    // A written capture is shown, and its pane is brought forward and enlarged if needed.
    connect(m_host, &CActionHost::CaptureReported, this,
            [this](const zentrim::CaptureWritten& capture) {
                m_captureView->ShowWritten(capture);
                ShowCapturePane();
            });
    connect(m_host, &CActionHost::ActionEnded, this, &CZentrimDlg::HideProgress);
}

void CZentrimDlg::OnReset() {
    // Requests made while an action runs are dropped.
    if (m_host->IsBusy()) {
        return;
    }
    const bool started =
        m_host->StartAction([](zentrim::ActionContext& context) { return context.Reset(); },
                            [this](const zentrim::ActionResult&) {
                                // Runs whatever the reset's result, so the controls always come
                                // back.
                                EnableAllParameters(true);
                                EnableAllActions(true);
                            });
    // Controls are disabled only when the action actually started; otherwise nothing would enable
    // them again.
    if (started) {
        EnableAllParameters(false);
        EnableAllActions(false);
    }
}

void CZentrimDlg::OnStop() {
    if (m_session != nullptr && m_host->IsBusy()) {
        // The button stays disabled for the rest of the action, so Stop is requested once.
        // ShowProgress enables it again for the next action.
        m_btnStop->setEnabled(false);
        m_session->Stop();
    }
}

void CZentrimDlg::StartProgress() {
    // Clearing the flag keeps the previous action's last report from being shown.
    m_bHaveProgress = false;
    m_actionClock.start();
    m_progressTimer->start();
}

void CZentrimDlg::ShowProgress() {
    // Nothing is shown before the first report or before 300 ms, so short actions never flash the
    // row.
    if (!m_bHaveProgress || m_actionClock.elapsed() < kProgressDelayMs) {
        return;
    }
    const double seconds = static_cast<double>(m_actionClock.elapsed()) / 1000.0;
    if (m_lastProgress.kind == zentrim::Progress::Kind::kConfigure) {
        // One transfer in the library: no partial count, so a busy bar and the time.
        m_progressBar->setRange(0, 0);
        m_progressText->setText(QString::fromStdString(zentrim::ConfigureProgressText(seconds)));
    } else {
        m_progressBar->setRange(0, 1000);
        // Total is clamped to 1 to avoid dividing by zero. The bar counts in thousandths: 250 of
        // 1000 done sets 250.
        const uint64_t total = std::max<uint64_t>(m_lastProgress.total, 1);
        m_progressBar->setValue(static_cast<int>(m_lastProgress.done * 1000 / total));
        m_progressText->setText(QString::fromStdString(
            zentrim::ReadProgressText(m_lastProgress.done, m_lastProgress.total, seconds)));
    }
    // The row is shown once per action; later ticks update only the bar and the text.
    if (m_progressBar->isHidden()) {
        m_btnStop->setEnabled(true);
        m_progressBar->show();
        m_progressText->show();
        m_btnStop->show();
    }
}

void CZentrimDlg::HideProgress() {
    // The timer is stopped first, so a late tick cannot show the row again.
    m_progressTimer->stop();
    m_progressBar->hide();
    m_progressText->hide();
    m_btnStop->hide();
}

// Switches to the capture tab and grows the window by the view's shortfall from its readable size,
// clamped at zero in each dimension. A view 80 pixels too narrow but tall enough grows the window
// 80 pixels wider only.
void CZentrimDlg::ShowCapturePane() {
    m_tabPane->setCurrentIndex(kCaptureTab);
    const DialogUnits units(font());
    const QSize wanted(units.X(kCaptureViewWidth), units.Y(kCaptureViewHeight));
    const QSize grow = (wanted - m_captureView->size()).expandedTo(QSize(0, 0));
    if (grow.isNull()) {
        return;
    }
    QSize size = this->size() + grow;
    if (const QScreen* screen = this->screen()) {
        size = size.boundedTo(screen->availableGeometry().size());
    }
    // The screen bound applies, but the window never ends up smaller than it was.
    resize(size.expandedTo(this->size()));
}

bool CZentrimDlg::OpenCapture(const std::vector<std::string>& paths) {
    const bool opened = m_captureView->OpenFiles(paths);
    // Also a failure shows the view: it says why the files did not open.
    ShowCapturePane();
    return opened;
}

void CZentrimDlg::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* dropped = event->mimeData();
    if (dropped != nullptr && dropped->hasUrls() && !dropped->urls().isEmpty() &&
        dropped->urls().front().isLocalFile()) {
        event->acceptProposedAction();
    }
}

void CZentrimDlg::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            paths.push_back(url.toLocalFile().toStdString());
        }
    }
    if (paths.empty()) {
        return;
    }
    event->acceptProposedAction();
    // One page file brings its partner, as "Open capture..." does.
    OpenCapture(paths.size() == 1 ? zentrim::CaptureFilesOf(paths.front()) : paths);
}

void CZentrimDlg::OnHelpButton() {
    const QString path = QString::fromStdString(zentrim::GuidePath(m_host->GetInstallDir()));
    // Through the desktop's handler for the file, never a command line built from its name.
    if (!QFileInfo(path).isFile() || !QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        QMessageBox box(QMessageBox::NoIcon, "Error", "Cannot open the help file", QMessageBox::Ok,
                        this);
        box.exec();
    }
}

void CZentrimDlg::OnOK() {
    // OK does nothing while an action runs, so settings are never saved in the middle of one.
    if (m_host->IsBusy()) {
        return;
    }
    {
        // One pass, one write of the file: all pages and the tab, or none of them yet.
        const zentrim::RegistryBatch pass;
        for (CDlgRynFPGA* page : m_pPages) {
            if (page != nullptr) {
                page->SaveSettings();
            }
        }
        // The tab and window placement are saved within the same batch as the pages.
        SaveTab();
        SavePlacement();
    }
    QDialog::accept();
}

void CZentrimDlg::OnCancel() {
    if (m_host->IsBusy()) {
        return;
    }
    QDialog::reject();
}

// The OK button and any accept() call pass through OnOK and its busy check.
void CZentrimDlg::accept() {
    OnOK();
}

// The Cancel button and any reject() call are likewise ignored while an action runs.
void CZentrimDlg::reject() {
    OnCancel();
}

void CZentrimDlg::closeEvent(QCloseEvent* event) {
    // While an action runs, the window refuses to close.
    if (m_host->IsBusy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CZentrimDlg::OnSysCommand(uint32_t command) {
    // The low four bits are masked off before matching.
    switch (command & 0xFFF0) {
        case IDM_ABOUTBOX: {
            CAboutDlg about(this);
            about.exec();
            break;
        }
        case kSysMinimize:
            showMinimized();
            break;
        case kSysClose:
            close();
            break;
        default:
            break;
    }
}

// A right click on the window opens the menu at the pointer.
void CZentrimDlg::contextMenuEvent(QContextMenuEvent* event) {
    if (m_pSystemMenu != nullptr) {
        m_pSystemMenu->popup(event->globalPos());
    }
}

void CZentrimDlg::keyPressEvent(QKeyEvent* event) {
    // The modifiers must be exactly Alt. The menu opens at the window's top-left corner.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::AltModifier &&
        m_pSystemMenu != nullptr) {
        m_pSystemMenu->popup(mapToGlobal(QPoint(0, 0)));
        return;
    }
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Applies the field: its rules run as when it loses the focus, which it keeps.
            if (QWidget* field = focusWidget(); qobject_cast<QLineEdit*>(field) != nullptr) {
                field->clearFocus();
                field->setFocus(Qt::OtherFocusReason);
            }
            return;
        // Escape is swallowed, so it never rejects the dialog.
        case Qt::Key_Escape:
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}
