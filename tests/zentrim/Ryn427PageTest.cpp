// SPDX-License-Identifier: GPL-3.0-or-later
// The RYN427 page through its widgets on the simulated carrier: the log, the file written and
// the words the module received.
#include <QFile>
#include <QTest>

#include "ActionWait.h"
#include "DlgRyn427.h"
#include "PageTestWindow.h"
#include "ProgramKeys.h"
#include "RynSim.h"

using rynsim::Carrier;

// Drives the RYN427 page through its widgets on a simulated PCI carrier in slot 0; init clicks
// "Default Values", so every test starts from the defaults.
class Ryn427PageTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void acquiringFromTheHostStoresTheWaveformsLow16Bits();
    void fromMxbSkipsGenerationAndTheMemoryWrite();
    void aFailedMemoryWriteIsReportedAndNotificationsComeBack();
    void zeroBytesFailAndLeaveTheFileAlone();
    void fieldsThatMakeNoSenseGetTheirReplacements_data();
    void fieldsThatMakeNoSenseGetTheirReplacements();
    void savingThenLoadingRestoresEveryStoredControl();
    void storedValuesOutsideTheirListFallBack();

private:
    // The RYN427 page is page 1 of the test window.
    CDlgRyn427* Page() const { return static_cast<CDlgRyn427*>(m_window->Page(1)); }
    void Click(int id) {
        PageControl(Page(), id)->click();
        // Waits for any action the click started before the test goes on.
        QVERIFY(WaitForActions());
    }
    void SetText(int id, const QString& text) { PageControl<QLineEdit>(Page(), id)->setText(text); }
    QString Text(int id) const { return PageControl<QLineEdit>(Page(), id)->text(); }

    // Gives the paths at which the tests write and check files; it is reset after the window.
    std::unique_ptr<CPageTestPlace> m_place;
    std::unique_ptr<CPageTestWindow> m_window;
};

void Ryn427PageTest::init() {
    m_place = std::make_unique<CPageTestPlace>();
    rynsim::ResetWorld();
    rynsim::SetFreshModulesConfigured(true);
    // The world is reset and the model set before the window is built, so the window finds this
    // module.
    rynsim::SetModel(Carrier::kPci, 0, rynsim::Model::kRyn427);
    m_window = std::make_unique<CPageTestWindow>();
    QVERIFY2(m_window->OnInitDialog(), m_window->m_strStartupError.c_str());
    QVERIFY(Page() != nullptr);
    Click(IDC_DEFAULT_VALUES);
}

void Ryn427PageTest::cleanup() {
    m_window.reset();
    m_place.reset();
}

void Ryn427PageTest::acquiringFromTheHostStoresTheWaveformsLow16Bits() {
    SetText(IDC_BYTES, "1030");  // not a whole number of the module's 8-byte units
    PageControl<QComboBox>(Page(), IDC_RYN427_SIGNAL_SELECTION)->setCurrentIndex(1);
    Click(IDC_ACQUIRE_DATA);

    const QStringList lines = PaneLines(*m_window);
    // The RYN427 lines are taken out here and checked separately as words.
    QCOMPARE(LinesWithout(lines, "RYN427"),
             QStringList({"", "", "* Acquire data ...", "", "* Read data from the host comport ...",
                          "Done.", "", "* Store data to file ...", "Done.", "Acquisition done."}));
    // Set-up (a length of 1032) and start are shown; the memory write is not.
    const std::vector<uint32_t> shown = SentWords(lines, "RYN427");
    QCOMPARE(shown,
             (std::vector<uint32_t>{0x10040004, 0x10070081, 0x10080000, 0x10050000, 0x10060000,
                                    0x10090001, 0x10040001, 0x10040000, 0x10040002}));
    // The nine shown words, plus two unlogged ones for each of the 257 values written to memory.
    QCOMPARE(rynsim::ReceivedCommandWords(Carrier::kPci, 0).size(), 9u + 2u * 257u);

    std::vector<int32_t> waveform(258, 0);
    // Recomputes the waveform with the module's own generator, using signal selection 1 as chosen
    // above; the buffer has 258 entries, but only the first 257 are compared.
    m_window->ModuleObject(1)->GenerateWaveform(1, 32767, 500.0f, 25.0f, waveform.data(), 1030);
    std::vector<int64_t> expected;
    for (uint32_t i = 0; i < 257; ++i) {
        // Only the low 16 bits are stored, so each expected value is masked the same way.
        expected.push_back(waveform[i] & 0xFFFF);
    }
    QCOMPARE(FileValues(m_place->Path("data.txt")), expected);
}

