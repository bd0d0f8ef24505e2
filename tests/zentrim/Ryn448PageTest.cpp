// SPDX-License-Identifier: GPL-3.0-or-later
// The RYN448 page through its widgets on the simulated carrier: the log, the words and pattern
// the module received, the field rules and the settings it shares with the RYN412 page's key.
#include <QTest>

#include "ActionWait.h"
#include "DlgRyn448.h"
#include "PageTestWindow.h"
#include "ProgramKeys.h"
#include "RynSim.h"

using rynsim::Carrier;

// Drives the RYN448 page, tab 2 of a CPageTestWindow, through its widgets against the rynsim
// simulator, with one RYN448 on PCI carrier board 0 that starts configured. Each test begins from
// a reset simulated world and the page's Default Values, and Click waits for the page's worker
// action to end before anything is checked. The checks compare the log pane's lines, the words the
// log reports as sent with those the simulator received, the simulator's decoded DAC and clock
// state, the fields as the page rewrites them, and the registry values kept under the RYN412 key.
class Ryn448PageTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void memoryDataAt480MHzLoadsOnePeriodOf24Points();
    void directDataSendsTheDefaultSetUp();
    void aZeroSamplingFrequencyBecomes50();
    void aFieldNotUsedAsTypedIsNamedInTheLog();
    void aPatternTooLongForTheMemoryIsRefused();
    void savingThenLoadingRestoresEveryStoredControl();
    void storedValuesApplyExactly();
    void theShippedDefaultBitstreamsConfigureTheModule();

private:
    // Relies on tab 2 holding the RYN448 page; the static_cast does not check the type.
    CDlgRyn448* Page() const { return static_cast<CDlgRyn448*>(m_window->Page(2)); }
    void Click(int id) {
        PageControl(Page(), id)->click();
        // QVERIFY inside a helper returns only from the helper, so a failed wait is recorded but
        // the calling test goes on.
        QVERIFY(WaitForActions());
    }
    void SetText(int id, const QString& text) { PageControl<QLineEdit>(Page(), id)->setText(text); }
    QString Text(int id) const { return PageControl<QLineEdit>(Page(), id)->text(); }
    bool Enabled(int id) const { return Page()->GetDlgItem(id)->isEnabled(); }
    // The old window goes first, so the checks that follow see what a fresh start makes of the
    // settings stored at that moment.
    void Restart() {
        m_window.reset();
        m_window = std::make_unique<CPageTestWindow>();
        QVERIFY2(m_window->OnInitDialog(), m_window->m_strStartupError.c_str());
    }

    std::unique_ptr<CPageTestPlace> m_place;
    std::unique_ptr<CPageTestWindow> m_window;
};

void Ryn448PageTest::init() {
    m_place = std::make_unique<CPageTestPlace>();
    // The world is reset before any window exists, and a configured RYN448 is placed on PCI board
    // 0, so the window's start finds that model there.
    rynsim::ResetWorld();
    rynsim::SetFreshModulesConfigured(true);
    rynsim::SetModel(Carrier::kPci, 0, rynsim::Model::kRyn448);
    m_window = std::make_unique<CPageTestWindow>();
    QVERIFY2(m_window->OnInitDialog(), m_window->m_strStartupError.c_str());
    QVERIFY(Page() != nullptr);
    // Each test starts from the page's defaults, whatever the registry held for it.
    Click(IDC_DEFAULT_VALUES);
}

void Ryn448PageTest::cleanup() {
    m_window.reset();
    m_place.reset();
}

