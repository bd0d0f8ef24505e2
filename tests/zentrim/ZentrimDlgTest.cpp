// SPDX-License-Identifier: GPL-3.0-or-later
// The main window and the page base, driven through their widgets on the simulated carrier.
#include "ZentrimDlgTest.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <vector>

#include "ActionWait.h"
#include "ControlIds.h"
#include "LogPane.h"
#include "ModuleLibrary.h"
#include "RynSim.h"
#include "RynVersion.h"
#include "TestPage.h"
#include "ZentrimApp.h"
#include "ZentrimDlg.h"

using rynsim::Carrier;
using rynsim::Link;

// Tests the main window and the page base through their widgets, with every tab built as a
// CTestPage on the simulated carrier. Each test runs in a fresh temporary folder that is also the
// current directory, and ZENTRIM_REGISTRY points the program's registry at a RYN7712.reg file
// there; WriteStore seeds that file before a start and StoreText reads back what the window saved.
// CTestWindow records the end status and start-up errors instead of ending the process or showing
// boxes, so a failed start can be checked in place. Actions run on a worker, and WaitForActions
// lets their end reach the log before the lines are compared; some tests start the built programs
// as child processes to see how a start fails.
class CTestWindow : public CZentrimDlg {
public:
    CTestWindow()
        : CZentrimDlg(nullptr, [](zentrim::ModelId model, IPageHost* host, IFRynFPGA* module) {
              return new CTestPage(model, host, module);
          }) {}
    // Valid only because the factory above builds every page as a CTestPage.
    CTestPage* TestPage(uint32_t index) const { return static_cast<CTestPage*>(Page(index)); }

    // Stays -1 unless the window asked to end the process.
    int m_nEndStatus = -1;
    std::vector<std::string> m_errors;

protected:
    void EndProcess(int status) override { m_nEndStatus = status; }
    void ShowStartupError(const std::string& text) override { m_errors.push_back(text); }
};

namespace {

// Prefixed to every store file WriteStore writes, as the first lines of a registry export.
const char* const kHeader = "Windows Registry Editor Version 5.00\n\n";

QStringList PaneLines(const CZentrimDlg& window) {
    // The pane breaks lines with '\n' where the host's text uses "\r\n", so a leading "\r\n\r\n"
    // shows up as two empty entries.
    return window.LogPane()->Text().split('\n');
}

template <typename T = QPushButton>
T* Control(const QWidget* parent, int id) {
    T* control = FindControl<T>(parent, id);
    if (control == nullptr) {
        // Aborts the whole run, since every step after a missing control would act on nothing.
        qFatal("no control %d", id);
    }
    return control;
}

// Runs fn on the next modal window that opens (then closes it if fn left it open).
void OnNextModal(std::function<void(QWidget*)> fn) {
    // Polls every 10 ms from the event loop that the modal's own exec keeps running, and deletes
    // itself after the first modal it sees.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            fn(modal);
            // Accepts the dialog if fn left it open, so the exec that opened it returns.
            if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible()) {
                static_cast<QDialog*>(dialog)->accept();
            }
        }
    });
    timer->start();
}

// Types a path into a file dialog and closes it as accepted. selectFile() and accept() both ask
// the dialog's file model, which fills in on another thread and may not know the directory yet,
// so the test would depend on timing; the typed name is what the window reads back.
void TypeFileName(QFileDialog* dialog, const QString& path) {
    // QVERIFY fails when the dialog has no child with this object name.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(name);
    name->setText(path);
    static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
}

// Returns the library's exception text for opening board 0, or "" when it opened, so tests can
// expect the window's message without repeating that text.
std::string LibraryTextForOpen() {
    try {
        IFRynFPGA* object = ryntest::BuiltLibrary().Open(0);
        ryntest::BuiltLibrary().Close(object);
    } catch (const RYNExc& error) {
        return error.szText;
    }
    return "";
}

}  // namespace

ZentrimDlgTest::ZentrimDlgTest() = default;
ZentrimDlgTest::~ZentrimDlgTest() = default;

void ZentrimDlgTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Set before any window starts, so every start and save in the test uses this file.
    qputenv("ZENTRIM_REGISTRY", (m_dir->path() + "/RYN7712.reg").toUtf8());
    m_home = QDir::currentPath();
    // Relative paths such as out.txt land in the temporary folder; cleanup restores the old
    // directory before the folder is removed.
    QDir::setCurrent(m_dir->path());
    rynsim::ResetWorld();
}

void ZentrimDlgTest::cleanup() {
    m_window.reset();
    ryntest::BuiltLibrary().Close(nullptr);
    QDir::setCurrent(m_home);
    qunsetenv("ZENTRIM_REGISTRY");
    m_dir.reset();
}

void ZentrimDlgTest::WriteStore(const QString& text) {
    QFile file(m_dir->path() + "/RYN7712.reg");
    // Truncate makes each call replace the whole store, always after the header.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write((kHeader + text).toUtf8());
}

