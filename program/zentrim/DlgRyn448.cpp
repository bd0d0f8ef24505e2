#include "DlgRyn448.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <cmath>

#include "ControlIds.h"
#include "ModuleFlows.h"
#include "PageControls.h"
#include "ProgramKeys.h"
#include "RegEdit.h"
#include "Ryn448Output.h"

namespace {

// The page shares the RYN412 page's key; the value names differ.
constexpr const char* kSubKey = "RYN412";
constexpr const char* kDefaultBitstream = "examples/Ryn448/Firmware/RYN448_RYN224VP30_CP.app";

using K = RowKind;
constexpr auto kRows =
    JoinRows(FpgaConfigurationGroup(4), FpgaConfigurationRows(4),
             std::to_array<TemplateRow>({
                 {-1, K::kGroup, "ADC Registers", {4, 56, 320, 104}},
                 {IDC_RYN448_DIRECT_DATA, K::kRadio, "Direct data", {8, 68, 60, 10}},
                 {IDC_RYN448_MEMORY_DATA, K::kRadio, "Memory data", {84, 68, 60, 10}},
             }),
             SignalRows(84),
             std::to_array<TemplateRow>({
                 {IDC_RYN448_ON_BOARD_CLOCK, K::kCheck, "On board clock", {8, 132, 72, 12}},
                 {IDC_RYN448_CONFIGURE_DAC, K::kButton, "Configure DAC", {250, 144, 70, 12}},
             }),
             DefaultValuesRow());

constexpr int kInputs[] = {IDC_BITSTREAM,
                           IDC_RYN448_SAMPLING_FREQUENCY,
                           IDC_RYN448_SIGNAL_FREQUENCY,
                           IDC_RYN448_ON_BOARD_CLOCK,
                           IDC_RYN448_SIGNAL_SELECTION,
                           IDC_QUICK_CONFIGURATION,
                           IDC_RYN448_DIRECT_DATA,
                           IDC_RYN448_MEMORY_DATA};
constexpr int kActions[] = {IDC_DEFAULT_VALUES, IDC_CONFIGURE_FPGA, IDC_RYN448_CONFIGURE_DAC};

constexpr StoredControl kStoredTexts[] = {
    {"Bitstream", IDC_BITSTREAM},
    {"SamplingFreq", IDC_RYN448_SAMPLING_FREQUENCY},
    {"SignalFreq", IDC_RYN448_SIGNAL_FREQUENCY},
};

}  // namespace

CDlgRyn448::CDlgRyn448(IPageHost* host, IFRyn448* module)
    : CTemplatePage(kTemplateId, host), m_pModule(module) {}

void CDlgRyn448::BuildTemplate() {
    BuildRows(kRows);
    connect(Button(IDC_RYN448_DIRECT_DATA), &QAbstractButton::clicked, this,
            &CDlgRyn448::OnDirectData);
    connect(Button(IDC_RYN448_MEMORY_DATA), &QAbstractButton::clicked, this,
            &CDlgRyn448::OnMemoryData);
    connect(Button(IDC_RYN448_CONFIGURE_DAC), &QAbstractButton::clicked, this,
            &CDlgRyn448::OnConfigureDac);
}

bool CDlgRyn448::OnInitDialog() {
    for (const char* text : kSignalShapes) {
        List(IDC_RYN448_SIGNAL_SELECTION)->addItem(text);
    }
    return CTemplatePage::OnInitDialog();
}

void CDlgRyn448::EnableSignal(bool enable) {
    EnableControl(IDC_RYN448_SIGNAL_FREQUENCY, enable);
    EnableControl(IDC_RYN448_SIGNAL_SELECTION, enable);
}

void CDlgRyn448::OnDirectData() {
    EnableSignal(!IsButtonChecked(IDC_RYN448_DIRECT_DATA));
}

void CDlgRyn448::OnMemoryData() {
    EnableSignal(IsButtonChecked(IDC_RYN448_MEMORY_DATA));
}

void CDlgRyn448::SetDirect(bool direct) {
    SetButtonChecked(direct ? IDC_RYN448_DIRECT_DATA : IDC_RYN448_MEMORY_DATA, true);
}

