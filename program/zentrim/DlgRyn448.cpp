// SPDX-License-Identifier: GPL-3.0-or-later
#include "DlgRyn448.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <cmath>

#include "ControlIds.h"
#include "ModuleFlows.h"
#include "PageControls.h"

namespace {

using K = RowKind;
// This page has no acquisition rows, and its only flow is Configure DAC, next to the FPGA and
// default-value actions.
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

}  // namespace

CDlgRyn448::CDlgRyn448(IPageHost* host, IFRyn448* module)
    : CFieldPage(kTemplateId, host, zentrim::ModelId::kRyn448, zentrim::Ryn448Fields()),
      m_pModule(module) {}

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

// Only the signal frequency and the shape follow the data mode; the sampling frequency keeps the
// state kInputs gave it.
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

void CDlgRyn448::OnDefaultsSet() {
    // OnDirectData runs last and decides. With neither radio checked, OnMemoryData disables the
    // signal fields, then OnDirectData enables them again. With one radio checked, both handlers
    // agree.
    OnMemoryData();
    OnDirectData();
}

void CDlgRyn448::OnFieldLoaded(int control) {
    // Same order as OnDefaultsSet, so a load ends in the same state as setting defaults.
    if (control == IDC_RYN448_DIRECT_DATA) {
        OnMemoryData();
        OnDirectData();
    }
}

void CDlgRyn448::OnConfigureDac() {
    RunAction(
        kPageConfiguringConverters, "\r\n* Configuring DACs ...",
        [this](zentrim::ActionContext& context) {
            // p is a reference, so the flow's writes through the two frequency pointers land in
            // m_parameters, where the completion lambda below can show them.
            zentrim::Ryn448Parameters& p = m_parameters;
            const uint32_t result = zentrim::ConfigureOutput(
                m_pModule, context, p.memoryData, &p.samplingFrequency, &p.signalFrequency,
                p.signalSelection, p.onBoardClock != 0);
            // onBoardClock is stored as a number and passed to the flow as a bool. The unsigned
            // result is cast back to int for Outcome.
            return Outcome(static_cast<int>(result), "ERROR: Failed to configure ADCs",
                           "ADCs configured");
        },
        [this] {
            // Also after a failure: the fields show the values reached.
            SetEditInt(Edit(IDC_RYN448_SAMPLING_FREQUENCY),
                       static_cast<int32_t>(m_parameters.samplingFrequency));
            // Ryn448SignalText builds the shown text from both the sampling frequency and the
            // signal frequency the flow left behind.
            Edit(IDC_RYN448_SIGNAL_FREQUENCY)
                ->setText(QString::fromStdString(zentrim::Ryn448SignalText(
                    m_parameters.samplingFrequency, m_parameters.signalFrequency)));
        });
}

void CDlgRyn448::EnableParameters(bool enable) {
    EnableControls(kInputs, enable);
    if (enable) {
        // Here OnMemoryData runs last, so with neither radio checked the signal fields end
        // disabled, unlike after setting defaults or after a load.
        OnDirectData();
        OnMemoryData();
    }
}

void CDlgRyn448::EnableActions(bool enable) {
    EnableControls(kActions, enable);
}
