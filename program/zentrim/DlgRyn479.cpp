#include "DlgRyn479.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "ControlIds.h"
#include "PageControls.h"
#include "ProgramKeys.h"
#include "RegEdit.h"

namespace {

constexpr int IDC_CHANNEL_I_ONLY = 1036;
constexpr int IDC_GAIN_SPIN = 1038;
constexpr int IDC_ANALOG_GAIN = 1039;
constexpr int IDC_OFFSET_COMPENSATION = 1040;
constexpr int IDC_OFFSET_SPIN = 1041;
constexpr int IDC_BYTES_TO_AVOID = 1044;
constexpr int IDC_DRDA = 1045;

constexpr const char* kSubKey = "RYN479";
constexpr const char* kDefaultBitstream = "examples/Ryn479/Firmware/RYN479_RYN239SX35_CP_chI.app";
constexpr int kDefaultHostLink = 0;
constexpr int kSpinLower = 0;
constexpr int kSpinUpper = 255;

using K = RowKind;
constexpr auto kRows =
    JoinRows(FpgaConfigurationGroup(4),
             std::to_array<TemplateRow>({
                 {-1, K::kGroup, "ADC Registers", {4, 56, 320, 76}},
                 {-1, K::kGroup, "Acquisition", {4, 140, 320, 60}},
             }),
             FpgaConfigurationRows(4),
             std::to_array<TemplateRow>({
                 {-1, K::kLabel, "Sampling frequency:", {8, 68, 72, 12}},
                 {IDC_SAMPLING_FREQUENCY, K::kNumberEdit, "", {80, 68, 32, 12}},
                 {-1, K::kLabel, "MHz", {116, 72, 24, 8}},
                 {IDC_ON_BOARD_CLOCK, K::kCheck, "On board clock", {144, 68, 92, 12}},
                 {-1, K::kLabel, "Analog gain:", {8, 84, 72, 12}},
                 {IDC_ANALOG_GAIN, K::kNumberEdit, "", {80, 84, 32, 12}},
                 {IDC_GAIN_SPIN, K::kSpin, "", {112, 84, 11, 12}, IDC_ANALOG_GAIN},
                 {IDC_TEST, K::kCheck, "Test", {144, 84, 92, 12}},
                 {-1, K::kLabel, "Offset compensation:", {8, 100, 72, 12}},
                 {IDC_OFFSET_COMPENSATION, K::kNumberEdit, "", {80, 100, 32, 12}},
                 {IDC_OFFSET_SPIN, K::kSpin, "", {112, 100, 11, 12}, IDC_OFFSET_COMPENSATION},
                 {IDC_CHANNEL_I_ONLY, K::kCheck, "Channel I only ADC input", {144, 100, 104, 12}},
                 // "&&" in a template label shows one "&".
                 {-1, K::kLabel, "DRDA channel I & Q:", {8, 116, 72, 12}},
                 {IDC_DRDA, K::kNumberEdit, "", {80, 116, 32, 12}},
                 {IDC_CONFIGURE_ADC, K::kButton, "Configure ADC", {250, 116, 70, 12}},
             }),
             SaveFileRows(152, 80),
             std::to_array<TemplateRow>({
                 {-1, K::kLabel, "Bytes to acquire:", {8, 168, 60, 12}},
                 {IDC_BYTES, K::kNumberEdit, "", {80, 168, 44, 12}},
                 {-1, K::kLabel, "Bytes to avoid:", {144, 168, 52, 12}},
                 {IDC_BYTES_TO_AVOID, K::kNumberEdit, "", {196, 168, 44, 12}},
                 {-1, K::kLabel, "Host link:", {8, 184, 60, 12}},
                 {IDC_HOST_LINK, K::kList, "", {80, 184, 44, 44}},
             }),
             AcquireDataRow(184), DefaultValuesRow());

constexpr int kInputs[] = {IDC_SAVE_FILE,
                           IDC_BYTES,
                           IDC_BYTES_TO_AVOID,
                           IDC_BITSTREAM,
                           IDC_OFFSET_COMPENSATION,
                           IDC_ANALOG_GAIN,
                           IDC_SAMPLING_FREQUENCY,
                           IDC_DRDA,
                           IDC_HOST_LINK,
                           IDC_GAIN_SPIN,
                           IDC_OFFSET_SPIN,
                           IDC_ON_BOARD_CLOCK,
                           IDC_TEST,
                           IDC_QUICK_CONFIGURATION,
                           IDC_CHANNEL_I_ONLY};
constexpr StoredControl kStoredTexts[] = {
    {"SamplingFreq", IDC_SAMPLING_FREQUENCY},
    {"Drda", IDC_DRDA},
    {"Bitstream", IDC_BITSTREAM},
    {"AnalogGain", IDC_ANALOG_GAIN},
    {"OffsetComp", IDC_OFFSET_COMPENSATION},
    {"Bytes", IDC_BYTES},
    {"StartBytes", IDC_BYTES_TO_AVOID},
    {"SaveFile", IDC_SAVE_FILE},
};
constexpr StoredControl kStoredChecks[] = {
    {"OnBoardClk", IDC_ON_BOARD_CLOCK},
    {"OneInput", IDC_CHANNEL_I_ONLY},
    {"Test", IDC_TEST},
};
constexpr int kActions[] = {IDC_DEFAULT_VALUES, IDC_CONFIGURE_FPGA, IDC_CONFIGURE_ADC,
                            IDC_ACQUIRE_DATA};

}  // namespace

