#include "DlgRyn455.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

#include "ControlIds.h"
#include "ProgramKeys.h"
#include "RegEdit.h"

namespace {

constexpr int IDC_BYTES_TO_AVOID = 1038;
constexpr int IDC_CLOCK_DIVIDER = 1065;

constexpr const char* kSubKey = "RYN455";
constexpr const char* kDefaultBitstream = "examples/Ryn455/Firmware/RYN455_RYN224VP30_CP_chAB.app";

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

constexpr int kInputs[] = {IDC_SAVE_FILE,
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
// The clock divider, stored after these, is read with a rule of its own.
constexpr StoredControl kStoredTexts[] = {
    {"Bitstream", IDC_BITSTREAM},
    {"Bytes", IDC_BYTES},
    {"StartBytes", IDC_BYTES_TO_AVOID},
    {"SaveFile", IDC_SAVE_FILE},
};
constexpr StoredControl kStoredChecks[] = {
    {"Test", IDC_TEST},
    {"ExtClk", IDC_EXTERNAL_CLOCK},
    {"ExtTrig", IDC_EXTERNAL_TRIGGER},
    {"TrigInvert", IDC_TRIGGER_INVERTING},
};
constexpr int kActions[] = {IDC_DEFAULT_VALUES, IDC_CONFIGURE_FPGA, IDC_CONFIGURE_ADC,
                            IDC_ACQUIRE_DATA};

}  // namespace

CDlgRyn455::CDlgRyn455(IPageHost* host, IFRyn455* module)
    : CTemplatePage(IDD_RYN455, host), m_pModule(module) {}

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
    return CTemplatePage::OnInitDialog();
}

bool CDlgRyn455::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut &&
        watched == FindControl<QLineEdit>(this, IDC_CLOCK_DIVIDER)) {
        OnDividerFocusLost();
    }
    return CTemplatePage::eventFilter(watched, event);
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
    const auto channels = static_cast<int32_t>(ListPosition(IDC_CHANNEL_SELECTION) + 1);
    p.control.channelSelectionAB = channels;
    p.control.channelSelectionCD = channels;
    const uint8_t format = ListPosition(IDC_DATA_FORMAT) != 0 ? 1 : 0;
    p.control.dataFormatAB = format;
    p.control.dataFormatCD = format;
    p.vcxo = ListPosition(IDC_VCXO);
    p.testMode = IsChecked(IDC_TEST) ? 3 : 0;
    p.saveFile = ControlText(IDC_SAVE_FILE);
    p.hostLink = ListPosition(IDC_HOST_LINK);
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
    SelectStored(IDC_HOST_LINK, kDefaultHostLink, kDefaultHostLink);
    SelectStored(IDC_CHANNEL_SELECTION, kDefaultChannelSelection, kDefaultChannelSelection);
    SelectStored(IDC_VCXO, kDefaultVcxo, kDefaultVcxo);
    SelectStored(IDC_DATA_FORMAT, kDefaultDataFormat, kDefaultDataFormat);
    SetControlText(IDC_BYTES_TO_AVOID, "0");
    SetControlText(IDC_SAVE_FILE, GetCurrentDir() + "data.txt");
    SetControlText(IDC_CLOCK_DIVIDER, "2");
    SetDefaultBitstream(kDefaultBitstream);
}

void CDlgRyn455::EnableParameters(bool enable) {
    EnableControls(kInputs, enable);
}

void CDlgRyn455::EnableActions(bool enable) {
    EnableControls(kActions, enable);
}

void CDlgRyn455::SaveSettings() {
    CRegEdit reg(zentrim::kPagesKey, kSubKey);
    SaveTexts(reg, kStoredTexts);
    reg.SetString("ClkDiv", ControlText(IDC_CLOCK_DIVIDER));
    SaveChecks(reg, kStoredChecks);
    reg.SetDWORD("HostLink", ListPosition(IDC_HOST_LINK));
    reg.SetDWORD("ChSel", ListPosition(IDC_CHANNEL_SELECTION));
    reg.SetDWORD("VxcoType", ListPosition(IDC_VCXO));
    reg.SetDWORD("DataFormat", ListPosition(IDC_DATA_FORMAT));
}

void CDlgRyn455::LoadSettings() {
    CRegEdit reg(zentrim::kPagesKey, kSubKey);
    LoadTexts(reg, kStoredTexts);
    if (LoadText(reg, "ClkDiv", IDC_CLOCK_DIVIDER)) {
        // With the VCXO the list has now, before the stored one is applied.
        OnVcxoChanged();
    }
    LoadChecks(reg, kStoredChecks);
    LoadListPosition(reg, "HostLink", IDC_HOST_LINK, kDefaultHostLink);
    LoadListPosition(reg, "ChSel", IDC_CHANNEL_SELECTION, kDefaultChannelSelection);
    LoadListPosition(reg, "VxcoType", IDC_VCXO, kDefaultVcxo);
    LoadListPosition(reg, "DataFormat", IDC_DATA_FORMAT, kDefaultDataFormat);
}

// ---------------------------------------------------------------------------------------------
// Flows

void CDlgRyn455::OnConfigureAdc() {
    RunAction(kPageConfiguringConverters, "\r\n* Configuring ADCs ...",
              [this](zentrim::ActionContext& context) {
                  const int result =
                      zentrim::Ryn455ConfigureAdcStep(m_pModule, context, m_parameters);
                  return Outcome(result, "ERROR: Failed to configure ADCs", "ADCs configured");
              });
}

void CDlgRyn455::OnAcquireData() {
    RunAction(kPageAcquiring, "\r\n* Acquire data ...", [this](zentrim::ActionContext& context) {
        const int result = zentrim::Ryn455AcquireStep(m_pModule, context, m_parameters);
        return Outcome(result, "ERROR: Failed to acquire data", "Acquisition done.");
    });
}
