#include "DlgRyn455.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

#include "ControlIds.h"
#include "PageAcquisitionHost.h"
#include "ProgramKeys.h"
#include "RegEdit.h"

namespace {

constexpr int IDC_CONFIGURE_ADC = 1010;
constexpr int IDC_TEST = 1035;
constexpr int IDC_BYTES_TO_AVOID = 1038;
constexpr int IDC_HOST_LINK = 1042;
constexpr int IDC_VCXO = 1044;
constexpr int IDC_CHANNEL_SELECTION = 1045;
constexpr int IDC_TRIGGER_INVERTING = 1046;
constexpr int IDC_EXTERNAL_TRIGGER = 1047;
constexpr int IDC_EXTERNAL_CLOCK = 1048;
constexpr int IDC_DATA_FORMAT = 1057;
constexpr int IDC_CLOCK_DIVIDER = 1065;

constexpr const char* kSubKey = "RYN455";

constexpr int kDefaultHostLink = 0;
constexpr int kDefaultVcxo = 0;
constexpr int kDefaultChannelSelection = 2;
constexpr int kDefaultDataFormat = 0;

using K = RowKind;
constexpr auto kRows =
    JoinRows(FpgaConfigurationGroup(4),
             std::to_array<TemplateRow>({
                 {-1, K::kGroup, "ADC Registers", {4, 56, 320, 80}},
                 {-1, K::kGroup, "Acquisition", {4, 140, 320, 60}},
             }),
             FpgaConfigurationRows(4),
             std::to_array<TemplateRow>({
                 {-1, K::kLabel, "Channel selection:", {8, 68, 64, 12}},
                 {IDC_CHANNEL_SELECTION, K::kList, "", {72, 69, 80, 44}},
                 {-1, K::kLabel, "Data format:", {8, 84, 64, 12}},
                 {IDC_DATA_FORMAT, K::kList, "", {72, 85, 80, 36}},
                 {-1, K::kLabel, "VCXO type:", {8, 100, 64, 12}},
                 {IDC_VCXO, K::kList, "", {72, 102, 80, 44}},
                 {-1, K::kLabel, "Clock divider:", {8, 120, 64, 12}},
                 {IDC_CLOCK_DIVIDER, K::kDigitsEdit, "", {72, 120, 28, 12}},
                 {IDC_EXTERNAL_CLOCK, K::kCheck, "External clock", {164, 68, 72, 8}},
                 {IDC_TRIGGER_INVERTING, K::kCheck, "Trigger inverting", {164, 80, 72, 8}},
                 {IDC_EXTERNAL_TRIGGER, K::kCheck, "External trigger", {164, 92, 72, 8}},
                 {IDC_TEST, K::kCheck, "Test", {164, 104, 72, 8}},
                 {IDC_CONFIGURE_ADC, K::kButton, "Configure ADC", {250, 120, 70, 12}},
             }),
             SaveFileRows(152, 72),
             std::to_array<TemplateRow>({
                 {-1, K::kLabel, "Bytes to acquire:", {8, 168, 60, 12}},
                 {IDC_BYTES, K::kNumberEdit, "", {72, 168, 48, 12}},
                 {-1, K::kLabel, "Bytes  to avoid:", {132, 168, 60, 12}},
                 {IDC_BYTES_TO_AVOID, K::kNumberEdit, "", {196, 168, 48, 12}},
                 {-1, K::kLabel, "Host link:", {8, 184, 60, 12}},
                 {IDC_HOST_LINK, K::kList, "", {72, 185, 48, 44}},
             }),
             AcquireDataRow(184), DefaultValuesRow());

const int kInputs[] = {IDC_SAVE_FILE,
                       IDC_BYTES,
                       IDC_BYTES_TO_AVOID,
                       IDC_BITSTREAM,
                       IDC_VCXO,
                       IDC_HOST_LINK,
                       IDC_CHANNEL_SELECTION,
                       IDC_DATA_FORMAT,
                       IDC_EXTERNAL_CLOCK,
                       IDC_TEST,
                       IDC_QUICK_CONFIGURATION,
                       IDC_TRIGGER_INVERTING,
                       IDC_EXTERNAL_TRIGGER,
                       IDC_CLOCK_DIVIDER};
const int kActions[] = {IDC_DEFAULT_VALUES, IDC_CONFIGURE_FPGA, IDC_CONFIGURE_ADC,
                        IDC_ACQUIRE_DATA};

// The default bitstream below the installation directory, joined with this platform's separator.
std::string InstallPath(std::string dir) {
    if (dir.back() != '/' && dir.back() != '\\') {
        dir += '/';
    }
    return dir + "examples/Ryn455/Firmware/RYN455_RYN224VP30_CP_chAB.app";
}

}  // namespace

