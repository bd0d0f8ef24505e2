#include "ZentrimDlg.h"

#include <unistd.h>

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QUrl>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "AboutDlg.h"
#include "ControlIds.h"
#include "DialogUnits.h"
#include "DlgRyn412.h"
#include "DlgRyn427.h"
#include "DlgRyn448.h"
#include "DlgRyn455.h"
#include "DlgRyn479.h"
#include "DlgRynFPGA.h"
#include "InstallFolder.h"
#include "LogPane.h"
#include "NumberText.h"
#include "ProgramIcon.h"
#include "ProgramKeys.h"
#include "RegEdit.h"
#include "RynFPGALoad.h"
#include "WindowSystem.h"

namespace {

// Posted by a send notification; handled when the window next dispatches its messages.
class CCommandEvent : public QEvent {
public:
    static QEvent::Type Type() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    explicit CCommandEvent(uint32_t id) : QEvent(Type()), m_nId(id) {}
    uint32_t Id() const { return m_nId; }

private:
    uint32_t m_nId;
};

template <uint32_t Index>
void SendCallbackOf(uint32_t word, void* context) {
    static_cast<CZentrimDlg*>(context)->OnModuleSent(Index, word);
}

constexpr SendCallback kSendCallbacks[zentrim::kModuleCount] = {
    SendCallbackOf<0>, SendCallbackOf<1>, SendCallbackOf<2>, SendCallbackOf<3>, SendCallbackOf<4>,
};

constexpr const char* kAboutMenuText = "&About Zentrim...";
constexpr uint32_t kSysMinimize = 0xF020;
constexpr uint32_t kSysClose = 0xF060;
constexpr qint64 kFullPumpIntervalNs = 1000000;

// "Desc (*.x)|*.x|..." as the file dialog's name filters.
QStringList NameFilters(const char* filter) {
    QStringList filters;
    const QStringList parts = QString::fromUtf8(filter ? filter : "").split('|');
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) {
            continue;
        }
        filters << (parts[i].contains('(')
                        ? parts[i]
                        : parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")");
    }
    return filters;
}

}  // namespace

// Marks the window busy for the length of a flow that runs inside an operation.
class CZentrimDlg::CBusy {
public:
    explicit CBusy(CZentrimDlg& window) : m_window(window) { ++m_window.m_nBusy; }
    ~CBusy() { --m_window.m_nBusy; }
    CBusy(const CBusy&) = delete;
    CBusy& operator=(const CBusy&) = delete;

private:
    CZentrimDlg& m_window;
};

CZentrimDlg::PageFactory CZentrimDlg::ProgramPages() {
    return [](uint32_t index, CZentrimDlg* window, IFRynFPGA* module) -> CDlgRynFPGA* {
        switch (index) {
            case 0:  // Ryn412
                return new CDlgRyn412(window, static_cast<IFRyn412*>(module));
            case 1:  // Ryn427
                return new CDlgRyn427(window, static_cast<IFRyn427*>(module));
            case 2:  // Ryn448
                return new CDlgRyn448(window, static_cast<IFRyn448*>(module));
            case 3:  // Ryn455
                return new CDlgRyn455(window, static_cast<IFRyn455*>(module));
            case 4:  // Ryn479
                return new CDlgRyn479(window, static_cast<IFRyn479*>(module));
            default:
                return nullptr;
        }
    };
}

CZentrimDlg::CZentrimDlg(QWidget* parent, PageFactory pages)
    : QDialog(parent), m_pageFactory(std::move(pages)) {
    setWindowTitle("Zentrim");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(DialogFont());
    m_hIcon = ProgramIcon();
    BuildTemplate();
}

CZentrimDlg::~CZentrimDlg() {
    // The pages point at the module objects: they go first.
    for (CDlgRynFPGA*& page : m_pPages) {
        delete page;
        page = nullptr;
    }
    CloseLibraryObjects();
}

