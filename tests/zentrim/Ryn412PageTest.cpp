// SPDX-License-Identifier: GPL-3.0-or-later
// The Ryn412 page in the main window, driven through its widgets on the simulated carrier: what
// the module receives, the files written, the log, the field rules and the stored settings.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "ActionWait.h"
#include "ControlIds.h"
#include "DlgRyn412.h"
#include "ModelTable.h"
#include "ModuleFlows.h"
#include "ModuleLibrary.h"
#include "PageControls.h"
#include "RynSim.h"
#include "ZentrimDlg.h"

using rynsim::Carrier;
using rynsim::Link;

namespace {

// Main window for these tests, built from a page factory, with two overrides emptied so that
// nothing the dialog does through them affects the test; Start reports a failed start through
// OnInitDialog's result instead.
class CRyn412Window : public CZentrimDlg {
public:
    explicit CRyn412Window(PageFactory pages = ProgramPages()) : CZentrimDlg(nullptr, pages) {}
    CDlgRyn412* Ryn412() const { return static_cast<CDlgRyn412*>(Page(0)); }

protected:
    void EndProcess(int) override {}
    void ShowStartupError(const std::string&) override {}
};

uint32_t Word(uint32_t reg, uint32_t data) {
    // Sets bit 28, puts the register from bit 16 up and the data in the low bits; for example
    // Word(0x1C, 0x0308) is 0x101C0308.
    return 0x10000000u | reg << 16 | data;
}

// Reset of the chip, the control word, the ADC and DAC words after "Default Values".
std::vector<uint32_t> CommonWords(uint32_t resetWord) {
    // Only the second word depends on the chip; with 0x6E it becomes 0x1000006E, the word the
    // CDCM7005 test also looks for in the log.
    return {Word(0, 0),      Word(0, resetWord), Word(0, 0),    Word(0x1C, 0x0308),
            Word(2, 2),      Word(3, 0),         Word(4, 0),    Word(5, 2),
            Word(6, 0),      Word(7, 0),         Word(8, 0x30), Word(9, 0),
            Word(0xA, 0),    Word(0xB, 0),       Word(0xC, 1),  Word(0xD, 0xFF00),
            Word(0xE, 0x0F), Word(0xF, 0x0FFF)};
}

std::vector<uint32_t> Cdcm7005Sequence() {
    // The common words come first, then the chip's registers 0x10 through 0x16 in table order,
    // then a final Word(0x1D, 0xF).
    std::vector<uint32_t> words = CommonWords(0x6E);
    const uint32_t chip[][2] = {{0x10, 0xF7CC}, {0x11, 0x7F},   {0x12, 0x7C}, {0x13, 0},
                                {0x14, 0x5070}, {0x15, 0xD24A}, {0x16, 0x3C}};
    for (const auto& w : chip) {
        words.push_back(Word(w[0], w[1]));
    }
    words.push_back(Word(0x1D, 0xF));
    return words;
}

// VCXO 100 MHz, as "Default Values" leaves it.
std::vector<uint32_t> Ad9510Sequence() {
    std::vector<uint32_t> words = CommonWords(0x67);
    const uint32_t chip[26] = {0x10, 0,    0,      5,      0x47,   9,      0,      0,    0,
                               0,    0,    0x0808, 0x0808, 0x0203, 0x0303, 0x0200, 0x11, 0x11,
                               0x33, 0x33, 0x11,   0,      0x11,   0x11,   0,      0x100};
    // Writes the 26 table entries to registers 0x30 through 0x49 in order, after the common words.
    for (uint32_t i = 0; i < 26; ++i) {
        words.push_back(Word(0x30 + i, chip[i]));
    }
    words.push_back(Word(0x1D, 0xF));
    return words;
}

// Splits on CRLF and drops the empty piece after a final CRLF, so "kept\r\n" gives {"kept"}. A
// file that cannot be opened gives a single "<missing>" line, so any comparison against it fails
// and shows why.
QStringList FileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {"<missing>"};
    }
    QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n");
    if (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.pop_back();
    }
    return lines;
}