CDlgRyn455::CDlgRyn455(CZentrimDlg* mainWindow, IFRyn455* module)
    : CTemplatePage(IDD_RYN455, mainWindow), m_pModule(module) {}

void CDlgRyn455::BuildTemplate() {
    BuildRows(kRows);
    connect(FindControl<QPushButton>(this, IDC_CONFIGURE_ADC), &QPushButton::clicked, this,
            &CDlgRyn455::OnConfigureAdc);
    connect(FindControl<QPushButton>(this, IDC_ACQUIRE_DATA), &QPushButton::clicked, this,
            &CDlgRyn455::OnAcquireData);
    connect(FindControl<QComboBox>(this, IDC_VCXO), &QComboBox::activated, this,
            &CDlgRyn455::OnVcxoChanged);
    FindControl<QLineEdit>(this, IDC_CLOCK_DIVIDER)->installEventFilter(this);
}

bool CDlgRyn455::OnInitDialog() {
    const auto fill = [this](int id, const QStringList& entries, int selected) {
        auto* list = FindControl<QComboBox>(this, id);
        list->addItems(entries);
        list->setCurrentIndex(selected);
    };
    fill(IDC_HOST_LINK, {"Comport", "QLK"}, kDefaultHostLink);
    fill(IDC_VCXO, {"VCXO 100MHz", "VCXO 245.76MHz"}, kDefaultVcxo);
    fill(IDC_CHANNEL_SELECTION, {"Channel A (or C)", "Channel B (or D)", "Channel AB (or CD)"},
         kDefaultChannelSelection);
    fill(IDC_DATA_FORMAT, {"Binary", "2's complement"}, kDefaultDataFormat);
    return CDlgRynFPGA::OnInitDialog();
}

bool CDlgRyn455::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut &&
        watched == FindControl<QLineEdit>(this, IDC_CLOCK_DIVIDER)) {
        OnDividerFocusLost();
    }
    return CDlgRynFPGA::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Rules

void CDlgRyn455::OnDividerFocusLost() {
    std::string text = ControlText(IDC_CLOCK_DIVIDER);
    if (zentrim::ApplyDividerMinimum(&text)) {
        SetControlText(IDC_CLOCK_DIVIDER, text);
    }
}

void CDlgRyn455::OnVcxoChanged() {
    ReadParameters();
    EnableControl(IDC_CLOCK_DIVIDER, m_parameters.vcxo != kRyn455Vcxo100MHz);
}

uint32_t CDlgRyn455::ListValue(int id) const {
    auto* list = FindControl<QComboBox>(this, id);
    return static_cast<uint32_t>(list->currentIndex());
}

void CDlgRyn455::SelectListValue(int id, uint32_t value, int fallback) {
    auto* list = FindControl<QComboBox>(this, id);
    list->setCurrentIndex(value < static_cast<uint32_t>(list->count()) ? static_cast<int>(value)
                                                                       : fallback);
}

// ---------------------------------------------------------------------------------------------
// Page operations