void CZentrimDlg::BuildTemplate() {
    const DialogUnits units(font());
    setFixedSize(units.X(504), units.Y(278));

    m_pTabArea = new QWidget(this);
    SetControlId(m_pTabArea, IDC_TAB_PAGES);
    m_pTabArea->setGeometry(units.ToPixels({4, 4, 332, 248}));
    m_tabPages = new QTabBar(m_pTabArea);
    m_tabPages->setDrawBase(false);
    m_tabPages->setExpanding(false);
    m_tabPages->move(0, 0);
    auto* panel = new QFrame(m_pTabArea);
    panel->setFrameShape(QFrame::StyledPanel);
    connect(m_tabPages, &QTabBar::currentChanged, this, [this](int index) { ShowPage(index); });

    m_editLog = new CLogPane(this);
    SetControlId(m_editLog, IDC_LOG);
    m_editLog->setGeometry(units.ToPixels({340, 16, 160, 236}));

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
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CZentrimDlg::accept);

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

    if (OpenLibraryObjects() == 1) {
        EndProcess(1);
        return false;
    }

    const int tabWidth = m_pTabArea->width();
    const int tabHeight = m_pTabArea->height();
    const int pageTop = m_tabPages->height() + 5;

    IFRynFPGA* modules[zentrim::kModuleCount] = {m_pRyn412, m_pRyn427, m_pRyn448, m_pRyn455,
                                                 m_pRyn479};
    for (uint32_t i = 0; i < zentrim::kModuleCount; ++i) {
        m_pPages[i] = m_pageFactory ? m_pageFactory(i, this, modules[i]) : nullptr;
    }
    for (uint32_t i = 0; i < zentrim::kModuleCount; ++i) {
        CDlgRynFPGA* page = m_pPages[i];
        if (page == nullptr) {
            continue;
        }
        const QSignalBlocker quiet(m_tabPages);
        m_tabPages->insertTab(m_tabPages->count(), zentrim::kModules[i].tabLabel);
        page->Create(m_pTabArea);
        page->setGeometry(2, pageTop, tabWidth - 4, tabHeight - 2 - pageTop);
        page->setVisible(i == 0);
        page->LoadSettings();
    }
    LoadTab();
    for (uint32_t i = 0; i < zentrim::kModuleCount; ++i) {
        InstallCallback(i);
    }
    return true;
}

int CZentrimDlg::OpenLibraryObjects() {
    if (m_pLoader != nullptr) {
        return 0;
    }
    try {
        m_pLoader = new CRynFPGALoad();
        if (m_pFPGA == nullptr && (m_pFPGA = m_pLoader->RynFPGAOpen(0)) == nullptr) {
            return 1;
        }
        if (m_pRyn412 == nullptr && (m_pRyn412 = m_pLoader->Ryn412Open(0)) == nullptr) {
            return 1;
        }
        if (m_pRyn427 == nullptr && (m_pRyn427 = m_pLoader->Ryn427Open(0)) == nullptr) {
            return 1;
        }
        if (m_pRyn448 == nullptr && (m_pRyn448 = m_pLoader->Ryn448Open(0)) == nullptr) {
            return 1;
        }
        if (m_pRyn455 == nullptr && (m_pRyn455 = m_pLoader->Ryn455Open(0)) == nullptr) {
            return 1;
        }
        if (m_pRyn479 == nullptr && (m_pRyn479 = m_pLoader->Ryn479Open(0)) == nullptr) {
            return 1;
        }
    } catch (const RYNExc& error) {
        ShowStartupError(std::string("Error: ") + error.szText +
                         ".\r\n This program will terminate.");
        return 1;
    }
    return 0;
}

void CZentrimDlg::CloseLibraryObjects() {
    if (m_pLoader != nullptr) {
        m_pLoader->RynFPGAClose(m_pFPGA);
        m_pLoader->Ryn412Close(m_pRyn412);
        m_pLoader->Ryn427Close(m_pRyn427);
        m_pLoader->Ryn448Close(m_pRyn448);
        m_pLoader->Ryn455Close(m_pRyn455);
        m_pLoader->Ryn479Close(m_pRyn479);
    }
    delete m_pLoader;
    m_pLoader = nullptr;
    m_pFPGA = nullptr;
    m_pRyn412 = nullptr;
    m_pRyn427 = nullptr;
    m_pRyn448 = nullptr;
    m_pRyn455 = nullptr;
    m_pRyn479 = nullptr;
}