QString ZentrimDlgTest::StoreText() const {
    QFile file(m_dir->path() + "/RYN7712.reg");
    // Empty when nothing has been stored yet.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

CTestWindow* ZentrimDlgTest::Start() {
    m_window = std::make_unique<CTestWindow>();
    // A failed start still keeps the window in m_window, so the test can read m_nEndStatus and
    // m_errors.
    if (!m_window->OnInitDialog()) {
        return nullptr;
    }
    return m_window.get();
}

// ---------------------------------------------------------------------------------------------
// Start-up

void ZentrimDlgTest::startupInsertsTheTabsLoadsTheSettingsAndInstallsTheCallbacks() {
    // Only RYN427 gets a stored Bytes, so its page shows 4096 while the others keep the default
    // 16.
    WriteStore(
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\RYN7712\\Zentrim\\RYN427]\n"
        "\"Bytes\"=\"4096\"\n");
    CTestWindow* window = Start();
    QVERIFY(window);
    // One tab per paged model of the model table, in its order, with the row's label and page.
    QCOMPARE(window->Tabs()->count(), 5);
    QCOMPARE(zentrim::kPageCount, 5u);
    const char* labels[] = {"RYN412", "RYN427", "RYN448", "RYN455", "RYN479"};
    for (int i = 0; i < 5; ++i) {
        const zentrim::ModelRow& row = zentrim::Row(zentrim::kPagedModels[static_cast<size_t>(i)]);
        QCOMPARE(row.label, labels[i]);
        QCOMPARE(window->Tabs()->tabText(i), QString(row.label));
        CTestPage* page = window->TestPage(static_cast<uint32_t>(i));
        QVERIFY(page);
        QCOMPARE(page->m_model, row.id);
        QCOMPARE(page->TemplateId(), row.pageTemplateId);
        QCOMPARE(page->m_pModule, window->ModuleObject(static_cast<uint32_t>(i)));
        QVERIFY(page->m_pModule);
        QCOMPARE(page->parentWidget(), FindControl<QWidget>(window, IDC_TAB_PAGES));
        // Only the first page is shown after a start.
        QCOMPARE(page->isVisibleTo(window), i == 0);
        // The page's own start-up, then the stored settings over its defaults.
        const std::vector<std::string> expected = {"EnableParameters(true)", "EnableActions(true)",
                                                   "SetDefaultValues", "ReadParameters",
                                                   "LoadSettings"};
        // Stored settings are loaded last, over the defaults the page set itself.
        QCOMPARE(page->m_calls, expected);
        // Its words are reported: the session's callback is installed.
        SendCallback fn = nullptr;
        void* context = nullptr;
        page->m_pModule->GetCallback(&fn, &context);
        QVERIFY(fn != nullptr);
        QVERIFY(context != nullptr);
    }
    QCOMPARE(Control<QLineEdit>(window->TestPage(1), IDC_BYTES)->text(), QString("4096"));
    QCOMPARE(Control<QLineEdit>(window->TestPage(0), IDC_BYTES)->text(), QString("16"));
    QCOMPARE(window->Tabs()->currentIndex(), 0);
    SendCallback fn = nullptr;
    void* context = nullptr;
    window->GenericObject()->GetCallback(&fn, &context);
    // The generic object gets no callback; only the per-model objects do.
    QVERIFY(fn == nullptr);
}

void ZentrimDlgTest::aStoredTabSelectsItsPage_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("shown");  // -1: no page shown
    // Tab 9 is beyond the five pages: the tab bar stays at 0 but no page is shown; a Tab stored as
    // text is ignored.
    QTest::newRow("3 shows the RYN455 page") << "\"Tab\"=dword:00000003" << 3 << 3;
    QTest::newRow("9 hides every page") << "\"Tab\"=dword:00000009" << 0 << -1;
    QTest::newRow("stored as text: ignored") << "\"Tab\"=\"3\"" << 0 << 0;
    QTest::newRow("none") << "" << 0 << 0;
}

void ZentrimDlgTest::aStoredTabSelectsItsPage() {
    QFETCH(QString, stored);
    QFETCH(int, selected);
    QFETCH(int, shown);
    WriteStore("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\RYN7712\\Zentrim]\n" + stored + "\n");
    CTestWindow* window = Start();
    QVERIFY(window);
    QCOMPARE(window->Tabs()->currentIndex(), selected);
    for (uint32_t i = 0; i < 5; ++i) {
        QCOMPARE(window->TestPage(i)->isVisibleTo(window), static_cast<int>(i) == shown);
    }
    // Choosing a tab shows its page.
    window->Tabs()->setCurrentIndex(4);
    QVERIFY(window->TestPage(4)->isVisibleTo(window));
    QVERIFY(!window->TestPage(0)->isVisibleTo(window));
}

void ZentrimDlgTest::startupWithoutACarrierBoardShowsTheErrorAndEnds() {
    rynsim::SetBoardCount(Carrier::kPci, 0);
    const std::string text = LibraryTextForOpen();
    QVERIFY(!text.empty());
    // Start returns nullptr, the status 1 is recorded and the message names the library's own
    // text.
    QVERIFY(!Start());
    QCOMPARE(m_window->m_nEndStatus, 1);
    QCOMPARE(m_window->m_errors.size(), size_t{1});
    QCOMPARE(m_window->m_errors[0], "Error: " + text + ".\r\n This program will terminate.");
    // A failed start inserts no tabs.
    QCOMPARE(m_window->Tabs()->count(), 0);
}