void CDlgRyn455::ReadParameters() {
    zentrim::Ryn455Parameters& p = m_parameters;
    const uint8_t triggerInverting = IsChecked(IDC_TRIGGER_INVERTING) ? 1 : 0;
    const uint8_t externalTrigger = IsChecked(IDC_EXTERNAL_TRIGGER) ? 1 : 0;
    p.control.externalClock = IsChecked(IDC_EXTERNAL_CLOCK) ? 1 : 0;
    p.control.triggerInvertingAB = triggerInverting;
    p.control.externalTriggerAB = externalTrigger;
    p.control.triggerInvertingCD = triggerInverting;
    p.control.externalTriggerCD = externalTrigger;
    const auto channels = static_cast<int32_t>(ListValue(IDC_CHANNEL_SELECTION) + 1);
    p.control.channelSelectionAB = channels;
    p.control.channelSelectionCD = channels;
    const uint8_t format = ListValue(IDC_DATA_FORMAT) != 0 ? 1 : 0;
    p.control.dataFormatAB = format;
    p.control.dataFormatCD = format;
    p.vcxo = ListValue(IDC_VCXO);
    p.testMode = IsChecked(IDC_TEST) ? 3 : 0;
    p.saveFile = ControlText(IDC_SAVE_FILE);
    p.hostLink = ListValue(IDC_HOST_LINK);
    p.bytes = static_cast<uint32_t>(GetEditInt(FindControl<QLineEdit>(this, IDC_BYTES), "1024"));
    p.bytesToAvoid =
        static_cast<uint32_t>(GetEditInt(FindControl<QLineEdit>(this, IDC_BYTES_TO_AVOID), "0"));
    p.clockDivider =
        static_cast<uint32_t>(GetEditInt(FindControl<QLineEdit>(this, IDC_CLOCK_DIVIDER), "1"));
}

void CDlgRyn455::SetDefaultValues() {
    SetChecked(IDC_TEST, false);
    SetChecked(IDC_EXTERNAL_CLOCK, false);
    SetChecked(IDC_EXTERNAL_TRIGGER, false);
    SetChecked(IDC_TRIGGER_INVERTING, false);
    SelectListValue(IDC_HOST_LINK, kDefaultHostLink, kDefaultHostLink);
    SelectListValue(IDC_CHANNEL_SELECTION, kDefaultChannelSelection, kDefaultChannelSelection);
    SelectListValue(IDC_VCXO, kDefaultVcxo, kDefaultVcxo);
    SelectListValue(IDC_DATA_FORMAT, kDefaultDataFormat, kDefaultDataFormat);
    SetControlText(IDC_BYTES_TO_AVOID, "0");
    SetControlText(IDC_SAVE_FILE, GetCurrentDir() + "data.txt");
    SetControlText(IDC_CLOCK_DIVIDER, "2");
    const std::string installDir = GetInstallDir();
    if (!installDir.empty()) {
        SetControlText(IDC_BITSTREAM, InstallPath(installDir));
    }
}

void CDlgRyn455::EnableParameters(bool enable) {
    for (const int id : kInputs) {
        EnableControl(id, enable);
    }
}

void CDlgRyn455::EnableActions(bool enable) {
    for (const int id : kActions) {
        EnableControl(id, enable);
    }
}

void CDlgRyn455::SetPageState(uint32_t state) {
    CDlgRynFPGA::SetPageState(state);
}

