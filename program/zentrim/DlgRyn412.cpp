// SPDX-License-Identifier: GPL-3.0-or-later
#include "DlgRyn412.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>

#include "ControlIds.h"
#include "PageControls.h"

namespace {

// Template id handed to CFieldPage by the constructor. BuildTemplate lays out the rows below for
// it.
constexpr uint32_t kTemplate = 136;

// These spin button ids are used only in this file. They appear in three places: in kTemplateRows,
// where each spin row names its edit field as the last element; in OnInitDialog, which sets their
// ranges; and in kInputs, so they are enabled and disabled together with the parameters.
constexpr int IDC_OFFSET_SPIN = 1054;
constexpr int IDC_GAIN_SPIN = 1055;

using K = RowKind;
// Template 136.
constexpr auto kTemplateRows =
    JoinRows(FpgaConfigurationGroup(0),
             std::to_array<TemplateRow>({
                 {-1, K::kGroup, "ADC / DAC Registers", {4, 48, 320, 100}},
                 {-1, K::kGroup, "Acquisition", {4, 152, 320, 60}},
             }),
             FpgaConfigurationRows(0),
             std::to_array<TemplateRow>({
                 {IDC_RYN412_CDCM7005, K::kRadio, "CDCM7005", {92, 56, 56, 8}},
                 {IDC_RYN412_AD9510, K::kRadio, "AD9510", {188, 56, 56, 8}},
                 {-1, K::kLabel, "VCXO type:", {8, 68, 64, 12}},
                 {IDC_VCXO, K::kList, "", {92, 68, 80, 44}},
                 {-1, K::kLabel, "ADC sampling frequency:", {8, 84, 84, 12}},
                 {IDC_RYN412_ADC_FREQUENCY, K::kList, "", {92, 84, 80, 64}},
                 {-1, K::kLabel, "DAC sampling frequency:", {8, 100, 84, 12}},
                 {IDC_RYN412_DAC_FREQUENCY, K::kList, "", {92, 100, 80, 60}},
                 {-1, K::kLabel, "Gain (DAC A&B) :", {8, 116, 60, 12}},
                 {IDC_RYN412_GAIN, K::kNumberEdit, "", {92, 116, 80, 12}},
                 {-1, K::kLabel, "Offset (DAC A&B) :", {8, 132, 60, 12}},
                 {IDC_RYN412_OFFSET, K::kNumberEdit, "", {92, 132, 80, 12}},
                 {-1, K::kLabel, "Channel selection:", {188, 68, 64, 12}},
                 {IDC_CHANNEL_SELECTION, K::kList, "", {252, 68, 68, 44}},
                 {-1, K::kLabel, "Data format:", {188, 84, 64, 12}},
                 {IDC_DATA_FORMAT, K::kList, "", {252, 84, 68, 36}},
                 {IDC_EXTERNAL_CLOCK, K::kCheck, "External clock", {188, 104, 60, 8}},
                 {IDC_TEST, K::kCheck, "Test", {188, 116, 56, 8}},
                 {IDC_TRIGGER_INVERTING, K::kCheck, "Trigger inverting", {252, 104, 72, 8}},
                 {IDC_EXTERNAL_TRIGGER, K::kCheck, "External trigger", {252, 116, 72, 8}},
                 {IDC_CONFIGURE_ADC, K::kButton, "Configure ADC", {250, 132, 70, 12}},
             }),
             SaveFileRows(164, 92),
             std::to_array<TemplateRow>({
                 {-1, K::kLabel, "NB of bytes to acquire:", {8, 180, 84, 12}},
                 {IDC_BYTES, K::kNumberEdit, "", {92, 180, 48, 12}},
                 {-1, K::kLabel, "NB of bytes to avoid:", {152, 180, 72, 12}},
                 {IDC_RYN412_BYTES_TO_AVOID, K::kNumberEdit, "", {224, 180, 48, 12}},
                 {-1, K::kLabel, "Host link:", {8, 196, 60, 12}},
                 {IDC_HOST_LINK, K::kList, "", {92, 196, 44, 44}},
             }),
             AcquireDataRow(196), DefaultValuesRow(),
             // The spin buttons come last in the template.
             std::to_array<TemplateRow>({
                 {IDC_GAIN_SPIN, K::kSpin, "", {172, 116, 11, 12}, IDC_RYN412_GAIN},
                 {IDC_OFFSET_SPIN, K::kSpin, "", {172, 132, 11, 12}, IDC_RYN412_OFFSET},
             }));

using Entries = std::vector<std::pair<int, const char*>>;
// Each entry pairs a code with the text shown in the list, and FillList receives both.
const Entries kHostLinks = {{0, "Comport"}, {1, "QLK"}};
const Entries kVcxos = {{0, "VCXO 100MHz"}, {1, "VCXO 245.76MHz"}};
const Entries kChannels = {{0, "Channel A"}, {1, "Channel B"}, {2, "Channel AB"}};
// Codes run from 0 to 6, but the divisors do not follow them. Code 4 is /6, code 5 is /8 and code
// 6 is /16, so adding one to a code does not give the divisor.
const Entries kDacDividers = {
    {0, "Input clock / 1"}, {1, "Input clock / 2"}, {2, "Input clock / 3"}, {3, "Input clock / 4"},
    {4, "Input clock / 6"}, {5, "Input clock / 8"}, {6, "Input clock / 16"}};
// No entry has the code 0 (/1): the ADCs never run at the full input clock.
const Entries kAdcDividers = {{1, "Input clock / 2"}, {2, "Input clock / 3"},
                              {3, "Input clock / 4"}, {4, "Input clock / 6"},
                              {5, "Input clock / 8"}, {6, "Input clock / 16"}};
// Filled last in OnInitDialog, which also selects its first entry, code 0 "Binary".
const Entries kDataFormats = {{0, "Binary"}, {1, "2's complement"}};

// EnableParameters switches every parameter control at once, including both clock-chip radios and
// the three lists their rules govern. When enabling, the rules then disable some of those lists
// again.
constexpr int kInputs[] = {IDC_SAVE_FILE,
                           IDC_BYTES,
                           IDC_RYN412_BYTES_TO_AVOID,
                           IDC_BITSTREAM,
                           IDC_RYN412_GAIN,
                           IDC_RYN412_OFFSET,
                           IDC_VCXO,
                           IDC_HOST_LINK,
                           IDC_CHANNEL_SELECTION,
                           IDC_DATA_FORMAT,
                           IDC_RYN412_ADC_FREQUENCY,
                           IDC_RYN412_DAC_FREQUENCY,
                           IDC_OFFSET_SPIN,
                           IDC_GAIN_SPIN,
                           IDC_EXTERNAL_CLOCK,
                           IDC_TEST,
                           IDC_QUICK_CONFIGURATION,
                           IDC_TRIGGER_INVERTING,
                           IDC_EXTERNAL_TRIGGER,
                           IDC_RYN412_CDCM7005,
                           IDC_RYN412_AD9510};
// EnableActions switches these buttons. They are kept apart from the inputs so the two groups can
// be enabled independently.
constexpr int kActions[] = {IDC_DEFAULT_VALUES, IDC_CONFIGURE_FPGA, IDC_CONFIGURE_ADC,
                            IDC_ACQUIRE_DATA};

}  // namespace