// The last line a program wrote; Qt may warn about its environment before it (XDG_RUNTIME_DIR).
static QString LastLine(const QByteArray& output) {
    // SkipEmptyParts keeps a trailing newline from making an empty last line.
    const QStringList lines = QString::fromUtf8(output).split('\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last();
}

void ZentrimDlgTest::startupFailuresEndTheProcessWithStatusOne_data() {
    QTest::addColumn<QString>("library");  // copied beside the program; "" for none
    QTest::addColumn<QString>("simConfig");
    QTest::addColumn<QString>("text");
    QTest::newRow("no library") << ""
                                << ""
                                << "Could not find RynFPGA.dll";
    QTest::newRow("a library lacking only Ryn436Close")
        << "fakes/libFakeRynFPGA_without_Ryn436Close.so"
        << ""
        << "Could not locate Ryn436Close() function.";
    // The world is changed here only to get the library's text for the no-board row, then reset so
    // that setting does not carry into other tests.
    rynsim::ResetWorld();
    rynsim::SetBoardCount(Carrier::kPci, 0);
    // The child process gets the same no-board setting from the RYNSIM_CONFIG file written below.
    QTest::newRow("no carrier board") << "libRynFPGA.so"
                                      << "[pci]\nboards = 0\n"
                                      << QString::fromStdString(LibraryTextForOpen());
    rynsim::ResetWorld();
}

void ZentrimDlgTest::startupFailuresEndTheProcessWithStatusOne() {
    QFETCH(QString, library);
    QFETCH(QString, simConfig);
    QFETCH(QString, text);
    QVERIFY(!text.isEmpty());
    const QString bin = ryntest::BinaryDir().c_str();
    const QString dir = m_dir->path() + "/program/";
    QVERIFY(QDir().mkpath(dir));
    // The probe gets a folder of its own, so it finds only the library copied beside it.
    QVERIFY(QFile::copy(bin + "ZentrimStartupProbe", dir + "ZentrimStartupProbe"));
    if (!library.isEmpty()) {
        // Under the name the program loads, with the simulated drivers in its private folder.
        const QString drivers = dir + "rynfpga/sim/";
        QVERIFY(QDir().mkpath(drivers));
        QVERIFY(QFile::copy(bin + library, dir + "libRynFPGA.so." RYN_ABI_VERSION));
        QVERIFY(QFile::copy(bin + "rynfpga/sim/libRynDrv.so", drivers + "libRynDrv.so"));
        QVERIFY(QFile::copy(bin + "rynfpga/sim/libRynDrvUsb.so", drivers + "libRynDrvUsb.so"));
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Offscreen, the probe can start without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    if (!simConfig.isEmpty()) {
        QFile config(m_dir->path() + "/sim.conf");
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(simConfig.toUtf8());
        config.close();
        environment.insert("RYNSIM_CONFIG", config.fileName());
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(dir + "ZentrimStartupProbe", {});
    // Waits up to 60 seconds for the child to end.
    QVERIFY(program.waitForFinished(60000));
    const QString said = QString::fromUtf8(program.readAllStandardOutput());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    // Offscreen nobody could answer a message box: the text is one line on standard error.
    QCOMPARE(said, QString());
    QCOMPARE(LastLine(program.readAllStandardError()),
             "Error: " + text + ". This program will terminate.");
}

void ZentrimDlgTest::withoutAWindowSystemTheStartSaysWhyAndEnds_data() {
    QTest::addColumn<bool>("withLibrary");
    QTest::addColumn<QString>("said");
    QTest::newRow("no library") << false
                                << "Error: Could not find RynFPGA.dll. This program will "
                                   "terminate.";
    QTest::newRow("a working start") << true
                                     << "Zentrim: no display to show the window on (DISPLAY and "
                                        "WAYLAND_DISPLAY are not set; QT_QPA_PLATFORM=offscreen "
                                        "runs it without showing it)";
}

void ZentrimDlgTest::withoutAWindowSystemTheStartSaysWhyAndEnds() {
    QFETCH(bool, withLibrary);
    QFETCH(QString, said);
    const QString bin = ryntest::BinaryDir().c_str();
    // The program itself, alone in a folder or as built.
    QString program = bin + "Zentrim";
    if (!withLibrary) {
        program = m_dir->path() + "/Zentrim";
        QVERIFY(QFile::copy(bin + "Zentrim", program));
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With no display variables and no platform chosen, the program has no window system to start
    // on.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(name);
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_dir->path());
    process.start(program, {});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(LastLine(process.readAllStandardError()), said);
}

// ---------------------------------------------------------------------------------------------
// Reset and send notifications

void ZentrimDlgTest::resetLeavesExactlyItsLines() {
    CTestWindow* window = Start();
    QVERIFY(window);
    // A line logged before the reset, which the reset's log must not keep.
    window->ActionHost()->AddLog("earlier");
    window->TestPage(2)->m_calls.clear();
    Control(window, IDC_RESET)->click();
    QVERIFY(WaitForActions());
    QCOMPARE(PaneLines(*window),
             QStringList({"", "", "Resetting TIM and carrier board ...", "Done"}));
    QCOMPARE(window->ActionHost()->LogText(),
             std::string("\r\n\r\nResetting TIM and carrier board ...\r\nDone"));
    QCOMPARE(rynsim::Counters(Carrier::kPci, 0).resetCarrier, 1u);
    QCOMPARE(rynsim::Counters(Carrier::kPci, 0).resetModule, 1u);
    // Each page is disabled while the reset runs and enabled again after it.
    const std::vector<std::string> expected = {"EnableParameters(false)", "EnableActions(false)",
                                               "EnableParameters(true)", "EnableActions(true)"};
    QCOMPARE(window->TestPage(2)->m_calls, expected);
}

void ZentrimDlgTest::aFailingResetIsReportedAndThePagesComeBack() {
    CTestWindow* window = Start();
    QVERIFY(window);
    rynsim::OperationError failure;
    failure.code = 0x000B0004;
    failure.text = "module reset refused";
    // The module reset fails with this text, which the log shows after ERROR:.
    rynsim::SetOperationError(Carrier::kPci, 0, rynsim::Operation::kResetModule, failure);
    Control(window, IDC_RESET)->click();
    QVERIFY(WaitForActions());
    QCOMPARE(PaneLines(*window), QStringList({"", "", "Resetting TIM and carrier board ...",
                                              "ERROR: module reset refused"}));
    // After the failure the pages are enabled again and the host is free.
    QVERIFY(Control(window->TestPage(0), IDC_CONFIGURE_FPGA)->isEnabled());
    QVERIFY(Control<QLineEdit>(window->TestPage(0), IDC_BITSTREAM)->isEnabled());
    QVERIFY(!window->ActionHost()->IsBusy());
}

void ZentrimDlgTest::aSentWordIsLoggedWithItsModel() {
    CTestWindow* window = Start();
    QVERIFY(window);
    window->ActionHost()->ClearLog();
    window->ModuleObject(3)->WriteRegister(0x000000C7);  // goes out as 0x100000C7
    window->ModuleObject(0)->WriteRegister(0x00010002);
    QVERIFY(WaitForActions());
    QCOMPARE(PaneLines(*window),
             QStringList({"", "Sending to RYN455: 0x100000c7", "Sending to RYN412: 0x10010002"}));
}

// Sends a second word from inside the handling of the first notification's command, before the
// window has logged the first.
class SecondWordInjector : public QObject {
public:
    explicit SecondWordInjector(CZentrimDlg* window) : m_window(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Fires on the first user-type event delivered to the action host, which is the first
        // word's notification, and sends the second word once, before that notification is
        // handled.
        if (watched == m_window->ActionHost() && event->type() >= QEvent::User && !m_bDone) {
            m_bDone = true;
            m_window->ModuleObject(3)->WriteRegister(2);
        }
        // Returning false lets the event reach the action host as usual.
        return false;
    }

private:
    CZentrimDlg* m_window;
    bool m_bDone = false;
};

void ZentrimDlgTest::twoNotificationsBeforeTheFirstIsHandledAreBothLoggedOnce() {
    CTestWindow* window = Start();
    QVERIFY(window);
    window->ActionHost()->ClearLog();
    SecondWordInjector injector(window);
    window->ActionHost()->installEventFilter(&injector);
    window->ModuleObject(3)->WriteRegister(1);
    QVERIFY(WaitForActions());
    window->ActionHost()->removeEventFilter(&injector);
    // Both words appear once each and in sending order, although the second was sent before the
    // first was logged.
    QCOMPARE(PaneLines(*window),
             QStringList({"", "Sending to RYN455: 0x10000001", "Sending to RYN455: 0x10000002"}));
}

// ---------------------------------------------------------------------------------------------
// OK and Cancel

void ZentrimDlgTest::okSavesEveryPageAndTheTabAndCancelSavesNothing() {
    CTestWindow* window = Start();
    QVERIFY(window);
    window->show();
    Control<QLineEdit>(window->TestPage(3), IDC_BITSTREAM)->setText("changed.bit");
    window->Tabs()->setCurrentIndex(2);
    // Cancel must leave the store's text exactly as it was.
    const QString before = StoreText();
    Control(window, IDCANCEL)->click();
    QVERIFY(!window->isVisible());
    QCOMPARE(window->result(), int(QDialog::Rejected));
    QCOMPARE(StoreText(), before);

    // Replacing m_window destroys the first window.
    window = Start();
    QVERIFY(window);
    window->show();
    for (uint32_t i = 0; i < 5; ++i) {
        Control<QLineEdit>(window->TestPage(i), IDC_BITSTREAM)
            ->setText(QString("page%1.bit").arg(i));
    }
    window->Tabs()->setCurrentIndex(2);
    Control(window, IDOK)->click();
    QCOMPARE(window->result(), int(QDialog::Accepted));
    const QString stored = StoreText();
    const char* labels[] = {"RYN412", "RYN427", "RYN448", "RYN455", "RYN479"};
    for (int i = 0; i < 5; ++i) {
        const QString key = QString(
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\RYN7712\\Zentrim\\%1]\n"
                                "\"Bitstream\"=\"page%2.bit\"\n")
                                .arg(labels[i])
                                .arg(i);
        QVERIFY2(stored.contains(key), qPrintable(stored));
        QCOMPARE(window->TestPage(static_cast<uint32_t>(i))->m_calls.back(),
                 std::string("SaveSettings"));
    }
    // The selected tab is stored as a DWORD under the program's key.
    QVERIFY2(stored.contains("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\RYN7712\\Zentrim]\n"
                             "\"Tab\"=dword:00000002\n"),
             qPrintable(stored));
}

// ---------------------------------------------------------------------------------------------
// Flows

void ZentrimDlgTest::configureFpgaLogsItsLinesAndLocksTheBitstreamMeanwhile() {
    QFile bit(m_dir->path() + "/design.bit");
    QVERIFY(bit.open(QIODevice::WriteOnly));
    // The explicit length keeps the bytes after the embedded NUL.
    bit.write(QByteArray("header\0\x01", 8) + QByteArray("\xFF\x12\x34"));
    bit.close();
    CTestWindow* window = Start();
    QVERIFY(window);
    CTestPage* page = window->TestPage(1);
    Control<QLineEdit>(page, IDC_BITSTREAM)->setText(bit.fileName());
    Control<QCheckBox>(page, IDC_QUICK_CONFIGURATION)->setChecked(false);
    window->ActionHost()->AddLog("earlier");
    std::vector<bool> during;
    // Runs on the first event loop pass after the click, which comes while the configuration is
    // running, and records each control's enabled state then.
    QTimer::singleShot(0, [&] {
        for (int id : {IDC_BITSTREAM, IDC_QUICK_CONFIGURATION, IDC_SAVE_FILE, IDC_BYTES,
                       IDC_DEFAULT_VALUES, IDC_CONFIGURE_FPGA, IDC_ACQUIRE_DATA}) {
            during.push_back(page->GetDlgItem(id)->isEnabled());
        }
    });
    page->m_states.clear();
    Control(page, IDC_CONFIGURE_FPGA)->click();
    QVERIFY(WaitForActions());
    QCOMPARE(PaneLines(*window),
             QStringList({"", "", "* Configuring FPGA ...", "FPGA configured successfully"}));
    // The page gets one state when the configuration starts and another when it ends.
    QCOMPARE(page->m_states, std::vector<uint32_t>({1, 0}));
    // During configuration the bitstream and Quick Configuration are locked, as are Configure and
    // Acquire, while the save file, byte count and Default Values stay enabled.
    QCOMPARE(during, std::vector<bool>({false, false, true, true, true, false, false}));
    QCOMPARE(rynsim::LastConfiguration(Carrier::kPci, 0).loads, 1u);
    QVERIFY(Control(page, IDC_CONFIGURE_FPGA)->isEnabled());

    Control<QLineEdit>(page, IDC_BITSTREAM)->clear();
    Control(page, IDC_CONFIGURE_FPGA)->click();
    QVERIFY(WaitForActions());
    const QStringList lines = PaneLines(*window);
    // With no file named, the log holds six lines: the library's reason on the fifth and the
    // page's own on the last.
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines.mid(0, 4),
             QStringList({"", "", "* Configuring FPGA ...", "ERROR: FPGA configuration failed:"}));
    QVERIFY(!lines[4].isEmpty());
    // The file and the system's reason beside the library's text.
    QCOMPARE(lines[5], QString("No file was given"));

    // A file that is there but holds no bitstream is named.
    QFile junk(m_dir->path() + "/junk.bit");
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("no bitstream here");
    junk.close();
    Control<QLineEdit>(page, IDC_BITSTREAM)->setText(junk.fileName());
    Control(page, IDC_CONFIGURE_FPGA)->click();
    QVERIFY(WaitForActions());
    QCOMPARE(PaneLines(*window).last(), "File: " + junk.fileName());
}

void ZentrimDlgTest::readAndStoreFlowsLogTheirHeadingsAndResults() {
    CTestWindow* window = Start();
    QVERIFY(window);
    CTestPage* page = window->TestPage(0);
    // Four bytes wait on the comport and two on QLK, one read's worth each below.
    rynsim::QueueBytes(Carrier::kPci, 0, Link::kComport, {1, 0, 2, 0});
    rynsim::QueueBytes(Carrier::kPci, 0, Link::kQlk, {3, 0});
    window->ActionHost()->ClearLog();
    // A line the page logs before StartAction stays in the pane; StartAction itself does not clear
    // it.
    page->AddLog("page line");
    uint16_t samples[2] = {};
    std::vector<int> results;
    QVERIFY(window->ActionHost()->StartAction(
        [&](zentrim::ActionContext& context) {
            results.push_back(context.ReadData(samples, 4, 0));
            results.push_back(context.ReadData(samples, 2, 1));
            results.push_back(context.StoreData("out.txt", samples, 4, 16));
            // A folder that does not exist makes the store fail with 1 and an error line.
            results.push_back(context.StoreData("no/such/dir/out.txt", samples, 4, 16));
            return 0;
        },
        {}));
    QVERIFY(WaitForActions());
    QCOMPARE(results, std::vector<int>({0, 0, 0, 1}));
    const QStringList lines = PaneLines(*window);
    QCOMPARE(lines.mid(0, 13),
             QStringList({"", "page line", "", "* Read data from the host comport ...", "Done.", "",
                          "* Read data from QLK ...", "Done.", "", "* Store data to file ...",
                          "Done.", "", "* Store data to file ..."}));
    QCOMPARE(lines.value(13), QString("ERROR: Cannot store data:"));
    // The fifteenth line holds the reason after the error line.
    QCOMPARE(lines.size(), 15);
    QVERIFY(QFile::exists(m_dir->path() + "/out.txt"));
}

void ZentrimDlgTest::aReadThatGetsNoBytesEnds() {
    WriteStore(
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\RYN7712\\Zentrim]\n"
        "\"ReadTimeoutBase\"=dword:0000012c\n");
    CTestWindow* window = Start();
    QVERIFY(window);
    rynsim::LinkFault silent;
    silent.neverAnswers = true;
    rynsim::SetLinkFault(Carrier::kPci, 0, Link::kQlk, silent);
    window->ActionHost()->ClearLog();
    std::vector<uint8_t> buffer(64);
    int result = -1;
    QVERIFY(window->ActionHost()->StartAction(
        [&](zentrim::ActionContext& context) {
            result = context.ReadData(buffer.data(), 64, 1);
            return result;
        },
        {}));
    QVERIFY(WaitForActions());
    QCOMPARE(result, 1);
    QCOMPARE(PaneLines(*window),
             QStringList({"", "", "* Read data from QLK ...", "ERROR: Cannot read data:",
                          "The transmission (comport or QLK) has been timed out.",
                          "No byte came: the module may not be configured"}));
    // The generic object's timeout is back at 0 once the read has ended.
    QCOMPARE(window->GenericObject()->GetTimeout(), 0u);
}

