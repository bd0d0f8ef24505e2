// The program's main window: owns the module library's loader, the generic module object, one
// object and one page per paged model, the tabs and the log pane, and offers the pages their
// services and the three library flows.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "IFRynModels.h"
#include "ModuleFlows.h"
#include "SendLine.h"

class CDlgRynFPGA;
class CLogPane;
class CRynFPGALoad;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabBar;

class CZentrimDlg : public QDialog, public zentrim::ILogSink {
    Q_OBJECT
public:
    // Makes the page of a module index (0 to 4), not yet a window; null when the program has no
    // page for it.
    using PageFactory = std::function<CDlgRynFPGA*(uint32_t moduleIndex, CZentrimDlg* mainWindow,
                                                   IFRynFPGA* module)>;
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
    void ClearLog() override;
    void AppendLog(const std::string& text) override;
    void PumpMessages();
    std::string BrowseFile(const char* filter);
    int32_t GetEditInt(QLineEdit* edit, const std::string& defaultText);
    float GetEditFloat(QLineEdit* edit, const std::string& defaultText);
    void SetEditInt(QLineEdit* edit, int32_t value);
    void SetEditFloat(QLineEdit* edit, float value);
    std::string GetCurrentDir();
    std::string GetInstallDir();
    void InstallCallback(uint32_t moduleIndex);
    void RemoveCallback(uint32_t moduleIndex);
    void EnableAllParameters(bool enable);
    void EnableAllActions(bool enable);

    int ConfigureFPGA(const char* path, bool quick);
    int ReadData(void* buffer, uint32_t bytes, uint32_t link);
    int StoreData(const char* file, const void* buffer, uint32_t bytes, uint32_t bitsPerSample);

    void OnReset();
    void OnHelpButton();
    void OnOK();
    void OnCancel();
    void OnSysCommand(uint32_t command);
    // OK and Cancel, also from the keyboard; both refused while an operation runs.
    void accept() override;
    void reject() override;

    // One operation at a time: while a flow, a page action or Reset runs, every other action of
    // the window is refused. BeginOperation is false when one is running already.
    bool IsBusy() const { return m_nBusy > 0; }
    bool BeginOperation();
    void EndOperation();

    // For tests and pages.
    IFRynFPGA* ModuleObject(uint32_t moduleIndex) const;
    IFRynFPGA* GenericObject() const { return m_pFPGA; }
    CDlgRynFPGA* Page(uint32_t moduleIndex) const;
    QTabBar* Tabs() const { return m_tabPages; }
    CLogPane* LogPane() const { return m_editLog; }
    const std::string& LogText() const { return m_strLog; }
    QMenu* SystemMenu() const { return m_pSystemMenu; }
    const QIcon& ProgramIcon() const { return m_hIcon; }

    // The send notification of module index i for one word (what the library's callback calls).
    void OnModuleSent(uint32_t moduleIndex, uint32_t word);

protected:
    // Ends the process at once; tests replace it.
    virtual void EndProcess(int status);
    // The start-up error box; tests may watch it.
    virtual void ShowStartupError(const std::string& text);

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildTemplate();
    void OnSendMessage(uint32_t commandId);

    class CBusy;

    QPushButton* m_btnHelp = nullptr;
    CLogPane* m_editLog = nullptr;
    QTabBar* m_tabPages = nullptr;
    QWidget* m_pTabArea = nullptr;
    IFRyn412* m_pRyn412 = nullptr;
    IFRyn427* m_pRyn427 = nullptr;
    IFRyn448* m_pRyn448 = nullptr;
    IFRyn455* m_pRyn455 = nullptr;
    IFRyn479* m_pRyn479 = nullptr;
    std::array<CDlgRynFPGA*, zentrim::kModuleCount> m_pPages{};
    CRynFPGALoad* m_pLoader = nullptr;
    IFRynFPGA* m_pFPGA = nullptr;
    std::string m_strLog;
    // Notifications waiting for their posted command, oldest first: each is logged once, in
    // order, however many arrive before the window handles the first.
    std::deque<std::string> m_strSent;
    QIcon m_hIcon;
    QMenu* m_pSystemMenu = nullptr;
    PageFactory m_pageFactory;
    int m_nBusy = 0;
    QElapsedTimer m_pumpClock;
};
