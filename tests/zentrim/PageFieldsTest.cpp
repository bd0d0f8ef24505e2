// SPDX-License-Identifier: GPL-3.0-or-later
// Every page against its field table, in the main window on the simulated carrier: "Default
// Values" then saving stores exactly the table's values, in one write of the settings file;
// loading stored values (empty texts among them) then reading gives the page's parameters; OK
// saves every page and the tab in one write.
#include <QDir>
#include <QFile>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "DlgRyn412.h"
#include "DlgRyn427.h"
#include "DlgRyn448.h"
#include "DlgRyn455.h"
#include "DlgRyn479.h"
#include "FileReplacements.h"
#include "PageTestWindow.h"
#include "ProgramKeys.h"
#include "RegistryDocument.h"
#include "RynSim.h"

namespace {

// Must stay equal to the InstallDir value in kStoreWithInstallDir, because DefaultText builds the
// expected install-directory defaults from this constant and not from the store.
const char* const kInstallDir = "/opt/ryn7712";
// The settings file every test starts from: only the program key with its InstallDir. It is
// written before the window is made, and written again before each page case so earlier saves
// cannot leak into the next page's key.
const char* const kStoreWithInstallDir =
    "Windows Registry Editor Version 5.00\n\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\RYN7712]\n"
    "\"InstallDir\"=\"/opt/ryn7712\"\n";

using Fields = std::vector<const zentrim::FieldDef*>;

// Keeps the table's order. The save test walks the stored values in step with the named fields, so
// that order has to match the order of the stored names.
template <typename Record>
Fields Defs(zentrim::FieldTable<Record> table) {
    Fields fields;
    for (const zentrim::FieldDef& field : table) {
        fields.push_back(&field);
    }
    return fields;
}

// A page of the window, its table, and its stored names in the order the settings keep them.
struct PageCase {
    // Index used both for m_window->Page and for kPagedModels, so the two must list the pages in
    // the same order.
    uint32_t page;
    // All of the page's table entries, including the unnamed ones that the tests skip because they
    // are never stored.
    Fields fields;
    // Compared as a whole against the names found under the page's key, so a missing, extra or
    // reordered value fails the test.
    std::vector<std::string> stored;
};

// Indexed by page number in loadingThenReadingGivesTheParameters, so entry i must be page i.
std::vector<PageCase> PageCases() {
    return {
        {0,
         Defs(zentrim::Ryn412Fields()),
         {"fpgafile", "Bytes", "StartBytes", "SaveFile", "Gain", "Offset", "ExtClk", "ExtTrig",
          "TrigInvert", "CDCM7005", "HostLink", "ChSel", "VxcoType", "ADC sampling frequency",
          "DAC sampling frequency"}},
        {1,
         Defs(zentrim::Ryn427Fields()),
         {"Bitstream", "Bytes", "Address", "SaveFile", "SamplingFreq", "SignalFreq", "SigSel",
          "HostCP"}},
        {2,
         Defs(zentrim::Ryn448Fields()),
         {"Bitstream", "SamplingFreq", "SignalFreq", "OnBoardClk", "SigSel", "Direct"}},
        {3,
         Defs(zentrim::Ryn455Fields()),
         {"Bitstream", "Bytes", "StartBytes", "SaveFile", "ClkDiv", "Test", "ExtClk", "ExtTrig",
          "TrigInvert", "HostLink", "ChSel", "VxcoType", "DataFormat"}},
        {4,
         Defs(zentrim::Ryn479Fields()),
         {"SamplingFreq", "Drda", "Bitstream", "AnalogGain", "OffsetComp", "Bytes", "StartBytes",
          "SaveFile", "OnBoardClk", "OneInput", "Test", "HostLink"}},
    };
}

// What "Default Values" leaves in a text field, as the table says.
std::string DefaultText(const zentrim::FieldDef& field) {
    // The table's start text, with a directory put in front of it when defaultPlace asks for one.
    const std::string text = zentrim::StartText(field);
    // For example, a kInstallDir field whose start text is "x.bit" gives "/opt/ryn7712/x.bit". A
    // kAsIs field gives "x.bit" unchanged.
    switch (field.defaultPlace) {
        case zentrim::DefaultPlace::kCurrentDir:
            // Taken at test time, so the expected value follows whatever directory the test runs
            // in.
            return QDir::currentPath().toStdString() + "/" + text;
        case zentrim::DefaultPlace::kInstallDir:
            return std::string(kInstallDir) + "/" + text;
        case zentrim::DefaultPlace::kAsIs:
            break;
    }
    return text;
}

// The backslash-joined path that FindKey and FindValue look up. Two pages map to the same
// settingsKey, which is why each save case rewrites the store first.
std::string PageKey(uint32_t page) {
    return std::string(zentrim::kPagesKey) + "\\" +
           zentrim::Row(zentrim::kPagedModels[page]).settingsKey;
}

// Stored values of a load case: numbers by name; every stored text is empty.
struct LoadCase {
    uint32_t page;
    // Only these names get a DWORD. Any other stored number is left out of the store, so the page
    // reads it however it treats an absent value.
    std::vector<std::pair<const char*, uint32_t>> numbers;
    // Runs the page-specific QCOMPAREs. A failure there returns only from the lambda, so the
    // caller has to check QTest::currentTestFailed.
    std::function<void(const CDlgRynFPGA* page)> expect;
};

// An unchecked static_cast. It is only right when the page index in the LoadCase matches the
// dialog class named in its expect lambda.
template <typename Page>
const Page* As(const CDlgRynFPGA* page) {
    return static_cast<const Page*>(page);
}

// Page indices 0 to 4 here are also used to index PageCases, so each entry must stay in range.
std::vector<LoadCase> LoadCases() {
    return {
        {0,
         {{"ExtClk", 1},
          {"ExtTrig", 1},
          {"TrigInvert", 1},
          {"CDCM7005", 0},
          {"HostLink", 1},
          {"ChSel", 0},
          {"VxcoType", 1},
          {"ADC sampling frequency", 6},
          {"DAC sampling frequency", 0}},
         [](const CDlgRynFPGA* page) {
             // Page 0: a stored ChSel of 0 is expected back as channelSelection 1. An empty Bytes
             // text is expected to read as 1024.
             const zentrim::Ryn412Parameters& p = As<CDlgRyn412>(page)->Parameters();
             QCOMPARE(p.control.externalClock, uint8_t{1});
             QCOMPARE(p.control.triggerInverting, uint8_t{1});
             QCOMPARE(p.control.externalTrigger, uint8_t{1});
             QCOMPARE(p.control.channelSelection, 1);
             QCOMPARE(p.control.dataFormat, uint8_t{0});  // not stored: as the defaults left it
             QCOMPARE(p.levels.gainA, 0);
             QCOMPARE(p.levels.gainB, 0);
             QCOMPARE(p.levels.offsetA, 0);
             QCOMPARE(p.levels.offsetB, 0);
             QCOMPARE(p.dividers.adcDivider, 6);
             QCOMPARE(p.dividers.dacDivider, 0);
             QCOMPARE(p.testMode, 0u);
             QCOMPARE(p.vcxo, 1u);
             // CDCM7005 stored as 0 is expected to select the AD9510 clock chip.
             QCOMPARE(p.clockChip, kRyn412ClockChipAd9510);
             QCOMPARE(p.acquisition.saveFile, std::string());
             QCOMPARE(p.acquisition.hostLink, 1u);
             QCOMPARE(p.acquisition.bytes, 1024u);
             QCOMPARE(p.acquisition.bytesToAvoid, 0u);
         }},
        {1,
         {{"SigSel", 4}, {"HostCP", 0}},
         [](const CDlgRynFPGA* page) {
             // Page 1: the empty frequency texts are expected to read as 50 and 5, and the empty
             // Address text as 0.
             const zentrim::Ryn427Request& p = As<CDlgRyn427>(page)->Parameters();
             QCOMPARE(p.saveFile, std::string());
             QCOMPARE(p.bytes, 1024u);
             QCOMPARE(p.address, 0u);
             QCOMPARE(p.samplingFrequency, 50.0f);
             QCOMPARE(p.signalFrequency, 5.0f);
             QCOMPARE(p.signalSelection, 4u);
             // With SigSel 4 and HostCP 0 stored, the source is expected to be the MXB one.
             QCOMPARE(p.source, zentrim::kRyn427FromMxb);
             QCOMPARE(p.hostLink, 0u);
             QCOMPARE(p.bytesToAvoid, 0u);
         }},
        {2,
         {{"OnBoardClk", 0}, {"SigSel", 3}, {"Direct", 1}},
         [](const CDlgRynFPGA* page) {
             // Page 2: the empty sampling frequency reads as 50, and a stored Direct of 1 selects
             // direct data.
             const zentrim::Ryn448Parameters& p = As<CDlgRyn448>(page)->Parameters();
             QCOMPARE(p.samplingFrequency, 50u);
             QCOMPARE(p.signalFrequency, 5.0f);
             QCOMPARE(p.onBoardClock, uint8_t{0});
             QCOMPARE(p.signalSelection, 3u);
             QCOMPARE(p.memoryData, zentrim::kRyn448DirectData);
         }},
        {3,
         {{"Test", 1},
          {"ExtClk", 1},
          {"ExtTrig", 1},
          {"TrigInvert", 1},
          {"HostLink", 1},
          {"ChSel", 1},
          {"VxcoType", 1},
          {"DataFormat", 1}},
         [](const CDlgRynFPGA* page) {
             // Page 3: one stored value drives both halves. ChSel 1 gives 2 for both AB and CD,
             // and Test 1 gives testMode 3.
             const zentrim::Ryn455Parameters& p = As<CDlgRyn455>(page)->Parameters();
             QCOMPARE(p.saveFile, std::string());
             QCOMPARE(p.bytes, 1024u);
             QCOMPARE(p.bytesToAvoid, 0u);
             QCOMPARE(p.clockDivider, 1u);  // an empty divider field reads as 1
             QCOMPARE(p.testMode, 3u);
             QCOMPARE(p.control.externalClock, uint8_t{1});
             QCOMPARE(p.control.triggerInvertingAB, uint8_t{1});
             QCOMPARE(p.control.triggerInvertingCD, uint8_t{1});
             QCOMPARE(p.control.externalTriggerAB, uint8_t{1});
             QCOMPARE(p.control.externalTriggerCD, uint8_t{1});
             QCOMPARE(p.control.channelSelectionAB, 2);
             QCOMPARE(p.control.channelSelectionCD, 2);
             QCOMPARE(p.control.dataFormatAB, uint8_t{1});
             QCOMPARE(p.control.dataFormatCD, uint8_t{1});
             QCOMPARE(p.hostLink, 1u);
             QCOMPARE(p.vcxo, kRyn455Vcxo245MHz);
         }},
        {4,
         {{"OnBoardClk", 0}, {"OneInput", 0}, {"Test", 1}, {"HostLink", 1}},
         [](const CDlgRynFPGA* page) {
             // Page 4: the empty sampling frequency is expected to read as 1000, and drda as 5.
             const zentrim::Ryn479Parameters& p = As<CDlgRyn479>(page)->Parameters();
             QCOMPARE(p.samplingFrequency, 1000u);
             QCOMPARE(p.settings.channelIOnly, uint8_t{0});
             QCOMPARE(p.settings.analogGain, 0);
             QCOMPARE(p.settings.offsetCompensation, 0);
             QCOMPARE(p.settings.testMode, uint8_t{1});
             QCOMPARE(p.settings.drda, 5);
             QCOMPARE(p.onBoardClock, uint8_t{0});
             QCOMPARE(p.saveFile, std::string());
             QCOMPARE(p.bytes, 1024u);
             QCOMPARE(p.bytesToAvoid, 0u);
             QCOMPARE(p.hostLink, 1u);
         }},
    };
}

}  // namespace