void ZentrimDlgTest::whileAnOperationRunsEveryOtherActionIsRefused() {
    CTestWindow* window = Start();
    QVERIFY(window);
    window->show();
    rynsim::QueueBytes(Carrier::kPci, 0, Link::kComport, std::vector<uint8_t>(16, 1));
    CTestPage* page = window->TestPage(0);
    CTestPage* other = window->TestPage(1);
    other->m_calls.clear();
    bool stillOpen = false;
    // Runs inside the first acquisition's click, right after it started, while the host is busy;
    // every click here must start nothing.
    page->m_actionHook = [&] {
        QVERIFY(window->ActionHost()->IsBusy());
        Control(window, IDC_RESET)->click();
        Control(other, IDC_DEFAULT_VALUES)->click();
        Control(other, IDC_ACQUIRE_DATA)->click();
        Control(other, IDC_CONFIGURE_FPGA)->click();
        Control(window, IDOK)->click();
        Control(window, IDCANCEL)->click();
        window->close();
        QTest::keyClick(window, Qt::Key_Escape);
        // Closing the window and Escape are refused as well, so the window is still visible.
        stillOpen = window->isVisible();
    };
    Control(page, IDC_ACQUIRE_DATA)->click();
    QVERIFY(WaitForActions());
    QVERIFY(stillOpen);
    // Only the refused acquisition was recorded: Default Values never reached SetDefaultValues.
    QCOMPARE(other->m_calls, std::vector<std::string>({"AcquireRefused"}));
    QCOMPARE(rynsim::Counters(Carrier::kPci, 0).resetCarrier, 0u);
    QCOMPARE(rynsim::LastConfiguration(Carrier::kPci, 0).loads, 0u);
    QCOMPARE(PaneLines(*window).last(), QString("Acquisition done."));
    QVERIFY(!window->ActionHost()->IsBusy());
    // Once it has ended, the window takes the next action.
    Control(window, IDC_RESET)->click();
    QVERIFY(WaitForActions());
    QCOMPARE(rynsim::Counters(Carrier::kPci, 0).resetCarrier, 1u);
}

