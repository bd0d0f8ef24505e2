// SPDX-License-Identifier: GPL-3.0-or-later
#include "DlgRyn479.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "ControlIds.h"
#include "PageControls.h"

namespace {

// These spin button ids are local to this page. Each spin row in kRows names its edit as the last
// element, and both ids are in kInputs.
constexpr int IDC_GAIN_SPIN = 1038;
constexpr int IDC_OFFSET_SPIN = 1041;

using K = RowKind;
// Unlike the Ryn412 template, the spin rows here sit right after their edits at x 112 instead of
// at the end of the template.
constexpr auto kRows = JoinRows(
    FpgaConfigurationGroup(4),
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
        {IDC_RYN479_ANALOG_GAIN, K::kNumberEdit, "", {80, 84, 32, 12}},
        {IDC_GAIN_SPIN, K::kSpin, "", {112, 84, 11, 12}, IDC_RYN479_ANALOG_GAIN},
        {IDC_TEST, K::kCheck, "Test", {144, 84, 92, 12}},
        {-1, K::kLabel, "Offset compensation:", {8, 100, 72, 12}},
        {IDC_RYN479_OFFSET_COMPENSATION, K::kNumberEdit, "", {80, 100, 32, 12}},
        {IDC_OFFSET_SPIN, K::kSpin, "", {112, 100, 11, 12}, IDC_RYN479_OFFSET_COMPENSATION},
        {IDC_RYN479_CHANNEL_I_ONLY, K::kCheck, "Channel I only ADC input", {144, 100, 104, 12}},
        // "&&" in a template label shows one "&".
        {-1, K::kLabel, "DRDA channel I & Q:", {8, 116, 72, 12}},
        {IDC_RYN479_DRDA, K::kNumberEdit, "", {80, 116, 32, 12}},
        {IDC_CONFIGURE_ADC, K::kButton, "Configure ADC", {250, 116, 70, 12}},
    }),
    SaveFileRows(152, 80),
    std::to_array<TemplateRow>({
        {-1, K::kLabel, "Bytes to acquire:", {8, 168, 60, 12}},
        {IDC_BYTES, K::kNumberEdit, "", {80, 168, 44, 12}},
        {-1, K::kLabel, "Bytes to avoid:", {144, 168, 52, 12}},
        {IDC_RYN479_BYTES_TO_AVOID, K::kNumberEdit, "", {196, 168, 44, 12}},
        {-1, K::kLabel, "Host link:", {8, 184, 60, 12}},
        {IDC_HOST_LINK, K::kList, "", {80, 184, 44, 44}},
    }),
    AcquireDataRow(184), DefaultValuesRow());

// Includes both spin buttons, so they share the edits' enable state.
constexpr int kInputs[] = {IDC_SAVE_FILE,
                           IDC_BYTES,
                           IDC_RYN479_BYTES_TO_AVOID,
                           IDC_BITSTREAM,
                           IDC_RYN479_OFFSET_COMPENSATION,
                           IDC_RYN479_ANALOG_GAIN,
                           IDC_SAMPLING_FREQUENCY,
                           IDC_RYN479_DRDA,
                           IDC_HOST_LINK,
                           IDC_GAIN_SPIN,
                           IDC_OFFSET_SPIN,
                           IDC_ON_BOARD_CLOCK,
                           IDC_TEST,
                           IDC_QUICK_CONFIGURATION,
                           IDC_RYN479_CHANNEL_I_ONLY};
constexpr int kActions[] = {IDC_DEFAULT_VALUES, IDC_CONFIGURE_FPGA, IDC_CONFIGURE_ADC,
                            IDC_ACQUIRE_DATA};

}  // namespace

CDlgRyn479::CDlgRyn479(IPageHost* host, IFRyn479* module)
    : CFieldPage(IDD_RYN479, host, zentrim::ModelId::kRyn479, zentrim::Ryn479Fields()),
      m_pModule(module) {}

void CDlgRyn479::BuildTemplate() {
    // The controls are built before the two connections look them up by id.
    BuildRows(kRows);
    connect(FindControl<QPushButton>(this, IDC_CONFIGURE_ADC), &QPushButton::clicked, this,
            &CDlgRyn479::OnConfigureAdc);
    connect(FindControl<QPushButton>(this, IDC_ACQUIRE_DATA), &QPushButton::clicked, this,
            &CDlgRyn479::OnAcquireData);
}

// Sets the spin ranges and fills the host-link list, then applies the defaults and reads them
// back. Unlike the other pages, it calls no base OnInitDialog and returns true itself.
bool CDlgRyn479::OnInitDialog() {
    // The spin buttons step within their fields' limits.
    for (const auto& [spin, field] : {std::pair{IDC_GAIN_SPIN, IDC_RYN479_ANALOG_GAIN},
                                      std::pair{IDC_OFFSET_SPIN, IDC_RYN479_OFFSET_COMPENSATION}}) {
        const zentrim::FieldDef& limits = zentrim::FieldOf(zentrim::Ryn479Fields(), field);
        // The range comes from the field definition's low and high bounds.
        FindControl<CSpinButton>(this, spin)->SetRange(limits.low, limits.high);
    }
    auto* hostLink = FindControl<QComboBox>(this, IDC_HOST_LINK);
    hostLink->addItems({"Comport", "QLK"});
    // The host-link field's start number is used as the list index: 0 selects "Comport" and 1
    // selects "QLK".
    hostLink->setCurrentIndex(
        zentrim::StartNumber(zentrim::FieldOf(zentrim::Ryn479Fields(), IDC_HOST_LINK)));
    // The controls keep their template state: no page state is set here.
    SetDefaultValues();
    // Runs after SetDefaultValues, so m_parameters holds the default values before any flow can
    // run.
    ReadParameters();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Page operations

void CDlgRyn479::EnableParameters(bool enable) {
    // Enables or disables all inputs as one group; no mode rule follows.
    EnableControls(kInputs, enable);
}

void CDlgRyn479::EnableActions(bool enable) {
    EnableControls(kActions, enable);
}

// ---------------------------------------------------------------------------------------------
// Flows

void CDlgRyn479::OnConfigureAdc() {
    RunAction(
        kPageConfiguringConverters, "\r\n* Configuring ADCs ...",
        [this](zentrim::ActionContext& context) {
            // The step receives m_parameters, and the completion lambda below shows its
            // samplingFrequency afterwards, whatever the result.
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
                  // Any nonzero result becomes 1 and zero stays 0; for example, 7 gives 1. No
                  // message text is passed.
                  return PageOutcome{result != 0 ? 1 : 0, nullptr};
              });
}