CDlgRyn479::CDlgRyn479(IPageHost* host, IFRyn479* module)
    : CTemplatePage(IDD_RYN479, host), m_pModule(module) {}

void CDlgRyn479::BuildTemplate() {
    BuildRows(kRows);
    connect(FindControl<QPushButton>(this, IDC_CONFIGURE_ADC), &QPushButton::clicked, this,
            &CDlgRyn479::OnConfigureAdc);
    connect(FindControl<QPushButton>(this, IDC_ACQUIRE_DATA), &QPushButton::clicked, this,
            &CDlgRyn479::OnAcquireData);
    for (const int id : {IDC_ANALOG_GAIN, IDC_OFFSET_COMPENSATION}) {
        connect(Edit(id), &QLineEdit::textChanged, this, [this, id] { OnLimitedFieldChanged(id); });
    }
}

bool CDlgRyn479::OnInitDialog() {
    FindControl<CSpinButton>(this, IDC_GAIN_SPIN)->SetRange(kSpinLower, kSpinUpper);
    FindControl<CSpinButton>(this, IDC_OFFSET_SPIN)->SetRange(kSpinLower, kSpinUpper);
    auto* hostLink = FindControl<QComboBox>(this, IDC_HOST_LINK);
    hostLink->addItems({"Comport", "QLK"});
    hostLink->setCurrentIndex(kDefaultHostLink);
    // The controls keep their template state: no page state is set here.
    SetDefaultValues();
    ReadParameters();
    return true;
}

void CDlgRyn479::OnLimitedFieldChanged(int id) {
    QLineEdit* edit = Edit(id);
    std::string text = edit->text().toStdString();
    if (zentrim::ApplyFieldLimit(&text)) {
        edit->setText(QString::fromStdString(text));
        edit->selectAll();
    }
}

// ---------------------------------------------------------------------------------------------
// Page operations