void Ryn448PageTest::memoryDataAt480MHzLoadsOnePeriodOf24Points() {
    QVERIFY(PageControl(Page(), IDC_RYN448_MEMORY_DATA)->isChecked());
    QVERIFY(PageControl(Page(), IDC_RYN448_ON_BOARD_CLOCK)->isChecked());
    SetText(IDC_RYN448_SAMPLING_FREQUENCY, "480");
    SetText(IDC_RYN448_SIGNAL_FREQUENCY, "5.0");
    Click(IDC_RYN448_CONFIGURE_DAC);

    const QStringList lines = PaneLines(*m_window);
    // Dropping the lines that name RYN448 leaves two empty lines, the heading and the final line;
    // the words those lines report must equal, in order, the words the simulator received.
    QCOMPARE(LinesWithout(lines, "RYN448"),
             QStringList({"", "", "* Configuring DACs ...", "ADCs configured"}));
    QCOMPARE(SentWords(lines, "RYN448"), rynsim::ReceivedCommandWords(Carrier::kPci, 0));
    QCOMPARE(Text(IDC_RYN448_SAMPLING_FREQUENCY), QString("480"));
    QCOMPARE(Text(IDC_RYN448_SIGNAL_FREQUENCY), QString("5.00"));

    // 24 points of 8 samples: 768 bytes of waveform at twice the clock.
    std::vector<int32_t> waveform(8 * 24);
    // 192 int32 values are the 768 bytes passed, and 960 / 5.0 = 192, so the buffer holds one
    // period of the signal.
    m_window->ModuleObject(2)->GenerateWaveform(0, 32767, 960.0f, 5.0f, waveform.data(), 768);
    const rynsim::DacState dac = rynsim::DecodedDac(Carrier::kPci, 0);
    for (uint32_t channel = 0; channel < 2; ++channel) {
        std::vector<int16_t> expected;
        // Samples alternate between channels: even indexes go to channel 0 and odd ones to channel
        // 1, each cut to its low 16 bits, giving 96 samples per channel.
        for (size_t i = channel; i < waveform.size(); i += 2) {
            expected.push_back(static_cast<int16_t>(waveform[i] & 0xFFFF));
        }
        // Every bank of the channel must report 24 load points and hold that same data.
        for (const rynsim::DacBank& bank : dac.channels[channel].banks) {
            QCOMPARE(bank.loadPoints, 24u);
            QCOMPARE(bank.samples, expected);
        }
    }
    QVERIFY(Enabled(IDC_RYN448_SIGNAL_FREQUENCY));
}

void Ryn448PageTest::directDataSendsTheDefaultSetUp() {
    Click(IDC_RYN448_DIRECT_DATA);
    // With direct data the signal controls are disabled, yet setText still changes the field, so
    // the next checks can show the value is read but not used.
    QVERIFY(!Enabled(IDC_RYN448_SIGNAL_FREQUENCY));
    QVERIFY(!Enabled(IDC_RYN448_SIGNAL_SELECTION));
    SetText(IDC_RYN448_SIGNAL_FREQUENCY, "7.5");
    Click(IDC_RYN448_CONFIGURE_DAC);

    QCOMPARE(LinesWithout(PaneLines(*m_window), "RYN448"),
             QStringList({"", "", "* Configuring DACs ...", "ADCs configured"}));
    const std::vector<uint32_t> words = rynsim::ReceivedCommandWords(Carrier::kPci, 0);
    QCOMPARE(SentWords(PaneLines(*m_window), "RYN448"), words);
    // The first and last words are compared to fixed values; the decoded DAC then shows ten
    // commands, output enabled and nothing loaded into channel 0's first bank.
    QCOMPARE(words.front(), 0x10090000u);
    QCOMPARE(words.back(), 0x10090010u);
    const rynsim::DacState dac = rynsim::DecodedDac(Carrier::kPci, 0);
    QCOMPARE(dac.commands.size(), size_t{10});
    QVERIFY(dac.outputEnabled);
    QVERIFY(dac.channels[0].banks[0].samples.empty());
    QCOMPARE(Text(IDC_RYN448_SIGNAL_FREQUENCY), QString("7.50"));  // read, shown, not used
    QVERIFY(!Enabled(IDC_RYN448_SIGNAL_FREQUENCY));
}

void Ryn448PageTest::aZeroSamplingFrequencyBecomes50() {
    Click(IDC_RYN448_DIRECT_DATA);
    // Zero and a negative value are both replaced: the field is rewritten to 50, the simulated
    // clock runs at 50 MHz and the configuration still ends with its success line.
    for (const char* text : {"0", "-20"}) {
        SetText(IDC_RYN448_SAMPLING_FREQUENCY, text);
        Click(IDC_RYN448_CONFIGURE_DAC);
        QCOMPARE(Text(IDC_RYN448_SAMPLING_FREQUENCY), QString("50"));
        QCOMPARE(rynsim::DecodedSamplingClock(Carrier::kPci, 0).frequencyMHz, 50.0);
        QCOMPARE(PaneLines(*m_window).last(), QString("ADCs configured"));
    }
}