void CDlgRyn455::SaveSettings() {
    CRegEdit reg(zentrim::kPagesKey, kSubKey);
    reg.SetString("Bitstream", ControlText(IDC_BITSTREAM));
    reg.SetString("Bytes", ControlText(IDC_BYTES));
    reg.SetString("StartBytes", ControlText(IDC_BYTES_TO_AVOID));
    reg.SetString("SaveFile", ControlText(IDC_SAVE_FILE));
    reg.SetString("ClkDiv", ControlText(IDC_CLOCK_DIVIDER));
    reg.SetDWORD("Test", IsChecked(IDC_TEST) ? 1 : 0);
    reg.SetDWORD("ExtClk", IsChecked(IDC_EXTERNAL_CLOCK) ? 1 : 0);
    reg.SetDWORD("ExtTrig", IsChecked(IDC_EXTERNAL_TRIGGER) ? 1 : 0);
    reg.SetDWORD("TrigInvert", IsChecked(IDC_TRIGGER_INVERTING) ? 1 : 0);
    reg.SetDWORD("HostLink", ListValue(IDC_HOST_LINK));
    reg.SetDWORD("ChSel", ListValue(IDC_CHANNEL_SELECTION));
    reg.SetDWORD("VxcoType", ListValue(IDC_VCXO));
    reg.SetDWORD("DataFormat", ListValue(IDC_DATA_FORMAT));
}

void CDlgRyn455::LoadSettings() {
    CRegEdit reg(zentrim::kPagesKey, kSubKey);
    const auto loadText = [&](const char* name, int id) {
        std::string text;
        if (reg.GetString(name, &text) == kRegOk) {
            SetControlText(id, text);
            return true;
        }
        return false;
    };
    const auto loadCheck = [&](const char* name, int id) {
        uint32_t value = 0;
        if (reg.GetDWORD(name, &value) == kRegOk) {
            SetChecked(id, value != 0);
        }
    };
    const auto loadList = [&](const char* name, int id, int fallback) {
        uint32_t value = 0;
        if (reg.GetDWORD(name, &value) == kRegOk) {
            SelectListValue(id, value, fallback);
        }
    };
    loadText("Bitstream", IDC_BITSTREAM);
    loadText("Bytes", IDC_BYTES);
    loadText("StartBytes", IDC_BYTES_TO_AVOID);
    loadText("SaveFile", IDC_SAVE_FILE);
    if (loadText("ClkDiv", IDC_CLOCK_DIVIDER)) {
        // With the VCXO the list has now, before the stored one is applied.
        OnVcxoChanged();
    }
    loadCheck("Test", IDC_TEST);
    loadCheck("ExtClk", IDC_EXTERNAL_CLOCK);
    loadCheck("ExtTrig", IDC_EXTERNAL_TRIGGER);
    loadCheck("TrigInvert", IDC_TRIGGER_INVERTING);
    loadList("HostLink", IDC_HOST_LINK, kDefaultHostLink);
    loadList("ChSel", IDC_CHANNEL_SELECTION, kDefaultChannelSelection);
    loadList("VxcoType", IDC_VCXO, kDefaultVcxo);
    loadList("DataFormat", IDC_DATA_FORMAT, kDefaultDataFormat);
}

// ---------------------------------------------------------------------------------------------
// Flows

void CDlgRyn455::OnConfigureAdc() {
    CAction action(*this);
    if (!action) {
        return;
    }
    ClearLog();
    AddLog("\r\n* Configuring ADCs ...");
    SetPageState(kPageConfiguringConverters);
    ReadParameters();
    CPageAcquisitionHost host(*this);
    const int result = zentrim::Ryn455ConfigureAdcStep(m_pModule, host, m_parameters);
    SetPageState(kPageIdle);
    AddLog(result != 0 ? "ERROR: Failed to configure ADCs" : "ADCs configured");
}

void CDlgRyn455::OnAcquireData() {
    CAction action(*this);
    if (!action) {
        return;
    }
    ClearLog();
    AddLog("\r\n* Acquire data ...");
    SetPageState(kPageAcquiring);
    ReadParameters();
    CPageAcquisitionHost host(*this);
    const int result = zentrim::Ryn455AcquireStep(m_pModule, host, m_parameters);
    SetPageState(kPageIdle);
    AddLog(result != 0 ? "ERROR: Failed to acquire data" : "Acquisition done.");
}