void CDlgRyn479::ReadParameters() {
    zentrim::Ryn479Parameters& p = m_parameters;
    p.saveFile = ControlText(IDC_SAVE_FILE);
    p.hostLink = ListPosition(IDC_HOST_LINK);
    p.bytes = static_cast<uint32_t>(GetEditInt(Edit(IDC_BYTES), "1024"));
    p.bytesToAvoid = static_cast<uint32_t>(GetEditInt(Edit(IDC_BYTES_TO_AVOID), "0"));
    p.settings.channelIOnly = IsChecked(IDC_CHANNEL_I_ONLY) ? 1 : 0;
    p.settings.analogGain = GetEditInt(Edit(IDC_ANALOG_GAIN), "0");
    p.settings.offsetCompensation = GetEditInt(Edit(IDC_OFFSET_COMPENSATION), "0");
    p.settings.testMode = IsChecked(IDC_TEST) ? 1 : 0;
    p.settings.drda = GetEditInt(Edit(IDC_DRDA), "5");
    if (static_cast<uint32_t>(p.settings.drda) > zentrim::kRyn479DrdaMax) {
        p.settings.drda = static_cast<int32_t>(zentrim::kRyn479DrdaMax);
        SetEditInt(Edit(IDC_DRDA), p.settings.drda);
    }
    p.onBoardClock = IsChecked(IDC_ON_BOARD_CLOCK) ? 1 : 0;
    p.samplingFrequency = static_cast<uint32_t>(GetEditInt(Edit(IDC_SAMPLING_FREQUENCY), "1000"));
}

void CDlgRyn479::SetDefaultValues() {
    SetEditInt(Edit(IDC_SAMPLING_FREQUENCY), 648);
    SetEditInt(Edit(IDC_ANALOG_GAIN), 128);
    SetEditInt(Edit(IDC_OFFSET_COMPENSATION), 0);
    SetEditInt(Edit(IDC_BYTES), 1024);
    SetEditInt(Edit(IDC_DRDA), 5);
    SetControlText(IDC_SAVE_FILE, GetCurrentDir() + "data.txt");
    SetChecked(IDC_CHANNEL_I_ONLY, true);
    SetChecked(IDC_TEST, false);
    SetChecked(IDC_ON_BOARD_CLOCK, true);
    FindControl<QComboBox>(this, IDC_HOST_LINK)->setCurrentIndex(kDefaultHostLink);
    SetControlText(IDC_BYTES_TO_AVOID, "0");
    SetDefaultBitstream(kDefaultBitstream);
}

void CDlgRyn479::EnableParameters(bool enable) {
    EnableControls(kInputs, enable);
}

void CDlgRyn479::EnableActions(bool enable) {
    EnableControls(kActions, enable);
}

void CDlgRyn479::SaveSettings() {
    CRegEdit reg(zentrim::kPagesKey, kSubKey);
    SaveTexts(reg, kStoredTexts);
    SaveChecks(reg, kStoredChecks);
    reg.SetDWORD("HostLink", ListPosition(IDC_HOST_LINK));
}

void CDlgRyn479::LoadSettings() {
    CRegEdit reg(zentrim::kPagesKey, kSubKey);
    LoadTexts(reg, kStoredTexts);
    LoadChecks(reg, kStoredChecks);
    LoadListPosition(reg, "HostLink", IDC_HOST_LINK, kDefaultHostLink);
}

// ---------------------------------------------------------------------------------------------
// Flows

void CDlgRyn479::OnConfigureAdc() {
    RunAction(
        kPageConfiguringConverters, "\r\n* Configuring ADCs ...",
        [this](zentrim::ActionContext& context) {
            const int result = zentrim::Ryn479ConfigureAdcStep(m_pModule, context, m_parameters);
            return Outcome(result, "ERROR: Failed to configure ADCs", "ADCs configured");
        },
        [this] {
            // The frequency the clock reached, also after a failure.
            SetEditInt(Edit(IDC_SAMPLING_FREQUENCY),
                       static_cast<int32_t>(m_parameters.samplingFrequency));
        });
}

void CDlgRyn479::OnAcquireData() {
    // The flow logs its own outcome.
    const bool twoFiles = IsChecked(IDC_TEST);
    RunAction(kPageAcquiring, "\r\n* Acquire data ...",
              [this, twoFiles](zentrim::ActionContext& context) {
                  const int result =
                      zentrim::Ryn479AcquireAndStop(m_pModule, context, m_parameters, twoFiles);
                  return PageOutcome{result != 0 ? 1 : 0, nullptr};
              });
}