// The host's own rule, which the pages and Reset also check before they start: one action from
// its start until its end has been shown, and its end comes after every line it logged.
void ZentrimDlgTest::theHostTakesOneActionUntilItsEndHasBeenShown() {
    CTestWindow* window = Start();
    QVERIFY(window);
    CActionHost* host = window->ActionHost();
    host->ClearLog();
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        expected += "\r\nline " + std::to_string(i);
    }
    int dones = 0;
    std::string logAtDone;
    QVERIFY(host->StartAction(
        [](zentrim::ActionContext& context) {
            for (int i = 0; i < 200; ++i) {
                context.AppendLog("line " + std::to_string(i));
            }
            return 0;
        },
        [&](const zentrim::ActionResult&) {
            ++dones;
            logAtDone = host->LogText();
        }));
    // The worker is free again, but the window has not shown the end yet.
    window->GetSession()->Wait();
    std::atomic<bool> secondRan{false};
    // A second action is refused even with the worker idle, because the first one's end has not
    // been shown.
    QVERIFY(!host->StartAction(
        [&](zentrim::ActionContext&) {
            secondRan = true;
            return 0;
        },
        [&](const zentrim::ActionResult&) { ++dones; }));
    QVERIFY(host->IsBusy());
    QVERIFY(WaitForActions());
    QVERIFY(!secondRan);
    QCOMPARE(dones, 1);
    // The end callback saw all 200 lines, so it ran after every line was logged.
    QCOMPARE(logAtDone, expected);
    QCOMPARE(host->LogText(), expected);
}