void CZentrimDlg::EndProcess(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

void CZentrimDlg::ShowStartupError(const std::string& text) {
    if (!zentrim::ShowsWindows()) {
        zentrim::WriteMessageLine(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, "Error", QString::fromStdString(text), QMessageBox::Ok,
                    this);
    box.exec();
}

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
    if (reg.GetDWORD(zentrim::kTabValue, &tab) == kRegOk) {
        const int index = static_cast<int>(tab);
        {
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

void CZentrimDlg::ClearLog() {
    m_strLog.clear();
    m_editLog->ClearText();
}

void CZentrimDlg::AppendLog(const std::string& text) {
    std::string line = "\r\n";
    line += text;
    m_strLog += line;
    m_editLog->AppendText(QString::fromStdString(line));
    PumpMessages();
}

void CZentrimDlg::PumpMessages() {
    // The window's own posted commands go at once, so that every notification is logged before
    // the library goes on. Input, timers and paints are looked at no more than once a
    // millisecond: a long run of lines would otherwise spend most of its time polling.
    QCoreApplication::sendPostedEvents();
    if (!m_pumpClock.isValid() || m_pumpClock.nsecsElapsed() >= kFullPumpIntervalNs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        m_pumpClock.start();
    }
}

std::string CZentrimDlg::BrowseFile(const char* filter) {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setNameFilters(NameFilters(filter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return "";
    }
    return dialog.selectedFiles().first().toStdString();
}

int32_t CZentrimDlg::GetEditInt(QLineEdit* edit, const std::string& defaultText) {
    std::string text = edit->text().toStdString();
    if (text.empty()) {
        edit->setText(QString::fromStdString(defaultText));
        text = defaultText;
    }
    return zentrim::ParseLeadingInt(text);
}

float CZentrimDlg::GetEditFloat(QLineEdit* edit, const std::string& defaultText) {
    std::string text = edit->text().toStdString();
    if (text.empty()) {
        edit->setText(QString::fromStdString(defaultText));
        text = defaultText;
    }
    return zentrim::ParseLeadingFloat(text);
}

void CZentrimDlg::SetEditInt(QLineEdit* edit, int32_t value) {
    edit->setText(QString::fromStdString(zentrim::FormatInt(value)));
}

void CZentrimDlg::SetEditFloat(QLineEdit* edit, float value) {
    edit->setText(QString::fromStdString(zentrim::FormatFloat2(value)));
}

std::string CZentrimDlg::GetCurrentDir() {
    std::string dir;
    if (char* cwd = ::getcwd(nullptr, 0)) {
        dir = cwd;
        std::free(cwd);
    }
    if (dir.empty() || dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

std::string CZentrimDlg::GetInstallDir() {
    CRegEdit reg(zentrim::kVendorKey, zentrim::kPackageKeyName);
    std::string dir;
    if (reg.GetString(zentrim::kInstallDirValue, &dir) != kRegOk) {
        dir.clear();
    }
    return zentrim::InstallFolder(dir);
}

IFRynFPGA* CZentrimDlg::ModuleObject(uint32_t moduleIndex) const {
    switch (moduleIndex) {
        case 0:
            return m_pRyn412;
        case 1:
            return m_pRyn427;
        case 2:
            return m_pRyn448;
        case 3:
            return m_pRyn455;
        case 4:
            return m_pRyn479;
        default:
            return nullptr;
    }
}

CDlgRynFPGA* CZentrimDlg::Page(uint32_t moduleIndex) const {
    return moduleIndex < zentrim::kModuleCount ? m_pPages[moduleIndex] : nullptr;
}

void CZentrimDlg::InstallCallback(uint32_t moduleIndex) {
    if (IFRynFPGA* module = ModuleObject(moduleIndex)) {
        module->SetCallback(kSendCallbacks[moduleIndex], this);
    }
}

void CZentrimDlg::RemoveCallback(uint32_t moduleIndex) {
    if (IFRynFPGA* module = ModuleObject(moduleIndex)) {
        module->SetCallback(nullptr, this);
    }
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

void CZentrimDlg::OnModuleSent(uint32_t moduleIndex, uint32_t word) {
    if (moduleIndex >= zentrim::kModuleCount) {
        return;
    }
    m_strSent.push_back(zentrim::SendLine(moduleIndex, word));
    QCoreApplication::postEvent(this,
                                new CCommandEvent(zentrim::kModules[moduleIndex].sendCommandId));
    PumpMessages();
}

void CZentrimDlg::OnSendMessage(uint32_t) {
    if (m_strSent.empty()) {
        return;
    }
    const std::string line = std::move(m_strSent.front());
    m_strSent.pop_front();
    AppendLog(line);
}

bool CZentrimDlg::event(QEvent* event) {
    if (event->type() == CCommandEvent::Type()) {
        const uint32_t id = static_cast<CCommandEvent*>(event)->Id();
        for (const zentrim::ModuleInfo& module : zentrim::kModules) {
            if (module.sendCommandId == id) {
                OnSendMessage(id);
            }
        }
        return true;
    }
    return QDialog::event(event);
}

bool CZentrimDlg::BeginOperation() {
    if (m_nBusy > 0) {
        return false;
    }
    ++m_nBusy;
    return true;
}

void CZentrimDlg::EndOperation() {
    if (m_nBusy > 0) {
        --m_nBusy;
    }
}

int CZentrimDlg::ConfigureFPGA(const char* path, bool quick) {
    CBusy busy(*this);
    return zentrim::ConfigureFpgaFlow(m_pFPGA, *this, path, quick);
}

int CZentrimDlg::ReadData(void* buffer, uint32_t bytes, uint32_t link) {
    CBusy busy(*this);
    if (m_pFPGA == nullptr) {
        return 1;
    }
    return zentrim::ReadDataFlow(m_pFPGA, *this, buffer, bytes, link,
                                 zentrim::ReadTimeout::FromSettings());
}

int CZentrimDlg::StoreData(const char* file, const void* buffer, uint32_t bytes,
                           uint32_t bitsPerSample) {
    CBusy busy(*this);
    return zentrim::StoreDataFlow(m_pFPGA, *this, file, buffer, bytes, bitsPerSample);
}

void CZentrimDlg::OnReset() {
    if (m_pFPGA == nullptr || !BeginOperation()) {
        return;
    }
    EnableAllParameters(false);
    EnableAllActions(false);
    zentrim::ResetFlow(m_pFPGA, *this);
    EnableAllParameters(true);
    EnableAllActions(true);
    EndOperation();
}

void CZentrimDlg::OnHelpButton() {
    const QString path = QString::fromStdString(zentrim::GuidePath(GetInstallDir()));
    // Through the desktop's handler for the file, never a command line built from its name.
    if (!QFileInfo(path).isFile() || !QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        QMessageBox box(QMessageBox::NoIcon, "Error", "Cannot open the help file", QMessageBox::Ok,
                        this);
        box.exec();
    }
}

void CZentrimDlg::OnOK() {
    if (IsBusy()) {
        return;
    }
    {
        // One pass for other programs: all pages and the tab, or none of them yet.
        const zentrim::RegistryStore store;
        std::unique_ptr<zentrim::RegistryLock> pass;
        if (store.IsWritable()) {
            pass = std::make_unique<zentrim::RegistryLock>(store.Path());
        }
        for (CDlgRynFPGA* page : m_pPages) {
            if (page != nullptr) {
                page->SaveSettings();
            }
        }
        SaveTab();
    }
    QDialog::accept();
}

void CZentrimDlg::OnCancel() {
    if (IsBusy()) {
        return;
    }
    QDialog::reject();
}

void CZentrimDlg::accept() {
    OnOK();
}

void CZentrimDlg::reject() {
    OnCancel();
}

void CZentrimDlg::closeEvent(QCloseEvent* event) {
    if (IsBusy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CZentrimDlg::OnSysCommand(uint32_t command) {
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

void CZentrimDlg::contextMenuEvent(QContextMenuEvent* event) {
    if (m_pSystemMenu != nullptr) {
        m_pSystemMenu->popup(event->globalPos());
    }
}

void CZentrimDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::AltModifier &&
        m_pSystemMenu != nullptr) {
        m_pSystemMenu->popup(mapToGlobal(QPoint(0, 0)));
        return;
    }
    QDialog::keyPressEvent(event);
}