void Ryn427PageTest::fromMxbSkipsGenerationAndTheMemoryWrite() {
    Click(IDC_RYN427_FROM_MXB);
    for (int id : {IDC_RYN427_SAMPLING_FREQUENCY, IDC_RYN427_SIGNAL_FREQUENCY,
                   IDC_RYN427_SIGNAL_SELECTION}) {
        QVERIFY(!Page()->GetDlgItem(id)->isEnabled());
    }
    SetText(IDC_BYTES, "64");
    Click(IDC_ACQUIRE_DATA);
    QCOMPARE(PaneLines(*m_window).last(), QString("Acquisition done."));
    // Only the nine set-up and start words are sent, with no memory write; 64 bytes give 16 values
    // of 4 bytes.
    QCOMPARE(rynsim::ReceivedCommandWords(Carrier::kPci, 0).size(), 9u);
    QCOMPARE(SentWords(PaneLines(*m_window), "RYN427").size(), 9u);
    QCOMPARE(FileValues(m_place->Path("data.txt")).size(), 16u);
    // After the action the generator stays off for MXB data.
    QVERIFY(!Page()->GetDlgItem(IDC_RYN427_SIGNAL_FREQUENCY)->isEnabled());
    Click(IDC_RYN427_FROM_HOST);
    QVERIFY(Page()->GetDlgItem(IDC_RYN427_SIGNAL_FREQUENCY)->isEnabled());
}

void Ryn427PageTest::aFailedMemoryWriteIsReportedAndNotificationsComeBack() {
    rynsim::OperationError error;
    error.skip = 8 + 10;
    error.count = 1;
    rynsim::SetOperationError(Carrier::kPci, 0, rynsim::Operation::kComportWrite, error);
    // The failed run leaves five lines without the RYN427 ones: two blanks, the header, the error
    // and the final failure.
    Click(IDC_ACQUIRE_DATA);
    const QStringList lines = LinesWithout(PaneLines(*m_window), "RYN427");
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines[3].startsWith("ERROR: "));
    QCOMPARE(lines[4], QString("ERROR: Failed to acquire data"));
    QVERIFY(!QFile::exists(m_place->Path("data.txt")));

    // A second run goes through with all nine shown words, so the page and module still work after
    // the failure.
    Click(IDC_ACQUIRE_DATA);
    QCOMPARE(SentWords(PaneLines(*m_window), "RYN427").size(), 9u);
    QCOMPARE(PaneLines(*m_window).last(), QString("Acquisition done."));
}