// Each slot runs between init and cleanup, so every test gets a fresh place, a fresh simulated
// world and a fresh window.
class PageFieldsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void defaultValuesThenSaveStoreWhatTheTableSaysInOneWrite();
    void loadingThenReadingGivesTheParameters();
    void okSavesEveryPageAndTheTabInOneWrite();

private:
    // QVERIFY here returns only from this helper.
    void WriteStore(const char* text) const {
        QFile file(StorePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    QString StorePath() const { return m_place->Path("RYN7712.reg"); }
    // If the file cannot be opened, an empty document comes back. A parse error is only logged as
    // a warning, and whatever Parse left in the document is returned.
    zentrim::RegistryDocument Store() const {
        QFile file(StorePath());
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        zentrim::RegistryDocument document;
        std::string error;
        if (!zentrim::RegistryDocument::Parse(file.readAll().toStdString(), &document, &error)) {
            qWarning("%s", error.c_str());
        }
        return document;
    }

    // Created first and released last, so the settings file's place outlives the window.
    std::unique_ptr<CPageTestPlace> m_place;
    std::unique_ptr<CPageTestWindow> m_window;
};

void PageFieldsTest::init() {
    // Order matters: the place must exist before StorePath can be used. The store must be written
    // before the window is made, so that OnInitDialog finds InstallDir.
    m_place = std::make_unique<CPageTestPlace>();
    rynsim::ResetWorld();
    WriteStore(kStoreWithInstallDir);
    m_window = std::make_unique<CPageTestWindow>();
    // On failure, the window's startup error becomes the failure message.
    QVERIFY2(m_window->OnInitDialog(), m_window->m_strStartupError.c_str());
}

void PageFieldsTest::cleanup() {
    // Released in the reverse order of init.
    m_window.reset();
    m_place.reset();
}

void PageFieldsTest::defaultValuesThenSaveStoreWhatTheTableSaysInOneWrite() {
    for (const PageCase& c : PageCases()) {
        const std::string key = PageKey(c.page);
        // Each page alone in the store: the RYN412 and RYN448 pages share their key.
        WriteStore(kStoreWithInstallDir);
        CDlgRynFPGA* page = m_window->Page(c.page);
        // Fills the page's controls from its table. This happens before the write counter starts,
        // so only SaveSettings' writes are counted.
        PageControl(page, IDC_DEFAULT_VALUES)->click();
        // Counts replacements of the settings file from here on. Take returns the count.
        ryntest::FileReplacements writes(StorePath().toStdString());
        page->SaveSettings();
        QCOMPARE(writes.Take(), 1);

        const zentrim::RegistryDocument store = Store();
        const zentrim::RegKey* stored = store.FindKey(key);
        QVERIFY2(stored != nullptr, key.c_str());
        std::vector<std::string> names;
        for (const zentrim::RegValue& value : stored->values) {
            names.push_back(value.name);
        }
        QCOMPARE(names, c.stored);

        // Advances once for each named field, pairing each table entry with the stored value at
        // the same position.
        auto value = stored->values.begin();
        for (const zentrim::FieldDef* field : c.fields) {
            // Unnamed fields are never stored, so they do not move the value iterator.
            if (field->name == nullptr) {
                continue;
            }
            const std::string what = key + " " + field->name;
            if (field->kind == zentrim::FieldKind::kText) {
                QVERIFY2(value->type == zentrim::kRegString, what.c_str());
                QCOMPARE(value->data, zentrim::StringData(DefaultText(*field)));
            } else {
                // Checks store 1 or 0, lists their value.
                uint32_t number = static_cast<uint32_t>(zentrim::StartNumber(*field));
                if (field->kind == zentrim::FieldKind::kCheck) {
                    number = number != 0 ? 1 : 0;
                }
                QVERIFY2(value->type == zentrim::kRegDword, what.c_str());
                QVERIFY2(value->data == zentrim::DwordData(number), what.c_str());
            }
            ++value;
        }
    }
}

void PageFieldsTest::loadingThenReadingGivesTheParameters() {
    for (const LoadCase& c : LoadCases()) {
        // A copy of the field pointers from the page case with the same index.
        const Fields fields = PageCases()[c.page].fields;
        {
            CRegEdit reg(zentrim::kPagesKey,
                         zentrim::Row(zentrim::kPagedModels[c.page]).settingsKey);
            for (const zentrim::FieldDef* field : fields) {
                if (field->name != nullptr && field->kind == zentrim::FieldKind::kText) {
                    // Every named text field is stored as an empty string, which exercises how
                    // each page reads empty text.
                    reg.SetString(field->name, "");
                }
            }
            for (const auto& [name, number] : c.numbers) {
                reg.SetDWORD(name, number);
            }
        }
        CDlgRynFPGA* page = m_window->Page(c.page);
        // Load, then read: the parameters come from the controls that LoadSettings filled.
        page->LoadSettings();
        page->ReadParameters();
        c.expect(page);
        // Stops at the first failing page and names it, because QCOMPARE failures inside the
        // lambda did not end this function.
        if (QTest::currentTestFailed()) {
            qWarning("page %u", c.page);
            return;
        }
        // An empty number field shows what it read as.
        for (const zentrim::FieldDef* field : fields) {
            // Only fields with a number type. After reading, their text must equal the table's
            // emptyText.
            if (field->name != nullptr && field->number != zentrim::FieldNumber::kNone) {
                QCOMPARE(PageControl<QLineEdit>(page, field->control)->text().toStdString(),
                         std::string(field->emptyText));
            }
        }
    }
}

void PageFieldsTest::okSavesEveryPageAndTheTabInOneWrite() {
    m_window->show();
    // Page 3 selected, which is expected to be stored as the tab value 3.
    m_window->Tabs()->setCurrentIndex(3);
    ryntest::FileReplacements writes(StorePath().toStdString());
    // OK must accept the dialog and save every page and the tab with a single file replacement.
    PageControl(m_window.get(), IDOK)->click();
    QCOMPARE(m_window->result(), int(QDialog::Accepted));
    QCOMPARE(writes.Take(), 1);

    const zentrim::RegistryDocument store = Store();
    // Only checks that each stored name is present under its page's key, not its value.
    for (const PageCase& c : PageCases()) {
        for (const std::string& name : c.stored) {
            QVERIFY2(store.FindValue(PageKey(c.page), name) != nullptr,
                     (PageKey(c.page) + " " + name).c_str());
        }
    }
    // The tab is stored under the program key, not under a page key.
    const zentrim::RegValue* tab =
        store.FindValue(std::string(zentrim::kProgramKeyParent) + "\\" + zentrim::kProgramKeyName,
                        zentrim::kTabValue);
    QVERIFY(tab != nullptr);
    QVERIFY(tab->data == zentrim::DwordData(3));
}

QTEST_MAIN(PageFieldsTest)
#include "PageFieldsTest.moc"