void CDlgRyn448::SetDefaultValues() {
    SetEditInt(Edit(IDC_RYN448_SAMPLING_FREQUENCY), 500);
    SetEditInt(Edit(IDC_RYN448_SIGNAL_FREQUENCY), 25);
    SetButtonChecked(IDC_RYN448_ON_BOARD_CLOCK, true);
    List(IDC_RYN448_SIGNAL_SELECTION)->setCurrentIndex(0);
    SetDirect(false);
    OnMemoryData();
    OnDirectData();
    SetDefaultBitstream(kDefaultBitstream);
}

void CDlgRyn448::ReadParameters() {
    m_onBoardClock = IsButtonChecked(IDC_RYN448_ON_BOARD_CLOCK) ? 1 : 0;

    QLineEdit* sampling = Edit(IDC_RYN448_SAMPLING_FREQUENCY);
    const int32_t samplingFrequency = GetEditInt(sampling, "50");
    // A negative frequency makes no more sense than zero.
    if (samplingFrequency <= 0) {
        m_samplingFrequency = 50;
        SetEditInt(sampling, 50);
    } else {
        m_samplingFrequency = static_cast<uint32_t>(samplingFrequency);
    }

    QLineEdit* signal = Edit(IDC_RYN448_SIGNAL_FREQUENCY);
    m_signalFrequency = GetEditFloat(signal, "5.00");
    if (!std::isfinite(m_signalFrequency) || m_signalFrequency <= 0.0f) {
        m_signalFrequency = 20.0f;
        SetEditFloat(signal, 20.0f);
    }

    m_signalSelection = ListPosition(IDC_RYN448_SIGNAL_SELECTION);
    m_memoryData = IsButtonChecked(IDC_RYN448_DIRECT_DATA) ? zentrim::kRyn448DirectData
                                                           : zentrim::kRyn448MemoryData;
}

void CDlgRyn448::OnConfigureDac() {
    RunAction(
        kPageConfiguringConverters, "\r\n* Configuring DACs ...",
        [this](zentrim::ActionContext& context) {
            const uint32_t result = zentrim::ConfigureOutput(
                m_pModule, context, m_memoryData, &m_samplingFrequency, &m_signalFrequency,
                m_signalSelection, m_onBoardClock != 0);
            return Outcome(static_cast<int>(result), "ERROR: Failed to configure ADCs",
                           "ADCs configured");
        },
        [this] {
            // Also after a failure: the fields show the values reached.
            SetEditInt(Edit(IDC_RYN448_SAMPLING_FREQUENCY),
                       static_cast<int32_t>(m_samplingFrequency));
            SetEditFloat(Edit(IDC_RYN448_SIGNAL_FREQUENCY), m_signalFrequency);
        });
}

void CDlgRyn448::EnableParameters(bool enable) {
    EnableControls(kInputs, enable);
    if (enable) {
        OnDirectData();
        OnMemoryData();
    }
}

void CDlgRyn448::EnableActions(bool enable) {
    EnableControls(kActions, enable);
}

void CDlgRyn448::SaveSettings() {
    CRegEdit reg(zentrim::kPagesKey, kSubKey);
    SaveTexts(reg, kStoredTexts);
    reg.SetDWORD("OnBoardClk", IsButtonChecked(IDC_RYN448_ON_BOARD_CLOCK) ? 1 : 0);
    reg.SetDWORD("SigSel", ListPosition(IDC_RYN448_SIGNAL_SELECTION));
    reg.SetDWORD("Direct", IsButtonChecked(IDC_RYN448_DIRECT_DATA) ? 1 : 0);
}

void CDlgRyn448::LoadSettings() {
    CRegEdit reg(zentrim::kPagesKey, kSubKey);
    LoadTexts(reg, kStoredTexts);
    uint32_t number = 0;
    LoadCheck(reg, "OnBoardClk", IDC_RYN448_ON_BOARD_CLOCK);
    LoadListPosition(reg, "SigSel", IDC_RYN448_SIGNAL_SELECTION, 0);
    if (reg.GetDWORD("Direct", &number) == kRegOk) {
        SetDirect(number != 0);
        OnMemoryData();
        OnDirectData();
    }
}
