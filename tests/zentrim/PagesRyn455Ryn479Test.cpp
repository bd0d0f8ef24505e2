// SPDX-License-Identifier: GPL-3.0-or-later
// The Ryn455 and Ryn479 pages in the main window, driven through their widgets on the simulated
// carrier: the log pane, the files written and what the simulated module received and runs with.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <mutex>

#include "ActionWait.h"
#include "ControlIds.h"
#include "DlgRyn455.h"
#include "DlgRyn479.h"
#include "LogPane.h"
#include "ModuleLibrary.h"
#include "PageControls.h"
#include "RynSim.h"
#include "Session.h"
#include "ZentrimDlg.h"

using rynsim::Carrier;
using rynsim::Link;

namespace {

// These are the page indexes passed to the window's Page and ModuleObject for the two models'
// pages.
constexpr uint32_t kRyn455Index = 3;
constexpr uint32_t kRyn479Index = 4;

// Both start-up hooks are no-ops, so a failing OnInitDialog makes Start return null instead of
// ending the test process or opening a message box.
class CPagesWindow : public CZentrimDlg {
public:
    CPagesWindow() : CZentrimDlg(nullptr) {}

protected:
    void EndProcess(int) override {}
    void ShowStartupError(const std::string&) override {}
};

// A wrong id aborts the run through qFatal, so it cannot turn into a null dereference later. The
// default type is QLineEdit because most lookups here are text fields.
template <typename T = QLineEdit>
T* Control(const QWidget* page, int id) {
    T* control = FindControl<T>(page, id);
    if (control == nullptr) {
        qFatal("no control %d", id);
    }
    return control;
}

void Click(const QWidget* page, int id) {
    // Each flow a button starts must finish before the test reads the log, the files or the
    // simulated module. A QVERIFY failure here returns only from Click, and the calling test goes
    // on.
    Control<QPushButton>(page, id)->click();
    QVERIFY(WaitForActions());
}

QString Text(const QWidget* page, int id) {
    return Control(page, id)->text();
}

void SetText(const QWidget* page, int id, const QString& text) {
    Control(page, id)->setText(text);
}

// Capture files are split on CRLF, and empty pieces are dropped. A missing file gives an empty
// list, which only matches an expected empty list.
QStringList FileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
}

// The values are turned into decimal strings so they compare directly with FileLines output.
QStringList Numbers(const std::vector<uint32_t>& values) {
    QStringList lines;
    for (const uint32_t value : values) {
        lines << QString::number(value);
    }
    return lines;
}

// The last value each of the Ryn479 ADC's eight serial registers received.
std::vector<uint16_t> Ryn479AdcWords() {
    // Every word the module ever received is replayed. Bits 16 to 27 equal to 0x80B select the
    // register index from the low 16 bits, and 0x80C stores the low 16 bits there. For example,
    // 0x080B0007 then 0x080C0123 leaves adc[7] at 0x0123. Later writes overwrite earlier ones.
    // Indexes of 8 or more are ignored, and registers never written stay 0.
    std::vector<uint16_t> adc(8);
    uint32_t index = 0;
    for (const uint32_t word : rynsim::ReceivedCommandWords(Carrier::kPci, 0)) {
        const uint32_t address = (word >> 16) & 0xFFF;
        if (address == 0x80B) {
            index = word & 0xFFFF;
        } else if (address == 0x80C && index < 8) {
            adc[index] = static_cast<uint16_t>(word);
        }
    }
    return adc;
}

}  // namespace

// QTest calls init before and cleanup after each test slot, so every test gets a fresh temporary
// directory, settings file, simulated world and window. Because the Q_OBJECT class is defined in
// this .cpp, the moc include at the end of the file is required.
class PagesRyn455Ryn479Test : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void ryn455ConfiguresTheClockChipAndCapturesEveryByteItReads();
    void ryn455ConfigureAdcInTheWindowEqualsTheSessionsOwnRun();
    void ryn455DividerFieldTakesAtLeastTwoOnLeavingIt_data();
    void ryn455DividerFieldTakesAtLeastTwoOnLeavingIt();
    void ryn455VcxoRuleEnablesTheDivider();
    void ryn455NoBytesEndsInTheErrorLineAndLeavesTheFiles();
    void ryn455SavingThenLoadingRestoresEveryControl();
    void ryn479ConfigureAdcRequests648AndShowsTheFrequencySet();
    void ryn479DrdaAboveSevenIsSentAsSevenAndRewritten();
    void ryn479TestCaptureSplitsTheBytesIntoTwoFiles();
    void ryn479OneFileCaptureKeepsEveryByteAfterTheAvoidedOnes();
    void ryn479AFailedAcquisitionStillStops();
    void ryn479GainAndOffsetStayWithinTheirLimit();
    void ryn479SpinButtonsWrapAround();
    void ryn479SavingThenLoadingRestoresEveryControl();