// Expected file contents: the simulator's codes for the channel, starting at sample first, masked
// to 14 bits. The signal is read when this is called, so it sees any signal a test set before.
QStringList Samples(uint32_t channel, uint64_t first, uint32_t count) {
    const rynsim::Signal signal = rynsim::GetSignal(Carrier::kPci, 0);
    QStringList values;
    for (uint32_t n = 0; n < count; ++n) {
        values << QString::number(rynsim::SampleCode(signal, channel, first + n, 14) & 0x3FFF);
    }
    return values;
}

}  // namespace

// Drives the Ryn412 page on a simulated PCI carrier in slot 0. Each test gets a fresh temporary
// directory, which is also the current directory, so relative output files such as data.txt land
// there.
class Ryn412PageTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CRyn412Window> m_window;
    // Working directory before init, restored by cleanup.
    QString m_home;

    CDlgRyn412* Page() const { return m_window->Ryn412(); }
    template <typename T = QWidget>
    T* Control(int id) const {
        // qFatal stops the whole run when an id is not on the page, rather than letting a null
        // pointer be used.
        T* control = FindControl<T>(Page(), id);
        if (control == nullptr) {
            qFatal("no control %d", id);
        }
        return control;
    }
    void Click(int id) {
        QTest::mouseClick(Control<QAbstractButton>(id), Qt::LeftButton);
        // Waits for any action the click started. On a timeout QVERIFY records the failure and
        // returns from Click only.
        QVERIFY(WaitForActions());
    }
    void SetText(int id, const QString& text) { Control<QLineEdit>(id)->setText(text); }
    QString Text(int id) const { return Control<QLineEdit>(id)->text(); }
    void Select(int id, int index) { Control<QComboBox>(id)->setCurrentIndex(index); }
    int Index(int id) const { return Control<QComboBox>(id)->currentIndex(); }
    bool Enabled(int id) const { return Control(id)->isEnabled(); }
    QString Log() const { return QString::fromStdString(m_window->ActionHost()->LogText()); }
    QString Path(const QString& name) const { return m_dir->path() + "/" + name; }

    void WriteStore(const QString& keys) {
        // Writes a registry-format store at the path that init gives in ZENTRIM_REGISTRY. Its
        // InstallDir is the source tree, and keys is appended as further sections.
        QFile file(Path("RYN7712.reg"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QString install = QString(RYN_SOURCE_DIR "/");
        file.write(("Windows Registry Editor Version 5.00\n\n"
                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\RYN7712]\n\"InstallDir\"=\"" +
                    install + "\"\n\n" + keys)
                       .toUtf8());
    }
    bool Start(CZentrimDlg::PageFactory pages = CZentrimDlg::ProgramPages()) {
        // Replaces any earlier window. A custom factory lets a test build pages without a module
        // object.
        m_window = std::make_unique<CRyn412Window>(pages);
        return m_window->OnInitDialog() && Page() != nullptr;
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The store path must be set, and the store written, before Start, because the window
        // reads its settings while it initialises.
        qputenv("ZENTRIM_REGISTRY", Path("RYN7712.reg").toUtf8());
        m_home = QDir::currentPath();
        QDir::setCurrent(m_dir->path());
        rynsim::ResetWorld();
        rynsim::SetFreshModulesConfigured(true);
        rynsim::SetModel(Carrier::kPci, 0, rynsim::Model::kRyn412);
        WriteStore("");
        QVERIFY(Start());
    }
    void cleanup() {
        // The window goes first, then the library is closed and the directory is restored; the
        // temporary directory is removed last, once it is no longer current.
        m_window.reset();
        ryntest::BuiltLibrary().Close(nullptr);
        QDir::setCurrent(m_home);
        qunsetenv("ZENTRIM_REGISTRY");
        m_dir.reset();
    }

    void configureAdcSendsTheSequenceOfEachClockChip() {
        Click(IDC_DEFAULT_VALUES);
        // The trace is cleared after "Default Values", so only the words sent by the configure
        // click are compared.
        rynsim::ClearTrace(Carrier::kPci, 0);
        Click(1010);
        QCOMPARE(rynsim::ReceivedCommandWords(Carrier::kPci, 0), Cdcm7005Sequence());
        QVERIFY(Log().startsWith("\r\n\r\n* Configuring ADCs ...\r\n"));
        QVERIFY(Log().endsWith("\r\nADCs configured"));
        QVERIFY(Log().contains("Sending to RYN412: 0x1000006e"));
        const rynsim::Cdcm7005Settings cdcm = rynsim::DecodedCdcm7005(Carrier::kPci, 0);
        QCOMPARE(cdcm.outputDivider[4], 2u);  // ADC "Input clock / 3"

        Click(1050);
        // Words already received are counted, so that only the second configuration's words are
        // compared with the AD9510 sequence.
        const size_t before = rynsim::ReceivedCommandWords(Carrier::kPci, 0).size();
        Click(1010);
        const std::vector<uint32_t> words = rynsim::ReceivedCommandWords(Carrier::kPci, 0);
        QCOMPARE(std::vector<uint32_t>(words.begin() + static_cast<ptrdiff_t>(before), words.end()),
                 Ad9510Sequence());
        QVERIFY(Log().endsWith("\r\nADCs configured"));
        QCOMPARE(rynsim::DecodedAd9510(Carrier::kPci, 0).counterB, 5u);
    }

    void theClockChipRulesEnableTheRightLists() {
        Click(IDC_DEFAULT_VALUES);
        // With the defaults, list 1044 is disabled while 1051 and 1052 are enabled; choosing 1050
        // swaps this, and choosing 1049 swaps it back.
        QVERIFY(!Enabled(1044));
        QVERIFY(Enabled(1051) && Enabled(1052));
        Click(1050);
        QVERIFY(Enabled(1044));
        QVERIFY(!Enabled(1051) && !Enabled(1052));
        QVERIFY(!Control<QRadioButton>(1049)->isChecked());
        // A flow disables and enables the page; the chip's rule still holds afterwards.
        Click(1010);
        QVERIFY(Enabled(1044));
        QVERIFY(!Enabled(1051) && !Enabled(1052));
        Click(1049);
        QVERIFY(!Enabled(1044));
        QVERIFY(Enabled(1051) && Enabled(1052));
    }

    void channelAbWritesTwoFilesOfTheChannelsMaskedTo14Bits() {
        Click(IDC_DEFAULT_VALUES);
        rynsim::Signal signal;
        // The noise is set before acquiring; Samples reads the same signal back for the expected
        // lines.
        signal.noise = 0.1;
        rynsim::SetSignal(Carrier::kPci, 0, signal);
        Click(IDC_ACQUIRE_DATA);
        QVERIFY2(Log().endsWith("\r\nAcquisition done."), qPrintable(Log()));
        // With two channels each file gets half the samples: 1024 bytes give 256 lines per file,
        // as the end of the Stop test also checks.
        QCOMPARE(FileLines(Path("dataA.txt")), Samples(0, 0, 256));
        QCOMPARE(FileLines(Path("dataB.txt")), Samples(1, 0, 256));
        QVERIFY(!QFile::exists(Path("data.txt")));
    }

    // A read on a slow link shows its progress; Stop cancels it through the library, the flow
    // fails as after any read error, and nothing is stored.
    void stopEndsALongReadWithoutAFile() {
        Click(IDC_DEFAULT_VALUES);
        // 4194304 bytes is the 4.0 MiB in the progress text. At 50 microseconds per byte the read
        // would take about 210 s, so Stop always arrives while it is still running.
        SetText(1037, "4194304");
        rynsim::LinkFault slow;
        slow.latencyUsPerByte = 50;
        rynsim::SetLinkFault(Carrier::kPci, 0, Link::kComport, slow);
        // Not Click: the read has to stay running while the busy state and progress are checked.
        QTest::mouseClick(Control<QAbstractButton>(IDC_ACQUIRE_DATA), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->StopButton()->isHidden(), 20000);
        QVERIFY(m_window->ActionHost()->IsBusy());
        QVERIFY(!Enabled(IDC_ACQUIRE_DATA));
        QVERIFY2(m_window->ProgressText()->text().contains("of 4.0 MiB"),
                 qPrintable(m_window->ProgressText()->text()));
        QTest::mouseClick(m_window->StopButton(), Qt::LeftButton);
        QVERIFY(WaitForActions(20000));
        const QStringList lines = Log().split("\r\n");
        QVERIFY2(lines.size() >= 4, qPrintable(Log()));
        QCOMPARE(lines.last(), QString("ERROR: Failed to acquire data"));
        // The flow's error with the library's cancel text, how far the read came, the page's line.
        const int error = static_cast<int>(lines.indexOf("ERROR: Cannot read data:"));
        // After the "Cannot read data:" line come the cancel text, the count of bytes read and the
        // final page line, so that line sits exactly three further on.
        QVERIFY2(error > 0 && error + 3 == lines.size() - 1, qPrintable(Log()));
        QVERIFY(!lines[error + 1].isEmpty());
        QVERIFY2(lines[error + 2].endsWith(" of 4194304 bytes were read"), qPrintable(Log()));
        QVERIFY(!QFile::exists(Path("dataA.txt")) && !QFile::exists(Path("dataB.txt")));
        QVERIFY(m_window->StopButton()->isHidden() && m_window->ProgressBar()->isHidden());
        QVERIFY(Enabled(IDC_ACQUIRE_DATA));

        // The objects are usable: the same capture on a quick link goes through.
        rynsim::SetLinkFault(Carrier::kPci, 0, Link::kComport, {});
        SetText(1037, "1024");
        Click(IDC_ACQUIRE_DATA);
        QVERIFY2(Log().endsWith("\r\nAcquisition done."), qPrintable(Log()));
        QCOMPARE(FileLines(Path("dataA.txt")).size(), 256);
    }

    void channelAWritesOneFileAndLogsTheAlgorithmsLines() {
        Click(IDC_DEFAULT_VALUES);
        Select(1045, 0);
        Click(IDC_ACQUIRE_DATA);
        // Channel A alone puts all 512 samples into one data.txt.
        QCOMPARE(FileLines(Path("data.txt")), Samples(0, 0, 512));
        QVERIFY(!QFile::exists(Path("dataA.txt")));
        QStringList expected = {"", "", "* Acquire data ..."};
        // Each word is formatted by the library's own SendLine, so the log is compared without
        // relying on its text format.
        for (uint32_t word : {0x101C0100u, 0x10000040u, 0x10000000u, 0x101C0108u}) {
            expected << QString::fromStdString(zentrim::SendLine(zentrim::ModelId::kRyn412, word));
        }
        expected << ""
                 << "* Read data from the host comport ..."
                 << "Done."
                 << ""
                 << "* Store data to file ..."
                 << "Done."
                 << "Acquisition done.";
        QCOMPARE(Log().split("\r\n"), expected);
    }

    void bytesToAvoidDropWholeWords() {
        Click(IDC_DEFAULT_VALUES);
        Select(1045, 1);  // channel B, 16-bit samples
        SetText(1038, "8");
        Click(IDC_ACQUIRE_DATA);
        // Channel B's samples are 2 bytes and whole 4-byte words are skipped: 8 bytes are 2 words,
        // so 4 samples; 7 bytes round down to 1 word, so 2 samples.
        QCOMPARE(FileLines(Path("data.txt")), Samples(1, 4, 512));
        SetText(1038, "7");  // one whole word of it
        Click(IDC_ACQUIRE_DATA);
        QCOMPARE(FileLines(Path("data.txt")), Samples(1, 2, 512));
    }

    void gainAndOffsetAreLimitedAsTheyAreTyped() {
        Click(IDC_DEFAULT_VALUES);
        auto* gain = Control<QLineEdit>(1056);
        gain->clear();
        // Typed text above the range is replaced by the maximum and selected: gain stops at 4095
        // and offset at 2047.
        QTest::keyClicks(gain, "5000");
        QCOMPARE(gain->text(), QString("4095"));
        QCOMPARE(gain->selectedText(), QString("4095"));
        auto* offset = Control<QLineEdit>(1053);
        offset->clear();
        QTest::keyClicks(offset, "3000");
        QCOMPARE(offset->text(), QString("2047"));
        QTest::keyClicks(offset, "x");  // digits only
        QCOMPARE(offset->text(), QString("2047"));
        // The spin buttons step their buddy and wrap around at the ends.
        const auto arrows = Control<CSpinButton>(1055)->findChildren<QToolButton*>();
        QCOMPARE(arrows.size(), 2);
        // Up from 4095 wraps to 0 and down from 0 wraps to 4095; the Up key does the same in
        // offset, going from 2047 to 0.
        QTest::mouseClick(arrows[0], Qt::LeftButton);  // up
        QCOMPARE(gain->text(), QString("0"));
        QTest::mouseClick(arrows[1], Qt::LeftButton);  // down
        QCOMPARE(gain->text(), QString("4095"));
        QTest::keyClick(offset, Qt::Key_Up);
        QCOMPARE(offset->text(), QString("0"));
    }

    void anEmptyGainReadsZeroAndCountsAreReadIn32Bits() {
        // No "Default Values" first: an empty gain is read as 0 and written back as "0", and an
        // empty byte count is read as 1024.
        SetText(1056, "");
        SetText(1037, "");
        Page()->ReadParameters();
        QCOMPARE(Page()->Parameters().levels.gainA, 0);
        QCOMPARE(Text(1056), QString("0"));
        QCOMPARE(Page()->Parameters().acquisition.bytes, zentrim::FieldCount{1024});
        // 4294967295, the largest 32-bit value, is still taken as it is.
        SetText(1037, "4294967295");
        Page()->ReadParameters();
        QCOMPARE(Page()->Parameters().acquisition.bytes, zentrim::FieldCount{4294967295});
    }

    void countsNoReadTakesAreRefusedBeforeAnythingIsArmed() {
        Click(IDC_DEFAULT_VALUES);
        const struct {
            const char* bytes;
            const char* avoid;
            const char* line;
        } cases[] = {
            {"4294967296", "0", "ERROR: Bytes to acquire cannot exceed 4294967295"},
            {"5000000000", "0", "ERROR: Bytes to acquire cannot exceed 4294967295"},
            {"1024", "4294967296", "ERROR: Bytes to avoid cannot exceed 4294967295"},
            {"4294967295", "1",
             "ERROR: Bytes to acquire and bytes to avoid exceed 4294967295 together"},
            {"-1", "0", "ERROR: Bytes to acquire and bytes to avoid cannot be negative"},
        };
        for (const auto& c : cases) {
            const size_t wordsBefore = rynsim::ReceivedCommandWords(Carrier::kPci, 0).size();
            SetText(1037, c.bytes);
            SetText(IDC_RYN412_BYTES_TO_AVOID, c.avoid);
            Click(IDC_ACQUIRE_DATA);
            QCOMPARE(Log(), QString("\r\n\r\n* Acquire data ...\r\n") + c.line +
                                "\r\nERROR: Failed to acquire data");
            QCOMPARE(rynsim::ReceivedCommandWords(Carrier::kPci, 0).size(), wordsBefore);
        }
        QVERIFY(!QFile::exists(Path("data.txt")));
        QVERIFY(Enabled(IDC_ACQUIRE_DATA));
    }

    void byteCountZeroAndAnUnknownLinkWriteNoFile() {
        Click(IDC_DEFAULT_VALUES);
        Select(1045, 0);
        // A file written beforehand shows that failed runs leave data.txt untouched.
        QFile keep(Path("data.txt"));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.write("kept\r\n");
        keep.close();
        SetText(1037, "0");
        Click(IDC_ACQUIRE_DATA);
        QCOMPARE(Log(), QString("\r\n\r\n* Acquire data ...\r\nERROR: No bytes to acquire\r\n"
                                "ERROR: Failed to acquire data"));
        SetText(1037, "1024");
        // No host link selected: the page reports -1 as the 32-bit 4294967295.
        Select(1042, -1);
        Click(IDC_ACQUIRE_DATA);
        QCOMPARE(Log(), QString("\r\n\r\n* Acquire data ...\r\nERROR: Unknown host link "
                                "4294967295\r\nERROR: Failed to acquire data"));
        QCOMPARE(FileLines(Path("data.txt")), QStringList{"kept"});
        QVERIFY(Enabled(IDC_ACQUIRE_DATA));
    }

    void withoutAModuleObjectBothFlowsLogOnlyTheirLines() {
        m_window.reset();
        // The factory builds only the Ryn412 page, with no module object, and returns null for
        // every other model.
        QVERIFY(Start([](zentrim::ModelId model, IPageHost* host, IFRynFPGA*) -> CDlgRynFPGA* {
            return model == zentrim::ModelId::kRyn412 ? new CDlgRyn412(host, nullptr) : nullptr;
        }));
        Click(1010);
        QCOMPARE(Log(),
                 QString("\r\n\r\n* Configuring ADCs ...\r\nERROR: Failed to configure ADCs"));
        Click(IDC_ACQUIRE_DATA);
        QCOMPARE(Log(), QString("\r\n\r\n* Acquire data ...\r\nERROR: Failed to acquire data"));
        // After the failed flows the page is enabled again.
        QVERIFY(Enabled(1010));
    }

    void defaultValuesThenConfigureFpgaLoadsTheShippedConfiguration() {
        // Marked unconfigured, so the simulator records the configuration the button loads.
        rynsim::SetConfigured(Carrier::kPci, 0, false);
        Click(IDC_DEFAULT_VALUES);
        // The expected path starts with the InstallDir that WriteStore put in the store.
        QCOMPARE(
            Text(IDC_BITSTREAM),
            QString(RYN_SOURCE_DIR "/examples/Ryn412/Firmware/RYN412_AD9510_RYN224VP30_CP.app"));
        Click(IDC_CONFIGURE_FPGA);
        QVERIFY2(Log().endsWith("\r\nFPGA configured successfully"), qPrintable(Log()));
        const rynsim::Configuration configuration = rynsim::LastConfiguration(Carrier::kPci, 0);
        QVERIFY(configuration.configured && configuration.startWord);
    }

    void everyShippedConfigurationConfiguresTheModule_data() {
        // Each shipped configuration file is loaded into the simulated Ryn412 module.
        QTest::addColumn<QString>("file");
        QTest::newRow("Ryn412") << "Ryn412/Firmware/RYN412_AD9510_RYN224VP30_CP.app";
        QTest::newRow("Ryn427") << "Ryn427/Firmware/RYN427VP7_CPin_CP.app";
        QTest::newRow("Ryn448") << "Ryn448/Firmware/RYN448_RYN224VP30_CP.app";
        QTest::newRow("Ryn455") << "Ryn455/Firmware/RYN455_RYN224VP30_CP_chAB.app";
        QTest::newRow("Ryn479") << "Ryn479/Firmware/RYN479_RYN239SX35_CP_chI.app";
    }
    void everyShippedConfigurationConfiguresTheModule() {
        QFETCH(QString, file);
        rynsim::SetConfigured(Carrier::kPci, 0, false);
        const std::string path = RYN_SOURCE_DIR "/examples/" + file.toStdString();
        // Starts at -1, so a lambda that never ran fails the comparison below.
        int result = -1;
        QVERIFY(m_window->ActionHost()->StartAction(
            [&](zentrim::ActionContext& context) {
                result = context.ConfigureFpga(path, false);
                return result;
            },
            {}));
        QVERIFY(WaitForActions());
        QCOMPARE(result, 0);
        const rynsim::Configuration configuration = rynsim::LastConfiguration(Carrier::kPci, 0);
        QVERIFY(configuration.configured && configuration.startWord);
        QCOMPARE(configuration.rejected, 0u);
    }

    void savingThenLoadingRestoresEveryStoredControl() {
        Click(IDC_DEFAULT_VALUES);
        SetText(IDC_BITSTREAM, "/opt/design.app");
        SetText(1037, "2048");
        SetText(1038, "16");
        SetText(IDC_SAVE_FILE, "/tmp/first.last/capture.txt");
        SetText(1056, "1234");
        SetText(1053, "567");
        Click(1048);
        Click(1047);
        Click(1046);
        Click(1050);
        Select(1042, 1);
        Select(1045, 1);
        Select(1044, 1);
        // Index 5 is stored as code 6, as the "ADC sampling frequency" line below shows.
        Select(1051, 5);  // code 6
        Select(1052, 6);
        Click(1035);
        Select(1057, 1);
        Page()->SaveSettings();

        QFile store(Path("RYN7712.reg"));
        QVERIFY(store.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(store.readAll());
        QVERIFY(text.contains("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\RYN7712\\Zentrim\\RYN412]"));
        for (const char* line :
             {"\"fpgafile\"=\"/opt/design.app\"", "\"Bytes\"=\"2048\"", "\"StartBytes\"=\"16\"",
              "\"Gain\"=\"1234\"", "\"Offset\"=\"567\"", "\"ExtClk\"=dword:00000001",
              "\"ExtTrig\"=dword:00000001", "\"TrigInvert\"=dword:00000001",
              "\"CDCM7005\"=dword:00000000", "\"HostLink\"=dword:00000001",
              "\"ChSel\"=dword:00000001", "\"VxcoType\"=dword:00000001",
              "\"ADC sampling frequency\"=dword:00000006",
              "\"DAC sampling frequency\"=dword:00000006"}) {
            QVERIFY2(text.contains(line), line);
        }
        // The controls 1035 and 1057 are not stored at all.
        QVERIFY(!text.contains("Test") && !text.contains("format"));

        Click(IDC_DEFAULT_VALUES);
        // "Default Values" runs first and the bitstream is cleared, so every value checked
        // afterwards must come from the store.
        SetText(IDC_BITSTREAM, "");
        Page()->LoadSettings();
        QCOMPARE(Text(IDC_BITSTREAM), QString("/opt/design.app"));
        QCOMPARE(Text(1037), QString("2048"));
        QCOMPARE(Text(1038), QString("16"));
        QCOMPARE(Text(IDC_SAVE_FILE), QString("/tmp/first.last/capture.txt"));
        QCOMPARE(Text(1056), QString("1234"));
        QCOMPARE(Text(1053), QString("567"));
        for (int id : {1048, 1047, 1046}) {
            QVERIFY(Control<QCheckBox>(id)->isChecked());
        }
        QVERIFY(Control<QRadioButton>(1050)->isChecked());
        QVERIFY(!Control<QRadioButton>(1049)->isChecked());
        QVERIFY(Enabled(1044) && !Enabled(1051));
        QCOMPARE(Index(1042), 1);
        QCOMPARE(Index(1045), 1);
        QCOMPARE(Index(1044), 1);
        QCOMPARE(Index(1051), 5);
        QCOMPARE(Index(1052), 6);
        // Not stored: as "Default Values" left them.
        QVERIFY(!Control<QCheckBox>(1035)->isChecked());
        QCOMPARE(Index(1057), 0);
    }

    void storedValuesOutsideTheirRangeAreLimitedOrTakeTheDefault() {
        m_window.reset();
        // Each stored value is outside its range or of the wrong type; the window has been reset,
        // so the new store is read when Start builds the next one.
        WriteStore(
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\RYN7712\\Zentrim\\RYN412]\n"
            "\"Gain\"=\"9999\"\n\"Offset\"=\"-5\"\n\"HostLink\"=dword:00000002\n"
            "\"ChSel\"=dword:00000005\n\"VxcoType\"=dword:ffffffff\n"
            "\"ADC sampling frequency\"=dword:00000000\n\"DAC sampling frequency\"=\"1\"\n");
        QVERIFY(Start());
        QCOMPARE(Text(1056), QString("4095"));
        QCOMPARE(Text(1053), QString("0"));
        QCOMPARE(Index(1042), 0);  // Comport
        QCOMPARE(Index(1045), 2);  // Channel AB
        QCOMPARE(Index(1044), 0);  // VCXO 100MHz
        QCOMPARE(Index(1051), 1);  // code 2, "Input clock / 3"
        QCOMPARE(Index(1052), 1);  // wrong type: the default stays
        Page()->ReadParameters();
        // The single gain field gives channel B the limited 4095 as well.
        QCOMPARE(Page()->Parameters().levels.gainB, 4095);
        QCOMPARE(Page()->Parameters().acquisition.hostLink, 0u);
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    Ryn412PageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "Ryn412PageTest.moc"