// ---------------------------------------------------------------------------------------------
// Services

void ZentrimDlgTest::numberFieldsTakeTheirDefaultAndTheLeadingNumber() {
    CTestWindow* window = Start();
    QVERIFY(window);
    CTestPage* page = window->TestPage(0);
    QLineEdit edit;
    // An empty field gives the default and is filled with it.
    QCOMPARE(page->GetEditInt(&edit, "1024"), 1024);
    QCOMPARE(edit.text(), QString("1024"));
    edit.setText("12abc");
    // Only the leading number counts, and the field keeps what was typed.
    QCOMPARE(page->GetEditInt(&edit, "1024"), 12);
    QCOMPARE(edit.text(), QString("12abc"));
    edit.setText("5000000000");
    // 5000000000 is beyond the int range and is clamped to 2147483647.
    QCOMPARE(page->GetEditInt(&edit, "0"), 2147483647);
    edit.clear();
    QCOMPARE(page->GetEditFloat(&edit, "2.5"), 2.5f);
    page->SetEditFloat(&edit, 101.0f);
    // Floats are written with two decimals.
    QCOMPARE(edit.text(), QString("101.00"));
    page->SetEditInt(&edit, -3);
    QCOMPARE(edit.text(), QString("-3"));
}

void ZentrimDlgTest::browsingOffersTheFiltersAndKeepsTheFieldWhenCancelled() {
    CTestWindow* window = Start();
    QVERIFY(window);
    CTestPage* page = window->TestPage(0);
    QLineEdit* bitstream = Control<QLineEdit>(page, IDC_BITSTREAM);
    bitstream->setText("kept.bit");
    const QString chosen = m_dir->path() + "/not yet there.app";
    QStringList filters;
    bool saveDialog = false;
    OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        filters = dialog->nameFilters();
        dialog->reject();
    });
    Control(page, IDC_BROWSE_BITSTREAM)->click();
    // Cancelling the dialog leaves the field as it was.
    QCOMPARE(bitstream->text(), QString("kept.bit"));
    QCOMPARE(filters,
             QStringList({"Diamond Application (*.app)", "Bitstream (*.bit)", "All files (*.*)"}));

    OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        TypeFileName(dialog, chosen);
    });
    Control(page, IDC_BROWSE_BITSTREAM)->click();
    // A name that does not exist yet is still taken.
    QCOMPARE(bitstream->text(), chosen);

    OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        filters = dialog->nameFilters();
        saveDialog = dialog->acceptMode() == QFileDialog::AcceptSave;
        TypeFileName(dialog, m_dir->path() + "/data.txt");
    });
    Control(page, IDC_BROWSE_SAVE_FILE)->click();
    QCOMPARE(filters, QStringList({"Text (*.txt)", "All files (*.*)"}));
    // The save-file browser opens in save mode with its own filters.
    QVERIFY(saveDialog);
    QCOMPARE(Control<QLineEdit>(page, IDC_SAVE_FILE)->text(), m_dir->path() + "/data.txt");
}