private:
    // Start returns null when OnInitDialog fails, so tests can wrap it in QVERIFY.
    CZentrimDlg* Start(rynsim::Model model);
    QWidget* Page(uint32_t index) const { return m_window->Page(index); }
    QStringList Log() const { return m_window->LogPane()->Text().split('\n'); }
    // The absolute path matches the files the program writes under relative names, because init
    // makes this directory the working directory.
    QString Path(const QString& name) const { return m_dir->path() + "/" + name; }
    void WriteStore(const QString& text);
    QString StoreText() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CPagesWindow> m_window;
    QString m_home;
};

void PagesRyn455Ryn479Test::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The settings location must be set before any window is built, or the window would read and
    // write a settings file outside the test directory.
    qputenv("ZENTRIM_REGISTRY", Path("RYN7712.reg").toUtf8());
    // The old working directory is saved before switching, so cleanup can return to it.
    m_home = QDir::currentPath();
    QDir::setCurrent(m_dir->path());
    // The simulated world is reset for each test, so words, traces and faults from an earlier test
    // cannot leak in.
    rynsim::ResetWorld();
    rynsim::SetFreshModulesConfigured(true);
}

void PagesRyn455Ryn479Test::cleanup() {
    // The window goes first, so it no longer uses the module library or the settings file while
    // the library is closed and the directory is removed. The directory is deleted last, after the
    // working directory has moved out of it.
    m_window.reset();
    ryntest::BuiltLibrary().Close(nullptr);
    QDir::setCurrent(m_home);
    qunsetenv("ZENTRIM_REGISTRY");
    m_dir.reset();
}

CZentrimDlg* PagesRyn455Ryn479Test::Start(rynsim::Model model) {
    // The model must be placed on the first PCI slot before the window is built, so that
    // OnInitDialog finds that module.
    rynsim::SetModel(Carrier::kPci, 0, model);
    m_window = std::make_unique<CPagesWindow>();
    if (!m_window->OnInitDialog()) {
        return nullptr;
    }
    return m_window.get();
}