void Ryn427PageTest::zeroBytesFailAndLeaveTheFileAlone() {
    QFile file(m_place->Path("data.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("7\n");
    file.close();
    SetText(IDC_BYTES, "0");
    // Zero bytes are refused before any word is sent, and the "7" written before is still the only
    // value in the file.
    Click(IDC_ACQUIRE_DATA);
    QCOMPARE(PaneLines(*m_window),
             QStringList({"", "", "* Acquire data ...", "ERROR: No bytes to acquire",
                          "ERROR: Failed to acquire data"}));
    QCOMPARE(FileValues(m_place->Path("data.txt")), std::vector<int64_t>{7});
    QVERIFY(rynsim::ReceivedCommandWords(Carrier::kPci, 0).empty());
}

void Ryn427PageTest::fieldsThatMakeNoSenseGetTheirReplacements_data() {
    QTest::addColumn<QString>("sampling");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QString>("bytes");
    QTest::addColumn<QString>("shownSampling");
    QTest::addColumn<QString>("shownSignal");
    QTest::addColumn<QString>("shownBytes");
    QTest::addColumn<float>("usedSampling");
    QTest::addColumn<float>("usedSignal");
    // Bad or missing frequencies are replaced by shown defaults. The used sampling frequency is a
    // whole number, so "12.5" stays in the field but 12 is used.
    QTest::newRow("zero sampling, empty signal") << "0"
                                                 << ""
                                                 << "1024"
                                                 << "50.00"
                                                 << "5.00"
                                                 << "1024" << 50.0f << 5.0f;
    QTest::newRow("zero signal") << "500"
                                 << "0"
                                 << "1024"
                                 << "500"
                                 << "20.00"
                                 << "1024" << 500.0f << 20.0f;
    QTest::newRow("negative frequencies") << "-5"
                                          << "-3.5"
                                          << "1024"
                                          << "50.00"
                                          << "20.00"
                                          << "1024" << 50.0f << 20.0f;
    QTest::newRow("signal not a number") << "12.5"
                                         << "nan"
                                         << "1024"
                                         << "12.5"
                                         << "20.00"
                                         << "1024" << 12.0f << 20.0f;
    // A negative or oversized byte count is shown as 1073741823.
    QTest::newRow("minus one bytes") << "500"
                                     << "25"
                                     << "-1"
                                     << "500"
                                     << "25"
                                     << "1073741823" << 500.0f << 25.0f;
    QTest::newRow("bytes beyond the field") << "500"
                                            << "25"
                                            << "5000000000"
                                            << "500"
                                            << "25"
                                            << "1073741823" << 500.0f << 25.0f;
}

void Ryn427PageTest::fieldsThatMakeNoSenseGetTheirReplacements() {
    QFETCH(QString, sampling);
    QFETCH(QString, signal);
    QFETCH(QString, bytes);
    SetText(IDC_RYN427_SAMPLING_FREQUENCY, sampling);
    SetText(IDC_RYN427_SIGNAL_FREQUENCY, signal);
    SetText(IDC_BYTES, bytes);
    // ReadParameters writes the replacements back into the fields and into Parameters().
    Page()->ReadParameters();
    QTEST(Text(IDC_RYN427_SAMPLING_FREQUENCY), "shownSampling");
    QTEST(Text(IDC_RYN427_SIGNAL_FREQUENCY), "shownSignal");
    QTEST(Text(IDC_BYTES), "shownBytes");
    QTEST(Page()->Parameters().samplingFrequency, "usedSampling");
    QTEST(Page()->Parameters().signalFrequency, "usedSignal");
}

void Ryn427PageTest::savingThenLoadingRestoresEveryStoredControl() {
    SetText(IDC_BITSTREAM, "/opt/fw/play.app");
    SetText(IDC_BYTES, "2048");
    SetText(IDC_RYN427_ADDRESS, "4096");
    SetText(IDC_SAVE_FILE, "/tmp/play.txt");
    SetText(IDC_RYN427_SAMPLING_FREQUENCY, "250");
    SetText(IDC_RYN427_SIGNAL_FREQUENCY, "12.5");
    PageControl<QComboBox>(Page(), IDC_RYN427_SIGNAL_SELECTION)->setCurrentIndex(3);
    Click(IDC_RYN427_FROM_MXB);
    Page()->SaveSettings();

    {
        // The block ends the registry object's life once the stored values have been checked.
        CRegEdit reg(zentrim::kPagesKey, "RYN427");
        const std::pair<const char*, const char*> texts[] = {
            {"Bitstream", "/opt/fw/play.app"}, {"Bytes", "2048"},       {"Address", "4096"},
            {"SaveFile", "/tmp/play.txt"},     {"SamplingFreq", "250"}, {"SignalFreq", "12.5"}};
        for (const auto& [name, text] : texts) {
            std::string stored;
            QCOMPARE(reg.GetString(name, &stored), kRegOk);
            QCOMPARE(stored, std::string(text));
        }
        uint32_t number = 0;
        QCOMPARE(reg.GetDWORD("SigSel", &number), kRegOk);
        QCOMPARE(number, 3u);
        QCOMPARE(reg.GetDWORD("HostCP", &number), kRegOk);
        // HostCP is 0 because From MXB was chosen.
        QCOMPARE(number, 0u);
    }

    m_window.reset();
    // A new window reads the stored settings while it initialises.
    m_window = std::make_unique<CPageTestWindow>();
    QVERIFY2(m_window->OnInitDialog(), m_window->m_strStartupError.c_str());
    QCOMPARE(Text(IDC_BITSTREAM), QString("/opt/fw/play.app"));
    QCOMPARE(Text(IDC_BYTES), QString("2048"));
    QCOMPARE(Text(IDC_RYN427_ADDRESS), QString("4096"));
    QCOMPARE(Text(IDC_SAVE_FILE), QString("/tmp/play.txt"));
    QCOMPARE(Text(IDC_RYN427_SAMPLING_FREQUENCY), QString("250"));
    QCOMPARE(Text(IDC_RYN427_SIGNAL_FREQUENCY), QString("12.5"));
    QCOMPARE(PageControl<QComboBox>(Page(), IDC_RYN427_SIGNAL_SELECTION)->currentIndex(), 3);
    QVERIFY(PageControl(Page(), IDC_RYN427_FROM_MXB)->isChecked());
    QVERIFY(!PageControl(Page(), IDC_RYN427_FROM_HOST)->isChecked());
    QVERIFY(!Page()->GetDlgItem(IDC_RYN427_SIGNAL_SELECTION)->isEnabled());

    // "Default Values" checks the host comport but leaves the generator as it was.
    Click(IDC_DEFAULT_VALUES);
    QVERIFY(PageControl(Page(), IDC_RYN427_FROM_HOST)->isChecked());
    QVERIFY(!Page()->GetDlgItem(IDC_RYN427_SIGNAL_SELECTION)->isEnabled());
}

void Ryn427PageTest::storedValuesOutsideTheirListFallBack() {
    // Both values are outside the signal list; index 2 is set before each load, so the fall-back
    // to 0 is visible.
    for (uint32_t stored : {5u, 0xFFFFFFFFu}) {
        {
            CRegEdit reg(zentrim::kPagesKey, "RYN427");
            reg.SetDWORD("SigSel", stored);
        }
        PageControl<QComboBox>(Page(), IDC_RYN427_SIGNAL_SELECTION)->setCurrentIndex(2);
        Page()->LoadSettings();
        QCOMPARE(PageControl<QComboBox>(Page(), IDC_RYN427_SIGNAL_SELECTION)->currentIndex(), 0);
    }
}

// Used by the shared main, which owns and deletes the object.
QObject* NewRyn427PageTest() {
    return new Ryn427PageTest;
}

#include "Ryn427PageTest.moc"