void ZentrimDlgTest::pageStatesEnableWhatTheirStateAllows() {
    CTestWindow* window = Start();
    QVERIFY(window);
    CTestPage* page = window->TestPage(4);
    auto enabled = [page] {
        std::vector<bool> states;
        for (int id : {IDC_BITSTREAM, IDC_QUICK_CONFIGURATION, IDC_SAVE_FILE, IDC_DEFAULT_VALUES,
                       IDC_CONFIGURE_FPGA, IDC_ACQUIRE_DATA}) {
            states.push_back(page->GetDlgItem(id)->isEnabled());
        }
        return states;
    };
    const std::vector<bool> none(6, false);
    const std::vector<bool> all(6, true);
    page->SetPageState(kPageConfiguringConverters);
    QCOMPARE(enabled(), none);
    // An unknown state leaves the controls as the last state set them.
    page->SetPageState(7);  // not a state: nothing changes
    QCOMPARE(enabled(), none);
    page->SetPageState(kPageIdle);
    QCOMPARE(enabled(), all);
    page->SetPageState(kPageAcquiring);
    QCOMPARE(enabled(), none);
    page->SetPageState(kPageConfiguringFpga);
    QCOMPARE(enabled(), std::vector<bool>({false, false, true, true, false, false}));
}

void ZentrimDlgTest::aPageWithoutMainWindowGetsTheFailureValues() {
    // A page with no host or module: every service returns its empty or false value and logging
    // does nothing visible.
    CTestPage page(zentrim::ModelId::kRyn412, nullptr, nullptr);
    page.Create(nullptr);
    QCOMPARE(page.BrowseBitstream(), std::string());
    QCOMPARE(page.BrowseTextFile(), std::string());
    QCOMPARE(page.GetCurrentDir(), std::string());
    QCOMPARE(page.GetInstallDir(), std::string());
    QVERIFY(!page.IsBusy());
    page.AddLog("nothing");
    // Its actions do nothing: no state change, no read.
    page.m_states.clear();
    page.OnAcquireData();
    Control(&page, IDC_CONFIGURE_FPGA)->click();
    // Its actions change no state and leave Acquire enabled.
    QVERIFY(page.m_states.empty());
    QVERIFY(Control(&page, IDC_ACQUIRE_DATA)->isEnabled());
}

void ZentrimDlgTest::theProgramNamesItself() {
    // Constructing the application sets its name, version, desktop file name and icon.
    CZentrimApp app;
    QCOMPARE(QCoreApplication::applicationName(), QString("Zentrim"));
    QCOMPARE(QCoreApplication::applicationVersion(), QString(RYN_VERSION));
    QCOMPARE(QGuiApplication::desktopFileName(), QString("com.vantrel.Zentrim"));
    QVERIFY(!QApplication::windowIcon().isNull());
}

void ZentrimDlgTest::theAboutBoxOpensFromTheWindowMenu() {
    CTestWindow* window = Start();
    QVERIFY(window);
    window->show();
    QAction* last = window->SystemMenu()->actions().last();
    QCOMPARE(last->text(), QString("&About Zentrim..."));
    QCOMPARE(last->data().toUInt(), 0x0010u);
    QString title;
    QStringList texts;
    QStringList cutOff;
    OnNextModal([&](QWidget* modal) {
        title = modal->windowTitle();
        for (QLabel* label : modal->findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) {
                texts << label->text();
                // Every text shows whole within its label.
                const QRect needed = label->fontMetrics().boundingRect(
                    label->contentsRect(), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                    label->text());
                if (!label->contentsRect().contains(needed)) {
                    cutOff << label->text();
                }
            }
        }
        QVERIFY(FindControl<QPushButton>(modal, IDOK));
    });
    last->trigger();
    QCOMPARE(title, QString("About Zentrim"));
    QVERIFY(texts.contains("Zentrim Version " RYN_VERSION));
    // The box shows exactly two non-empty labels.
    QCOMPARE(texts.size(), 2);
    QCOMPARE(cutOff, QStringList());
}

void ZentrimDlgTest::helpWithoutItsFileSaysSo() {
    // An installation folder without the guide.
    WriteStore("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\RYN7712]\n\"InstallDir\"=\"" +
               m_dir->path() + "/\"\n");
    CTestWindow* window = Start();
    QVERIFY(window);
    QString title;
    QString text;
    OnNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
    });
    Control(window, IDC_HELP_BUTTON)->click();
    QCOMPARE(title, QString("Error"));
    QCOMPARE(text, QString("Cannot open the help file"));
}