void Ryn448PageTest::aFieldNotUsedAsTypedIsNamedInTheLog() {
    Click(IDC_DEFAULT_VALUES);
    SetText(IDC_RYN448_SAMPLING_FREQUENCY, "0");
    SetText(IDC_RYN448_SIGNAL_FREQUENCY, "xyz");
    Click(IDC_RYN448_CONFIGURE_DAC);
    const QStringList lines = PaneLines(*m_window);
    // Each field not taken as typed gets one line with its stored name, its text and the value
    // used, right after the heading.
    QCOMPARE(lines.mid(0, 5), QStringList({"", "", "* Configuring DACs ...",
                                           "Field SamplingFreq: \"0\" was read as 50",
                                           "Field SignalFreq: \"xyz\" was read as 20.00"}));
    // A field used as typed, or left empty for its default, is not named.
    SetText(IDC_RYN448_SAMPLING_FREQUENCY, "480");
    SetText(IDC_RYN448_SIGNAL_FREQUENCY, "5.0");
    Click(IDC_RYN448_CONFIGURE_DAC);
    // The whole pane is searched, so this also relies on the new configuration's log replacing the
    // earlier run's Field lines.
    QVERIFY(PaneLines(*m_window).filter("Field ").isEmpty());
}

void Ryn448PageTest::aPatternTooLongForTheMemoryIsRefused() {
    SetText(IDC_RYN448_SAMPLING_FREQUENCY, "480");
    // At 480 this signal would need a pattern longer than the memory holds; the page refuses it
    // before sending any DAC command and shows the value rounded to two decimals, 0.00.
    SetText(IDC_RYN448_SIGNAL_FREQUENCY, "0.000003");
    Click(IDC_RYN448_CONFIGURE_DAC);
    QCOMPARE(LinesWithout(PaneLines(*m_window), "RYN448"),
             QStringList({"", "", "* Configuring DACs ...",
                          "ERROR: The burst size is too big. The maximum burst size is 16K/8 = "
                          "2048.",
                          "ERROR: Failed to configure ADCs"}));
    QVERIFY(rynsim::DecodedDac(Carrier::kPci, 0).commands.empty());
    QCOMPARE(Text(IDC_RYN448_SAMPLING_FREQUENCY), QString("480"));
    QCOMPARE(Text(IDC_RYN448_SIGNAL_FREQUENCY), QString("0.00"));
}

void Ryn448PageTest::savingThenLoadingRestoresEveryStoredControl() {
    {
        // A value the RYN412 page keeps in the same key; it must survive the RYN448 page's save.
        CRegEdit reg(zentrim::kPagesKey, "RYN412");
        reg.SetString("fpgafile", "ryn412.app");  // the RYN412 page's value in the same key
    }
    SetText(IDC_BITSTREAM, "/opt/fw/dac.app");
    SetText(IDC_RYN448_SAMPLING_FREQUENCY, "300");
    SetText(IDC_RYN448_SIGNAL_FREQUENCY, "7.25");
    PageControl(Page(), IDC_RYN448_ON_BOARD_CLOCK)->setChecked(false);
    PageControl<QComboBox>(Page(), IDC_RYN448_SIGNAL_SELECTION)->setCurrentIndex(4);
    Click(IDC_RYN448_DIRECT_DATA);
    Page()->SaveSettings();
    {
        CRegEdit reg(zentrim::kPagesKey, "RYN412");
        std::string text;
        QCOMPARE(reg.GetString("fpgafile", &text), kRegOk);
        QCOMPARE(text, std::string("ryn412.app"));
        QCOMPARE(reg.GetString("Bitstream", &text), kRegOk);
        QCOMPARE(text, std::string("/opt/fw/dac.app"));
        QCOMPARE(reg.GetString("SamplingFreq", &text), kRegOk);
        QCOMPARE(text, std::string("300"));
        QCOMPARE(reg.GetString("SignalFreq", &text), kRegOk);
        QCOMPARE(text, std::string("7.25"));
        // Starts at 9, so a read that leaves it untouched cannot pass as 0.
        uint32_t number = 9;
        QCOMPARE(reg.GetDWORD("OnBoardClk", &number), kRegOk);
        QCOMPARE(number, 0u);
        QCOMPARE(reg.GetDWORD("SigSel", &number), kRegOk);
        QCOMPARE(number, 4u);
        QCOMPARE(reg.GetDWORD("Direct", &number), kRegOk);
        QCOMPARE(number, 1u);
    }

    // A new start shows every stored value, and the loaded direct mode disables the signal
    // frequency again.
    Restart();
    QCOMPARE(Text(IDC_BITSTREAM), QString("/opt/fw/dac.app"));
    QCOMPARE(Text(IDC_RYN448_SAMPLING_FREQUENCY), QString("300"));
    QCOMPARE(Text(IDC_RYN448_SIGNAL_FREQUENCY), QString("7.25"));
    QVERIFY(!PageControl(Page(), IDC_RYN448_ON_BOARD_CLOCK)->isChecked());
    QCOMPARE(PageControl<QComboBox>(Page(), IDC_RYN448_SIGNAL_SELECTION)->currentIndex(), 4);
    QVERIFY(PageControl(Page(), IDC_RYN448_DIRECT_DATA)->isChecked());
    QVERIFY(!PageControl(Page(), IDC_RYN448_MEMORY_DATA)->isChecked());
    QVERIFY(!Enabled(IDC_RYN448_SIGNAL_FREQUENCY));
}