// Passes the template id, the model id and the field table to CFieldPage. The module pointer is
// kept for the two flows and is never reseated.
CDlgRyn412::CDlgRyn412(IPageHost* host, IFRyn412* module)
    : CFieldPage(kTemplate, host, zentrim::ModelId::kRyn412, zentrim::Ryn412Fields()),
      m_pModule(module) {}

void CDlgRyn412::BuildTemplate() {
    // The controls must exist before the connections below, because FindControl finds them by the
    // object name that carries their id.
    BuildRows(kTemplateRows);
    connect(FindControl<QPushButton>(this, IDC_CONFIGURE_ADC), &QPushButton::clicked, this,
            &CDlgRyn412::OnConfigureAdc);
    connect(FindControl<QPushButton>(this, IDC_ACQUIRE_DATA), &QPushButton::clicked, this,
            &CDlgRyn412::OnAcquireData);
    // Clicking a radio runs only its own rule. The clicked radio is checked by then, so that rule
    // alone gives the final state. For example, clicking AD9510 enables the VCXO list and disables
    // both sampling-frequency lists.
    connect(FindControl<QRadioButton>(this, IDC_RYN412_CDCM7005), &QRadioButton::clicked, this,
            [this] { ApplyCdcm7005Rule(); });
    connect(FindControl<QRadioButton>(this, IDC_RYN412_AD9510), &QRadioButton::clicked, this,
            [this] { ApplyAd9510Rule(); });
}