// The settings file is replaced by the registry-export header followed by text. Truncate drops any
// older content. This must run before Start for the window to load it.
void PagesRyn455Ryn479Test::WriteStore(const QString& text) {
    QFile file(Path("RYN7712.reg"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(("Windows Registry Editor Version 5.00\n\n" + text).toUtf8());
}

// A missing settings file gives an empty string, so contains checks on it fail.
QString PagesRyn455Ryn479Test::StoreText() const {
    QFile file(Path("RYN7712.reg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// ---------------------------------------------------------------------------------------------
// Ryn455

constexpr int IDC_455_CONFIGURE_ADC = 1010;
// Ids are only looked up within one page, so a number can mean different controls on the two
// pages. For example, 1038 is bytes-to-avoid here but the gain spin on the Ryn479 page.
constexpr int IDC_455_TEST = 1035;
constexpr int IDC_455_BYTES_TO_AVOID = 1038;
constexpr int IDC_455_HOST_LINK = 1042;
constexpr int IDC_455_VCXO = 1044;
constexpr int IDC_455_CHANNELS = 1045;
constexpr int IDC_455_TRIGGER_INVERTING = 1046;
constexpr int IDC_455_EXTERNAL_TRIGGER = 1047;
constexpr int IDC_455_EXTERNAL_CLOCK = 1048;
constexpr int IDC_455_DATA_FORMAT = 1057;
constexpr int IDC_455_DIVIDER = 1065;

void PagesRyn455Ryn479Test::ryn455ConfiguresTheClockChipAndCapturesEveryByteItReads() {
    // InstallDir is given without a trailing slash. The default bitstream below is built under it.
    WriteStore("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\RYN7712]\n\"InstallDir\"=\"/opt/ryn\"\n");
    QVERIFY(Start(rynsim::Model::kRyn455));
    QWidget* page = Page(kRyn455Index);
    QVERIFY(page);
    // The byte count is typed before the defaults, which shows that default values leave it at 77.
    SetText(page, IDC_BYTES, "77");
    Click(page, IDC_DEFAULT_VALUES);
    QCOMPARE(Text(page, IDC_BITSTREAM),
             QString("/opt/ryn/examples/Ryn455/Firmware/RYN455_RYN224VP30_CP_chAB.app"));
    QCOMPARE(Text(page, IDC_455_DIVIDER), QString("2"));
    QCOMPARE(Text(page, IDC_BYTES), QString("77"));
    QCOMPARE(Control<QComboBox>(page, IDC_455_CHANNELS)->currentText(),
             QString("Channel AB (or CD)"));
    Click(page, IDC_455_CONFIGURE_ADC);
    QStringList lines = Log();
    QCOMPARE(lines.mid(0, 3), QStringList({"", "", "* Configuring ADCs ..."}));
    QCOMPARE(lines.last(), QString("ADCs configured"));
    // ResetDevices (3), SetControl (1) and ConfigureConverters (43) words, each logged.
    QCOMPARE(lines.filter("Sending to RYN455: 0x").size(), 47);
    const rynsim::Ad9510Settings chip = rynsim::DecodedAd9510(Carrier::kPci, 0);
    QVERIFY(chip.written);
    QVERIFY(qAbs(chip.vcxoMHz - 100.0) < 0.01);

    // With 1024 bytes and 8 to avoid, the module is expected to count 1032 bytes, as checked
    // below.
    SetText(page, IDC_BYTES, "1024");
    SetText(page, IDC_455_BYTES_TO_AVOID, "8");
    Click(page, IDC_ACQUIRE_DATA);
    lines = Log();
    QCOMPARE(lines.mid(0, 3), QStringList({"", "", "* Acquire data ..."}));
    QCOMPARE(lines.last(), QString("Acquisition done."));
    const rynsim::CaptureCount count = rynsim::CaptureByteCount(Carrier::kPci, 0);
    QVERIFY(count.counted);
    QCOMPARE(count.bytes, uint64_t{1032});
    // This rebuilds the byte stream the simulator produced for the same signal and sample format,
    // in the two-channel word layout, so the files can be checked byte for byte.
    const std::vector<uint8_t> stream =
        rynsim::CaptureBytes(rynsim::CaptureLayout::kWordsAB, rynsim::GetSignal(Carrier::kPci, 0),
                             0, 1032, rynsim::ActiveSampleFormat(Carrier::kPci, 0));
    std::vector<uint32_t> a;
    // Channel A takes the first two bytes of each 4-byte group after the 8 avoided bytes,
    // little-endian and masked to 14 bits. For example, 0x34 and 0x52 give 0x5234 & 0x3FFF =
    // 0x1234. The loop yields (1032-8)/4 = 256 samples, the same count as dataB.txt.
    for (size_t i = 8; i < 1032; i += 4) {
        a.push_back((stream[i] | stream[i + 1] << 8) & 0x3FFF);
    }
    QCOMPARE(FileLines(Path("dataA.txt")), Numbers(a));
    QCOMPARE(FileLines(Path("dataB.txt")).size(), 256);
    // A two-channel capture must not also write the single-file output.
    QVERIFY(!QFile::exists(Path("data.txt")));
}

// The window is a view over the session: its log and the module's words are those of the same
// flow run on a session of its own, without a window.
void PagesRyn455Ryn479Test::ryn455ConfigureAdcInTheWindowEqualsTheSessionsOwnRun() {
    QVERIFY(Start(rynsim::Model::kRyn455));
    auto* page = static_cast<CDlgRyn455*>(Page(kRyn455Index));
    Click(page, IDC_DEFAULT_VALUES);
    // The data format is set away from its default, so the parameters compared below differ from a
    // default run.
    Control<QComboBox>(page, IDC_455_DATA_FORMAT)->setCurrentIndex(1);
    rynsim::ClearTrace(Carrier::kPci, 0);
    // Words received before the click are counted and erased below, so only the configure flow's
    // words are compared.
    const size_t wordsBefore = rynsim::ReceivedCommandWords(Carrier::kPci, 0).size();
    Click(page, IDC_455_CONFIGURE_ADC);
    const QString windowLog = QString::fromStdString(m_window->ActionHost()->LogText());
    std::vector<uint32_t> windowWords = rynsim::ReceivedCommandWords(Carrier::kPci, 0);
    windowWords.erase(windowWords.begin(), windowWords.begin() + static_cast<long>(wordsBefore));
    // The parameters are read from the page before the window is destroyed, so the session runs
    // with exactly what the window used.
    const zentrim::Ryn455Parameters parameters = page->Parameters();
    m_window.reset();

    // This listener rebuilds the window's log text. A clear empties it, and each log line or send
    // notification is appended after "\r\n". Add locks the mutex, so appends from session
    // callbacks are serialised. OnSent dereferences the model, so it relies on send notifications
    // always carrying one.
    struct Lines : zentrim::ISessionListener {
        void OnLogCleared() override { text.clear(); }
        void OnLogLine(const std::string& line) override { Add("\r\n" + line); }
        void OnSent(std::optional<zentrim::ModelId> model, uint32_t word) override {
            Add("\r\n" + zentrim::SendLine(*model, word));
        }
        void OnProgress(const zentrim::Progress&) override {}
        void OnFinished(const zentrim::ActionResult&) override {}
        void Add(const std::string& line) {
            const std::lock_guard lock(mutex);
            text += line;
        }
        std::mutex mutex;
        std::string text;
    } lines;
    // Counting again after the window run keeps the window's words out of the session's list.
    const size_t wordsBetween = rynsim::ReceivedCommandWords(Carrier::kPci, 0).size();
    zentrim::ActionResult result;
    {
        // The session lives only inside the braces, so it is gone before its words are read and
        // compared.
        zentrim::Session session(lines, {});
        // The lambda repeats the window's configure flow: clear, heading, step, then a success or
        // error line. Its log text must match the window's character for character.
        result = session.Run([&](zentrim::ActionContext& context) {
            context.ClearLog();
            context.AppendLog("\r\n* Configuring ADCs ...");
            const int r = zentrim::Ryn455ConfigureAdcStep(
                session.Model<zentrim::ModelId::kRyn455>(), context, parameters);
            context.AppendLog(r == 0 ? "ADCs configured" : "ERROR: Failed to configure ADCs");
            return r;
        });
    }
    QCOMPARE(result.status, 0);
    std::vector<uint32_t> sessionWords = rynsim::ReceivedCommandWords(Carrier::kPci, 0);
    sessionWords.erase(sessionWords.begin(),
                       sessionWords.begin() + static_cast<long>(wordsBetween));
    QCOMPARE(windowLog, QString::fromStdString(lines.text));
    // This check stops the equality below from passing when both runs sent nothing.
    QVERIFY(windowWords.size() > 40);
    QCOMPARE(windowWords, sessionWords);
}

void PagesRyn455Ryn479Test::ryn455DividerFieldTakesAtLeastTwoOnLeavingIt_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // On leaving the field, 1 and 0 are raised to 2, 3 is kept as typed, and an empty field stays
    // empty.
    QTest::newRow("1") << "1"
                       << "2";
    QTest::newRow("0") << "0"
                       << "2";
    QTest::newRow("3") << "3"
                       << "3";
    QTest::newRow("empty") << ""
                           << "";
}

void PagesRyn455Ryn479Test::ryn455DividerFieldTakesAtLeastTwoOnLeavingIt() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QVERIFY(Start(rynsim::Model::kRyn455));
    QLineEdit* divider = Control(Page(kRyn455Index), IDC_455_DIVIDER);
    divider->setText(typed);
    // A focus-out event is sent straight to the field, which runs its leave handling without any
    // window having focus.
    QFocusEvent lost(QEvent::FocusOut);
    QApplication::sendEvent(divider, &lost);
    QCOMPARE(divider->text(), shown);
}

void PagesRyn455Ryn479Test::ryn455VcxoRuleEnablesTheDivider() {
    QVERIFY(Start(rynsim::Model::kRyn455));
    QWidget* page = Page(kRyn455Index);
    auto* vcxo = Control<QComboBox>(page, IDC_455_VCXO);
    QLineEdit* divider = Control(page, IDC_455_DIVIDER);
    // Index 0 is the 100 MHz VCXO, which keeps the divider disabled. Moving to 245.76 MHz enables
    // it, and moving back disables it again.
    QCOMPARE(vcxo->currentIndex(), 0);
    QTest::keyClick(vcxo, Qt::Key_Down);
    QCOMPARE(vcxo->currentText(), QString("VCXO 245.76MHz"));
    QVERIFY(divider->isEnabled());
    QTest::keyClick(vcxo, Qt::Key_Up);
    QCOMPARE(vcxo->currentText(), QString("VCXO 100MHz"));
    QVERIFY(!divider->isEnabled());
    // The end of a flow enables every input again.
    Click(page, IDC_455_CONFIGURE_ADC);
    QVERIFY(divider->isEnabled());
}

void PagesRyn455Ryn479Test::ryn455NoBytesEndsInTheErrorLineAndLeavesTheFiles() {
    QVERIFY(Start(rynsim::Model::kRyn455));
    QWidget* page = Page(kRyn455Index);
    // This source file is copied as an existing dataA.txt, so there is a non-empty file whose
    // survival can be checked.
    QFile::copy(QString(RYN_SOURCE_DIR "/tests/zentrim/PagesRyn455Ryn479Test.cpp"),
                Path("dataA.txt"));
    const QStringList before = FileLines(Path("dataA.txt"));
    // A byte count of 0 must be rejected before anything is armed, so the word count and the files
    // must stay unchanged.
    SetText(page, IDC_BYTES, "0");
    const size_t wordsBefore = rynsim::ReceivedCommandWords(Carrier::kPci, 0).size();
    Click(page, IDC_ACQUIRE_DATA);
    QCOMPARE(Log(), QStringList({"", "", "* Acquire data ...", "ERROR: No bytes to acquire",
                                 "ERROR: Failed to acquire data"}));
    // Nothing was armed.
    QCOMPARE(rynsim::ReceivedCommandWords(Carrier::kPci, 0).size(), wordsBefore);
    QCOMPARE(FileLines(Path("dataA.txt")), before);
    QVERIFY(!QFile::exists(Path("dataB.txt")));
}

void PagesRyn455Ryn479Test::ryn455SavingThenLoadingRestoresEveryControl() {
    QVERIFY(Start(rynsim::Model::kRyn455));
    QWidget* page = Page(kRyn455Index);
    // Every kind of control gets a non-default value. Text fields are stored as strings, while
    // check boxes and combo boxes are stored as dwords.
    SetText(page, IDC_BITSTREAM, "/fw/ryn455.app");
    SetText(page, IDC_BYTES, "4096");
    SetText(page, IDC_455_BYTES_TO_AVOID, "12");
    SetText(page, IDC_SAVE_FILE, "/captures/first.last/x.txt");
    SetText(page, IDC_455_DIVIDER, "7");
    for (const int id : {IDC_455_TEST, IDC_455_EXTERNAL_CLOCK, IDC_455_EXTERNAL_TRIGGER,
                         IDC_455_TRIGGER_INVERTING}) {
        Control<QCheckBox>(page, id)->setChecked(true);
    }
    Control<QComboBox>(page, IDC_455_HOST_LINK)->setCurrentIndex(1);
    Control<QComboBox>(page, IDC_455_CHANNELS)->setCurrentIndex(0);
    Control<QComboBox>(page, IDC_455_VCXO)->setCurrentIndex(1);
    Control<QComboBox>(page, IDC_455_DATA_FORMAT)->setCurrentIndex(1);
    // SaveSettings is called directly, so the store is written without closing the window.
    m_window->Page(kRyn455Index)->SaveSettings();
    const QString store = StoreText();
    QVERIFY(store.contains("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\RYN7712\\Zentrim\\RYN455]"));
    // QVERIFY2 prints the missing entry, so a failure names the value that was not stored.
    for (const char* value :
         {"\"Bitstream\"=\"/fw/ryn455.app\"", "\"Bytes\"=\"4096\"", "\"StartBytes\"=\"12\"",
          "\"SaveFile\"=\"/captures/first.last/x.txt\"", "\"ClkDiv\"=\"7\"",
          "\"Test\"=dword:00000001", "\"ExtClk\"=dword:00000001", "\"ExtTrig\"=dword:00000001",
          "\"TrigInvert\"=dword:00000001", "\"HostLink\"=dword:00000001",
          "\"ChSel\"=dword:00000000", "\"VxcoType\"=dword:00000001",
          "\"DataFormat\"=dword:00000001"}) {
        QVERIFY2(store.contains(value), value);
    }

    // A fresh window loads them all.
    m_window.reset();
    QVERIFY(Start(rynsim::Model::kRyn455));
    page = Page(kRyn455Index);
    QCOMPARE(Text(page, IDC_BITSTREAM), QString("/fw/ryn455.app"));
    QCOMPARE(Text(page, IDC_BYTES), QString("4096"));
    QCOMPARE(Text(page, IDC_455_BYTES_TO_AVOID), QString("12"));
    QCOMPARE(Text(page, IDC_SAVE_FILE), QString("/captures/first.last/x.txt"));
    QCOMPARE(Text(page, IDC_455_DIVIDER), QString("7"));
    for (const int id : {IDC_455_TEST, IDC_455_EXTERNAL_CLOCK, IDC_455_EXTERNAL_TRIGGER,
                         IDC_455_TRIGGER_INVERTING}) {
        QVERIFY(Control<QCheckBox>(page, id)->isChecked());
    }
    QCOMPARE(Control<QComboBox>(page, IDC_455_HOST_LINK)->currentIndex(), 1);
    QCOMPARE(Control<QComboBox>(page, IDC_455_CHANNELS)->currentIndex(), 0);
    QCOMPARE(Control<QComboBox>(page, IDC_455_VCXO)->currentIndex(), 1);
    QCOMPARE(Control<QComboBox>(page, IDC_455_DATA_FORMAT)->currentIndex(), 1);

    // Stored list values outside their lists fall back to the page's defaults.
    m_window.reset();
    // The values 2, 9, 0xffffffff and 5 lie outside their lists, and each must load as the page
    // default shown below.
    WriteStore(
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\RYN7712\\Zentrim\\RYN455]\n"
        "\"HostLink\"=dword:00000002\n\"ChSel\"=dword:00000009\n"
        "\"VxcoType\"=dword:ffffffff\n\"DataFormat\"=dword:00000005\n");
    QVERIFY(Start(rynsim::Model::kRyn455));
    page = Page(kRyn455Index);
    QCOMPARE(Control<QComboBox>(page, IDC_455_HOST_LINK)->currentText(), QString("Comport"));
    QCOMPARE(Control<QComboBox>(page, IDC_455_CHANNELS)->currentText(),
             QString("Channel AB (or CD)"));
    QCOMPARE(Control<QComboBox>(page, IDC_455_VCXO)->currentText(), QString("VCXO 100MHz"));
    QCOMPARE(Control<QComboBox>(page, IDC_455_DATA_FORMAT)->currentText(), QString("Binary"));
}

// ---------------------------------------------------------------------------------------------
// Ryn479

constexpr int IDC_479_CONFIGURE_ADC = 1010;
constexpr int IDC_479_FREQUENCY = 1033;
constexpr int IDC_479_ON_BOARD_CLOCK = 1034;
constexpr int IDC_479_TEST = 1035;
constexpr int IDC_479_CHANNEL_I_ONLY = 1036;
constexpr int IDC_479_GAIN_SPIN = 1038;
constexpr int IDC_479_GAIN = 1039;
constexpr int IDC_479_OFFSET = 1040;
constexpr int IDC_479_OFFSET_SPIN = 1041;
constexpr int IDC_479_HOST_LINK = 1042;
constexpr int IDC_479_BYTES_TO_AVOID = 1044;
constexpr int IDC_479_DRDA = 1045;

void PagesRyn455Ryn479Test::ryn479ConfigureAdcRequests648AndShowsTheFrequencySet() {
    // This time InstallDir has a trailing slash, yet the expected path has no doubled slash. It
    // gives the same /opt/ryn/examples prefix as the Ryn455 case without the slash.
    WriteStore("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\RYN7712]\n\"InstallDir\"=\"/opt/ryn/\"\n");
    QVERIFY(Start(rynsim::Model::kRyn479));
    QWidget* page = Page(kRyn479Index);
    QVERIFY(page);
    QCOMPARE(Text(page, IDC_BITSTREAM),
             QString("/opt/ryn/examples/Ryn479/Firmware/RYN479_RYN239SX35_CP_chI.app"));
    // The frequency and on-board clock are changed first, so the default values can be seen
    // resetting them to 648 and checked.
    SetText(page, IDC_479_FREQUENCY, "100");
    Control<QCheckBox>(page, IDC_479_ON_BOARD_CLOCK)->setChecked(false);
    Click(page, IDC_DEFAULT_VALUES);
    QCOMPARE(Text(page, IDC_479_FREQUENCY), QString("648"));
    QVERIFY(Control<QCheckBox>(page, IDC_479_ON_BOARD_CLOCK)->isChecked());
    Click(page, IDC_479_CONFIGURE_ADC);
    const QStringList lines = Log();
    QCOMPARE(lines.mid(0, 3), QStringList({"", "", "* Configuring ADCs ..."}));
    QCOMPARE(lines.last(), QString("ADCs configured"));
    QVERIFY(lines.filter("Sending to RYN479: 0x").size() > 20);
    const rynsim::SamplingClock clock = rynsim::DecodedSamplingClock(Carrier::kPci, 0);
    // The decoded clock only has to be within 2 MHz of 648. The field and the page's parameters
    // must then hold the value actually set, truncated to an integer.
    QVERIFY(qAbs(clock.frequencyMHz - 648.0) < 2.0);
    // The field shows what the module was set to.
    QCOMPARE(Text(page, IDC_479_FREQUENCY), QString::number(static_cast<int>(clock.frequencyMHz)));
    QCOMPARE(static_cast<CDlgRyn479*>(Page(kRyn479Index))->Parameters().samplingFrequency,
             static_cast<uint32_t>(clock.frequencyMHz));
}

void PagesRyn455Ryn479Test::ryn479DrdaAboveSevenIsSentAsSevenAndRewritten() {
    QVERIFY(Start(rynsim::Model::kRyn479));
    QWidget* page = Page(kRyn479Index);
    // A DRDA of 9 is sent as 7 and written back to the field. Register 7 gets 0x04C0 | 7<<3 | 7 =
    // 0x04FF, while a DRDA of 3 gives 0x04DB.
    SetText(page, IDC_479_DRDA, "9");
    Click(page, IDC_479_CONFIGURE_ADC);
    QCOMPARE(Text(page, IDC_479_DRDA), QString("7"));
    QCOMPARE(Ryn479AdcWords()[7], uint16_t{0x04C0 | 7 << 3 | 7});
    SetText(page, IDC_479_DRDA, "3");
    Click(page, IDC_479_CONFIGURE_ADC);
    QCOMPARE(Text(page, IDC_479_DRDA), QString("3"));
    // Ryn479AdcWords scans every word received so far, so after the second click register 7 holds
    // the second run's write.
    QCOMPARE(Ryn479AdcWords()[7], uint16_t{0x04C0 | 3 << 3 | 3});
}

void PagesRyn455Ryn479Test::ryn479TestCaptureSplitsTheBytesIntoTwoFiles() {
    QVERIFY(Start(rynsim::Model::kRyn479));
    QWidget* page = Page(kRyn479Index);
    // The test mode is turned on before configuring, and the capture then splits into two files.
    Control<QCheckBox>(page, IDC_479_TEST)->setChecked(true);
    Click(page, IDC_479_CONFIGURE_ADC);
    // Bytes already waiting come first: 10, 20, 11, 21.
    rynsim::QueueBytes(Carrier::kPci, 0, Link::kComport, {10, 20, 11, 21});
    // Four queued bytes are requested. dataA.txt gets positions 0 and 2, and dataB.txt gets
    // positions 1 and 3.
    SetText(page, IDC_BYTES, "4");
    Click(page, IDC_ACQUIRE_DATA);
    QCOMPARE(FileLines(Path("dataA.txt")), QStringList({"10", "11"}));
    QCOMPARE(FileLines(Path("dataB.txt")), QStringList({"20", "21"}));
    QVERIFY(!QFile::exists(Path("data.txt")));
    const QStringList lines = Log();
    // Every acquisition is followed by a stop flow that sends one word, so the log ends with that
    // flow's lines.
    QCOMPARE(lines.mid(lines.size() - 5),
             QStringList({"Acquisition done.", "", "* Stop acquisition ...",
                          "Sending to RYN479: 0x10000006", "Done."}));

    // Then the module's own byte pairs, I then Q.
    SetText(page, IDC_BYTES, "64");
    SetText(page, IDC_479_BYTES_TO_AVOID, "6");
    Click(page, IDC_ACQUIRE_DATA);
    const std::vector<uint8_t> stream = rynsim::CaptureBytes(
        rynsim::CaptureLayout::kBytePairsIQ, rynsim::GetSignal(Carrier::kPci, 0), 0, 70,
        rynsim::ActiveSampleFormat(Carrier::kPci, 0));
    std::vector<uint32_t> a;
    std::vector<uint32_t> b;
    for (size_t i = 6; i < 70; i += 2) {
        a.push_back(stream[i]);
        b.push_back(stream[i + 1]);
    }
    QCOMPARE(FileLines(Path("dataA.txt")), Numbers(a));
    QCOMPARE(FileLines(Path("dataB.txt")), Numbers(b));
}

void PagesRyn455Ryn479Test::ryn479OneFileCaptureKeepsEveryByteAfterTheAvoidedOnes() {
    QVERIFY(Start(rynsim::Model::kRyn479));
    QWidget* page = Page(kRyn479Index);
    Control<QCheckBox>(page, IDC_479_CHANNEL_I_ONLY)->setChecked(false);
    Click(page, IDC_479_CONFIGURE_ADC);
    SetText(page, IDC_479_BYTES_TO_AVOID, "6");
    Click(page, IDC_ACQUIRE_DATA);
    const std::vector<uint8_t> stream = rynsim::CaptureBytes(
        rynsim::CaptureLayout::kBytePairsIQ, rynsim::GetSignal(Carrier::kPci, 0), 0, 1030,
        rynsim::ActiveSampleFormat(Carrier::kPci, 0));
    QCOMPARE(FileLines(Path("data.txt")),
             Numbers(std::vector<uint32_t>(stream.begin() + 6, stream.end())));
    QVERIFY(!QFile::exists(Path("dataA.txt")));
}

void PagesRyn455Ryn479Test::ryn479AFailedAcquisitionStillStops() {
    QVERIFY(Start(rynsim::Model::kRyn479));
    QWidget* page = Page(kRyn479Index);
    // The link never answers, and a 100 ms timeout keeps the failing wait short.
    rynsim::SetLinkFault(Carrier::kPci, 0, Link::kComport, {.neverAnswers = true});
    m_window->ModuleObject(kRyn479Index)->SetTimeout(100);
    Click(page, IDC_ACQUIRE_DATA);
    const QStringList lines = Log();
    QCOMPARE(lines.mid(0, 3), QStringList({"", "", "* Acquire data ..."}));
    QVERIFY(lines.value(3).startsWith("ERROR: "));
    // The stop flow still runs after the failed acquisition and also fails. Its middle line is
    // taken from the log itself and is only checked for the "ERROR: " prefix.
    QCOMPARE(lines.mid(lines.size() - 5),
             QStringList({"ERROR: Failed to acquire data", "", "* Stop acquisition ...",
                          lines.value(lines.size() - 2), "ERROR: Failed to stop acquisition"}));
    QVERIFY(lines.value(lines.size() - 2).startsWith("ERROR: "));
    QVERIFY(!QFile::exists(Path("data.txt")));
    // The acquire button must be enabled again after a failed flow.
    QVERIFY(Control<QPushButton>(page, IDC_ACQUIRE_DATA)->isEnabled());
}

void PagesRyn455Ryn479Test::ryn479GainAndOffsetStayWithinTheirLimit() {
    // The stored gain of 300 and offset of 1000 both load as 255. With those values, configuring
    // writes 0xFFFF to ADC registers 1 and 2.
    WriteStore(
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\RYN7712\\Zentrim\\RYN479]\n"
        "\"AnalogGain\"=\"300\"\n\"OffsetComp\"=\"1000\"\n");
    QVERIFY(Start(rynsim::Model::kRyn479));
    QWidget* page = Page(kRyn479Index);
    QCOMPARE(Text(page, IDC_479_GAIN), QString("255"));
    QCOMPARE(Text(page, IDC_479_OFFSET), QString("255"));
    Click(page, IDC_479_CONFIGURE_ADC);
    QCOMPARE(Ryn479AdcWords()[1], uint16_t{0xFFFF});
    QCOMPARE(Ryn479AdcWords()[2], uint16_t{0xFFFF});

    QLineEdit* gain = Control(page, IDC_479_GAIN);
    gain->clear();
    // keyClicks types one digit at a time, so the field sees 3, 30 and then 300. At 300 it shows
    // 255, selected. A typed value of 42, within the limit, is kept.
    QTest::keyClicks(gain, "300");
    QCOMPARE(gain->text(), QString("255"));
    QCOMPARE(gain->selectedText(), QString("255"));
    gain->clear();
    QTest::keyClicks(gain, "42");
    QCOMPARE(gain->text(), QString("42"));
}

void PagesRyn455Ryn479Test::ryn479SpinButtonsWrapAround() {
    QVERIFY(Start(rynsim::Model::kRyn479));
    QWidget* page = Page(kRyn479Index);
    // The gain spin ranges from 0 to 255. Stepping up from 255 wraps to 0.
    auto* spin = Control<CSpinButton>(page, IDC_479_GAIN_SPIN);
    QCOMPARE(spin->Low(), 0);
    QCOMPARE(spin->High(), 255);
    SetText(page, IDC_479_GAIN, "255");
    spin->Step(1);
    QCOMPARE(Text(page, IDC_479_GAIN), QString("0"));
    // The Down key in the offset field is expected to give 255, which is the offset spin's High.
    QTest::keyClick(Control(page, IDC_479_OFFSET), Qt::Key_Down);
    QCOMPARE(Text(page, IDC_479_OFFSET), QString("255"));
    QCOMPARE(Control<CSpinButton>(page, IDC_479_OFFSET_SPIN)->High(), 255);
}

void PagesRyn455Ryn479Test::ryn479SavingThenLoadingRestoresEveryControl() {
    QVERIFY(Start(rynsim::Model::kRyn479));
    QWidget* page = Page(kRyn479Index);
    // Each saved control gets a non-default value, again stored as strings for text fields and
    // dwords for check boxes and the combo box.
    SetText(page, IDC_479_FREQUENCY, "400");
    SetText(page, IDC_479_DRDA, "2");
    SetText(page, IDC_BITSTREAM, "/fw/ryn479.app");
    SetText(page, IDC_479_GAIN, "17");
    SetText(page, IDC_479_OFFSET, "33");
    SetText(page, IDC_BYTES, "2048");
    SetText(page, IDC_479_BYTES_TO_AVOID, "4");
    SetText(page, IDC_SAVE_FILE, "/home/first.last/c.txt");
    Control<QCheckBox>(page, IDC_479_ON_BOARD_CLOCK)->setChecked(false);
    Control<QCheckBox>(page, IDC_479_CHANNEL_I_ONLY)->setChecked(false);
    Control<QCheckBox>(page, IDC_479_TEST)->setChecked(true);
    Control<QComboBox>(page, IDC_479_HOST_LINK)->setCurrentIndex(1);
    m_window->Page(kRyn479Index)->SaveSettings();
    const QString store = StoreText();
    QVERIFY(store.contains("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\RYN7712\\Zentrim\\RYN479]"));
    for (const char* value :
         {"\"SamplingFreq\"=\"400\"", "\"Drda\"=\"2\"", "\"Bitstream\"=\"/fw/ryn479.app\"",
          "\"AnalogGain\"=\"17\"", "\"OffsetComp\"=\"33\"", "\"Bytes\"=\"2048\"",
          "\"StartBytes\"=\"4\"", "\"SaveFile\"=\"/home/first.last/c.txt\"",
          "\"OnBoardClk\"=dword:00000000", "\"OneInput\"=dword:00000000", "\"Test\"=dword:00000001",
          "\"HostLink\"=dword:00000001"}) {
        QVERIFY2(store.contains(value), value);
    }

    m_window.reset();
    QVERIFY(Start(rynsim::Model::kRyn479));
    page = Page(kRyn479Index);
    QCOMPARE(Text(page, IDC_479_FREQUENCY), QString("400"));
    QCOMPARE(Text(page, IDC_479_DRDA), QString("2"));
    QCOMPARE(Text(page, IDC_BITSTREAM), QString("/fw/ryn479.app"));
    QCOMPARE(Text(page, IDC_479_GAIN), QString("17"));
    QCOMPARE(Text(page, IDC_479_OFFSET), QString("33"));
    QCOMPARE(Text(page, IDC_BYTES), QString("2048"));
    QCOMPARE(Text(page, IDC_479_BYTES_TO_AVOID), QString("4"));
    QCOMPARE(Text(page, IDC_SAVE_FILE), QString("/home/first.last/c.txt"));
    QVERIFY(!Control<QCheckBox>(page, IDC_479_ON_BOARD_CLOCK)->isChecked());
    QVERIFY(!Control<QCheckBox>(page, IDC_479_CHANNEL_I_ONLY)->isChecked());
    QVERIFY(Control<QCheckBox>(page, IDC_479_TEST)->isChecked());
    QCOMPARE(Control<QComboBox>(page, IDC_479_HOST_LINK)->currentIndex(), 1);

    m_window.reset();
    // A host link of 2 lies outside the list, so the page must load its default of Comport.
    WriteStore(
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\RYN7712\\Zentrim\\RYN479]\n"
        "\"HostLink\"=dword:00000002\n");
    QVERIFY(Start(rynsim::Model::kRyn479));
    QCOMPARE(Control<QComboBox>(Page(kRyn479Index), IDC_479_HOST_LINK)->currentText(),
             QString("Comport"));
}

int main(int argc, char** argv) {
    // The offscreen platform is forced only when none is set, so the widgets run without a display
    // while an explicitly chosen platform is still used. QApplication is needed because the pages
    // are widgets.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    PagesRyn455Ryn479Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "PagesRyn455Ryn479Test.moc"