void Ryn448PageTest::storedValuesApplyExactly() {
    {
        CRegEdit reg(zentrim::kPagesKey, "RYN412");
        // Values other than 0 and 1: 2 still checks the clock box, SigSel 5 leaves the combo at
        // index 0, and Direct 0 selects memory data.
        reg.SetDWORD("OnBoardClk", 2);
        reg.SetDWORD("SigSel", 5);
        reg.SetDWORD("Direct", 0);
    }
    Restart();
    QVERIFY(PageControl(Page(), IDC_RYN448_ON_BOARD_CLOCK)->isChecked());
    QCOMPARE(PageControl<QComboBox>(Page(), IDC_RYN448_SIGNAL_SELECTION)->currentIndex(), 0);
    QVERIFY(PageControl(Page(), IDC_RYN448_MEMORY_DATA)->isChecked());
    {
        CRegEdit reg(zentrim::kPagesKey, "RYN412");
        reg.SetDWORD("OnBoardClk", 0);
        reg.SetDWORD("Direct", 1);
    }
    // A reload applies 0 and 1 as well, unchecking the box and switching to direct data, not only
    // setting what is true.
    Page()->LoadSettings();  // over a checked box and "Memory data"
    QVERIFY(!PageControl(Page(), IDC_RYN448_ON_BOARD_CLOCK)->isChecked());
    QVERIFY(PageControl(Page(), IDC_RYN448_DIRECT_DATA)->isChecked());
}

void Ryn448PageTest::theShippedDefaultBitstreamsConfigureTheModule() {
    {
        CRegEdit reg(zentrim::kVendorKey, zentrim::kPackageKeyName);
        // The install folder points at the source tree, so each page's Default Values fills in an
        // example bitstream under it.
        QCOMPARE(reg.SetString(zentrim::kInstallDirValue, RYN_SOURCE_DIR "/"), kRegOk);
    }
    const std::pair<uint32_t, QString> pages[] = {
        {1, "/examples/Ryn427/Firmware/RYN427VP7_CPin_CP.app"},
        {2, "/examples/Ryn448/Firmware/RYN448_RYN224VP30_CP.app"}};
    for (const auto& [index, path] : pages) {
        // Marked unconfigured before each load, so the flag checked below comes from this page's
        // configuration.
        rynsim::SetConfigured(Carrier::kPci, 0, false);
        CDlgRynFPGA* page = m_window->Page(index);
        PageControl(page, IDC_DEFAULT_VALUES)->click();
        QCOMPARE(PageControl<QLineEdit>(page, IDC_BITSTREAM)->text(), RYN_SOURCE_DIR + path);
        PageControl(page, IDC_CONFIGURE_FPGA)->click();
        QVERIFY(WaitForActions());
        QCOMPARE(PaneLines(*m_window).last(), QString("FPGA configured successfully"));
        QVERIFY(rynsim::LastConfiguration(Carrier::kPci, 0).configured);
    }
}

QObject* NewRyn448PageTest() {
    return new Ryn448PageTest;
}

#include "Ryn448PageTest.moc"