bool CDlgRyn412::OnInitDialog() {
    // The lists get their entries first, so they are filled before the base initialisation at the
    // end of this method runs; the base result is returned as it is.
    FillList(FindControl<QComboBox>(this, IDC_HOST_LINK), kHostLinks);
    FillList(FindControl<QComboBox>(this, IDC_VCXO), kVcxos);
    FillList(FindControl<QComboBox>(this, IDC_CHANNEL_SELECTION), kChannels);
    FillList(FindControl<QComboBox>(this, IDC_RYN412_ADC_FREQUENCY), kAdcDividers);
    FillList(FindControl<QComboBox>(this, IDC_RYN412_DAC_FREQUENCY), kDacDividers);
    // The spin buttons step within their fields' limits.
    for (const auto& [spin, field] : {std::pair{IDC_GAIN_SPIN, IDC_RYN412_GAIN},
                                      std::pair{IDC_OFFSET_SPIN, IDC_RYN412_OFFSET}}) {
        // Looks the field definition up by the edit's control id. Its low and high bounds become
        // the spin range, so the spin steps within the same bounds as the field.
        const zentrim::FieldDef& limits = zentrim::FieldOf(zentrim::Ryn412Fields(), field);
        FindControl<CSpinButton>(this, spin)->SetRange(limits.low, limits.high);
    }
    auto* format = FindControl<QComboBox>(this, IDC_DATA_FORMAT);
    FillList(format, kDataFormats);
    // Only this list gets an explicit selection here; the other lists keep whatever FillList
    // leaves.
    format->setCurrentIndex(0);
    return CDlgRynFPGA::OnInitDialog();
}

// ---------------------------------------------------------------------------------------------
// Rules

void CDlgRyn412::ApplyAd9510Rule() {
    // With AD9510 checked, the VCXO list is in use and both converter frequency lists are off.
    // With it unchecked, the states are reversed.
    const bool ad9510 = IsButtonChecked(IDC_RYN412_AD9510);
    EnableControl(IDC_VCXO, ad9510);
    EnableControl(IDC_RYN412_ADC_FREQUENCY, !ad9510);
    EnableControl(IDC_RYN412_DAC_FREQUENCY, !ad9510);
}

void CDlgRyn412::ApplyCdcm7005Rule() {
    // Mirror of ApplyAd9510Rule: with CDCM7005 checked, the frequency lists are on and the VCXO
    // list is off.
    const bool cdcm = IsButtonChecked(IDC_RYN412_CDCM7005);
    EnableControl(IDC_VCXO, !cdcm);
    EnableControl(IDC_RYN412_ADC_FREQUENCY, cdcm);
    EnableControl(IDC_RYN412_DAC_FREQUENCY, cdcm);
}

void CDlgRyn412::ApplyClockChipRules() {
    // The CDCM7005 rule runs last, so its result stands when the radios do not give one answer.
    // With exactly one radio checked, both rules give the same states. With neither checked, the
    // AD9510 rule enables the frequency lists, then the CDCM7005 rule disables them and enables
    // the VCXO list.
    ApplyAd9510Rule();
    ApplyCdcm7005Rule();
}

// ---------------------------------------------------------------------------------------------
// Page operations

void CDlgRyn412::OnDefaultsSet() {
    // Setting defaults can change which radio is checked, so the enable states are recomputed from
    // the new check states.
    ApplyClockChipRules();
}

void CDlgRyn412::OnFieldLoaded(int control) {
    // Only loading the CDCM7005 field re-runs the rules; other loaded fields change nothing here.
    if (control == IDC_RYN412_CDCM7005) {
        ApplyClockChipRules();
    }
}

void CDlgRyn412::EnableParameters(bool enable) {
    // Enabling switches on every input, the clock-chip lists included. The rules must therefore
    // run afterwards to disable the lists the selected chip does not use. Disabling needs no rule,
    // because everything stays off.
    EnableControls(kInputs, enable);
    if (enable) {
        ApplyClockChipRules();
    }
}

void CDlgRyn412::EnableActions(bool enable) {
    EnableControls(kActions, enable);
}

// ---------------------------------------------------------------------------------------------
// Flows

void CDlgRyn412::OnConfigureAdc() {
    // RunAction receives a page state, a heading and the work to do. The lambda returns what
    // Outcome builds from the flow's result code and the failure and success messages.
    RunAction(kPageConfiguringConverters, zentrim::kRyn412ConfigureHeading,
              [this](zentrim::ActionContext& context) {
                  // The flow is handed a delay callback that blocks the calling thread with
                  // QThread::msleep for the given number of milliseconds.
                  const int result = zentrim::Ryn412ConfigureModule(
                      m_pModule, context, m_parameters, [](uint32_t ms) { QThread::msleep(ms); });
                  return Outcome(result, zentrim::kRyn412ConfigureFailed,
                                 zentrim::kRyn412Configured);
              });
}

void CDlgRyn412::OnAcquireData() {
    RunAction(kPageAcquiring, zentrim::kRyn412AcquireHeading,
              [this](zentrim::ActionContext& context) {
                  // Same pattern as OnConfigureAdc, but without a delay callback.
                  const int result = zentrim::Ryn412AcquireData(m_pModule, context, m_parameters);
                  return Outcome(result, zentrim::kRyn412AcquireFailed, zentrim::kRyn412Acquired);
              });
}
