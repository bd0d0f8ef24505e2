// SPDX-License-Identifier: GPL-3.0-or-later
#include "DlgRyn427.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "ControlIds.h"
#include "PageControls.h"

namespace {

using K = RowKind;
// The Acquisition group spans y 56 to 192. It holds the source radios, the SignalRows block from y
// 80, the address and byte count, the save file from y 160 and the acquire button at y 176.
constexpr auto kRows =
    JoinRows(FpgaConfigurationGroup(4), FpgaConfigurationRows(4),
             std::to_array<TemplateRow>({
                 {-1, K::kGroup, "Acquisition", {4, 56, 320, 136}},
                 {IDC_RYN427_FROM_HOST, K::kRadio, "From host comport", {8, 68, 76, 10}},
                 {IDC_RYN427_FROM_MXB, K::kRadio, "From MXB", {84, 68, 60, 10}},
             }),
             SignalRows(80),
             std::to_array<TemplateRow>({
                 {-1, K::kLabel, "Address:", {8, 128, 60, 12}},
                 {IDC_RYN427_ADDRESS, K::kNumberEdit, "", {84, 128, 48, 12}},
                 {-1, K::kLabel, "Bytes to acquire:", {8, 144, 60, 12}},
                 {IDC_BYTES, K::kNumberEdit, "", {84, 144, 48, 12}},
             }),
             SaveFileRows(160, 84), AcquireDataRow(176), DefaultValuesRow());

constexpr int kInputs[] = {IDC_SAVE_FILE,
                           IDC_BYTES,
                           IDC_RYN427_ADDRESS,
                           IDC_BITSTREAM,
                           IDC_QUICK_CONFIGURATION,
                           IDC_RYN427_SAMPLING_FREQUENCY,
                           IDC_RYN427_SIGNAL_FREQUENCY,
                           IDC_RYN427_SIGNAL_SELECTION,
                           IDC_RYN427_FROM_HOST,
                           IDC_RYN427_FROM_MXB};
constexpr int kActions[] = {IDC_DEFAULT_VALUES, IDC_CONFIGURE_FPGA, IDC_ACQUIRE_DATA};

}  // namespace

CDlgRyn427::CDlgRyn427(IPageHost* host, IFRyn427* module)
    : CFieldPage(kTemplateId, host, zentrim::ModelId::kRyn427, zentrim::Ryn427Fields()),
      m_pModule(module) {}

void CDlgRyn427::BuildTemplate() {
    BuildRows(kRows);
    // Each radio calls its own handler, which sets the generator's enable state and the source
    // according to the radio it reads.
    connect(Button(IDC_RYN427_FROM_HOST), &QAbstractButton::clicked, this,
            &CDlgRyn427::OnHostComport);
    connect(Button(IDC_RYN427_FROM_MXB), &QAbstractButton::clicked, this, &CDlgRyn427::OnMxb);
    connect(Button(IDC_ACQUIRE_DATA), &QAbstractButton::clicked, this, &CDlgRyn427::OnAcquireData);
}

bool CDlgRyn427::OnInitDialog() {
    // The signal list gets its entries before the base initialisation runs.
    for (const char* text : kSignalShapes) {
        List(IDC_RYN427_SIGNAL_SELECTION)->addItem(text);
    }
    return CTemplatePage::OnInitDialog();
}

void CDlgRyn427::EnableGenerator(bool enable) {
    EnableControl(IDC_RYN427_SIGNAL_FREQUENCY, enable);
    EnableControl(IDC_RYN427_SAMPLING_FREQUENCY, enable);
    EnableControl(IDC_RYN427_SIGNAL_SELECTION, enable);
}

void CDlgRyn427::OnHostComport() {
    // Writes the source into m_parameters directly, so it is current without a ReadParameters
    // call. With host checked, the generator is on and the source is kRyn427FromHost; with it
    // unchecked, the generator is off and the source is kRyn427FromMxb.
    const bool host = IsButtonChecked(IDC_RYN427_FROM_HOST);
    EnableGenerator(host);
    m_parameters.source = host ? zentrim::kRyn427FromHost : zentrim::kRyn427FromMxb;
}

void CDlgRyn427::OnMxb() {
    // Mirror of OnHostComport, driven by the MXB radio instead.
    const bool mxb = IsButtonChecked(IDC_RYN427_FROM_MXB);
    EnableGenerator(!mxb);
    m_parameters.source = mxb ? zentrim::kRyn427FromMxb : zentrim::kRyn427FromHost;
}

void CDlgRyn427::OnAcquireData() {
    RunAction(kPageAcquiring, "\r\n* Acquire data ...", [this](zentrim::ActionContext& context) {
        const int result = zentrim::Ryn427Acquire(m_pModule, context, m_parameters);
        return Outcome(result, "ERROR: Failed to acquire data", "Acquisition done.");
    });
}

void CDlgRyn427::EnableParameters(bool enable) {
    EnableControls(kInputs, enable);
    if (enable) {
        // OnMxb runs last, so it decides the result when the radios leave the choice open. With
        // neither checked, OnHostComport disables the generator and picks MXB, then OnMxb enables
        // the generator and picks the host.
        OnHostComport();
        OnMxb();
    }
}

void CDlgRyn427::EnableActions(bool enable) {
    EnableControls(kActions, enable);
}

void CDlgRyn427::OnFieldLoaded(int control) {
    // Here the order is reversed, so OnHostComport decides. With neither radio checked, the
    // generator ends disabled and the source is MXB, the opposite of what EnableParameters gives.
    if (control == IDC_RYN427_FROM_HOST) {
        OnMxb();
        OnHostComport();
    }
}