void ZentrimDlgTest::directoriesUseThisPlatformsSeparator() {
    WriteStore(
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\RYN7712]\n\"InstallDir\"=\"/opt/ryn7712\"\n");
    CTestWindow* window = Start();
    QVERIFY(window);
    CTestPage* page = window->TestPage(0);
    QCOMPARE(QString::fromStdString(page->GetCurrentDir()), QDir::currentPath() + "/");
    // InstallDir is returned as stored, with no separator added, while the current directory ends
    // with one.
    QCOMPARE(page->GetInstallDir(), std::string("/opt/ryn7712"));
    // The store is rewritten after the start, so GetInstallDir reads it again on each call.
    WriteStore(
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\RYN7712]\n\"InstallDir\"=hex(2):2f,6f,00\n");
    // Settings without a usable "InstallDir": the data folder installed with the program, which
    // the build tree has at the same place relative to the programs.
    QCOMPARE(page->GetInstallDir(), std::string(RYN_BUILD_DATA_DIR "/"));
}

void ZentrimDlgTest::theLogPaneKeepsEveryLine() {
    CTestWindow* window = Start();
    QVERIFY(window);
    window->show();
    window->ActionHost()->ClearLog();
    window->ActionHost()->AddLog("\r\n* Heading ...");
    QCOMPARE(PaneLines(*window), QStringList({"", "", "* Heading ..."}));
    for (int i = 0; i < 3000; ++i) {
        window->ActionHost()->AddLog("line " + std::to_string(i));
    }
    // All 3003 lines are kept: the heading's two breaks and three lines, then 3000 more.
    QCOMPARE(window->LogPane()->LineCount(), 3003);
    const QStringList lines = PaneLines(*window);
    QCOMPARE(lines[3], QString("line 0"));
    QCOMPARE(lines.last(), QString("line 2999"));
    // Each '\n' in the pane is "\r\n" in the host's text, so that text is longer by the number of
    // breaks, lines.size() - 1.
    QCOMPARE(window->ActionHost()->LogText().size(),
             static_cast<size_t>(window->LogPane()->Text().size() + lines.size() - 1));
}

// Enter applies a field and Escape does nothing: neither ends the program, saves or discards.
void ZentrimDlgTest::enterAndEscapeInAFieldLeaveTheWindowOpen() {
    CTestWindow* window = Start();
    QVERIFY(window);
    window->show();
    // Keys are sent only once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto* bytes = Control<QLineEdit>(window->TestPage(0), IDC_BYTES);
    bytes->setFocus();
    bytes->setText("77");
    const QString before = StoreText();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(bytes, key);
        QVERIFY(window->isVisible());
        // A result of 0 means the dialog has not been ended.
        QCOMPARE(window->result(), 0);
        QCOMPARE(bytes->text(), QString("77"));
        QCOMPARE(StoreText(), before);
    }
    // The field keeps the focus after all three keys.
    QVERIFY(bytes->hasFocus());
    // The buttons still do their work.
    Control(window, IDOK)->click();
    QVERIFY(!window->isVisible());
    QCOMPARE(window->result(), int(QDialog::Accepted));
}

// The log pane takes the room a larger window gives, the buttons keep to the corner, the window
// may be narrower than its template (for a screen at twice the scale), and OK keeps its size.
void ZentrimDlgTest::theWindowResizesAroundItsLogAndRemembersItsPlace() {
    CTestWindow* window = Start();
    QVERIFY(window);
    window->show();
    const QSize base = window->size();
    QVERIFY(window->minimumWidth() < base.width());
    // The window may be narrower than its start size but not lower.
    QCOMPARE(window->minimumHeight(), base.height());
    const QRect log = window->LogPane()->geometry();
    QWidget* ok = Control(window, IDOK);
    const QRect okBase = ok->geometry();

    window->resize(base + QSize(200, 100));
    // The log pane takes all of the added room, and OK moves with the bottom right corner by the
    // same amount.
    QCOMPARE(window->LogPane()->geometry(), log.adjusted(0, 0, 200, 100));
    QCOMPARE(ok->geometry(), okBase.translated(200, 100));
    // Narrowest: the log pane gives up width; no button of the bottom row covers another.
    window->resize(window->minimumSize());
    QVERIFY(window->LogPane()->width() > 0);
    QList<QWidget*> row;
    row << Control(window, IDC_RESET) << Control(window, IDC_HELP_BUTTON)
        << Control(window, IDCANCEL) << ok << window->StopButton() << window->ProgressBar();
    for (int i = 0; i < row.size(); ++i) {
        for (int j = i + 1; j < row.size(); ++j) {
            QVERIFY2(!row[i]->geometry().intersects(row[j]->geometry()),
                     qPrintable(row[i]->objectName() + " / " + row[j]->objectName()));
        }
        // Each control of the bottom row also stays inside the window.
        QVERIFY(window->rect().contains(row[i]->geometry()));
    }

    window->resize(base + QSize(120, 40));
    Control(window, IDOK)->click();
    const QString stored = StoreText();
    // Sizes are stored as 8-digit lowercase hex: a width of 760 is written as dword:000002f8.
    QVERIFY2(stored.contains(
                 QString("\"WindowWidth\"=dword:%1").arg(base.width() + 120, 8, 16, QChar('0'))),
             qPrintable(stored));
    QVERIFY(stored.contains(
        QString("\"WindowHeight\"=dword:%1").arg(base.height() + 40, 8, 16, QChar('0'))));
    QVERIFY(stored.contains("\"WindowX\"=dword:") && stored.contains("\"WindowY\"=dword:"));

    // The next start takes the stored size, within the screen's room.
    window = Start();
    QVERIFY(window);
    const QSize room = window->screen()->availableGeometry().size();
    // The next start takes the stored size, cut to the screen's available room and then raised to
    // the minimum size.
    QCOMPARE(window->size(),
             (base + QSize(120, 40)).boundedTo(room).expandedTo(window->minimumSize()));
    QVERIFY(window->width() <= std::max(room.width(), window->minimumWidth()));
}
