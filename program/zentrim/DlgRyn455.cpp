// SPDX-License-Identifier: GPL-3.0-or-later
#include "DlgRyn455.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

#include "ControlIds.h"

namespace {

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
                 {IDC_RYN455_CLOCK_DIVIDER, K::kDigitsEdit, "", {72, 120, 28, 12}},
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
                 {IDC_RYN455_BYTES_TO_AVOID, K::kNumberEdit, "", {196, 168, 48, 12}},
                 {-1, K::kLabel, "Host link:", {8, 184, 60, 12}},
                 {IDC_HOST_LINK, K::kList, "", {72, 185, 48, 44}},
             }),
             AcquireDataRow(184), DefaultValuesRow());

// This list covers every parameter control, the clock divider included. EnableParameters switches
// them all with no further rule.
constexpr int kInputs[] = {IDC_SAVE_FILE,
                           IDC_BYTES,
                           IDC_RYN455_BYTES_TO_AVOID,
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
                           IDC_RYN455_CLOCK_DIVIDER};
constexpr int kActions[] = {IDC_DEFAULT_VALUES, IDC_CONFIGURE_FPGA, IDC_CONFIGURE_ADC,
                            IDC_ACQUIRE_DATA};

}  // namespace

CDlgRyn455::CDlgRyn455(IPageHost* host, IFRyn455* module)
    : CFieldPage(IDD_RYN455, host, zentrim::ModelId::kRyn455, zentrim::Ryn455Fields()),
      m_pModule(module) {}

void CDlgRyn455::BuildTemplate() {
    BuildRows(kRows);
    connect(FindControl<QPushButton>(this, IDC_CONFIGURE_ADC), &QPushButton::clicked, this,
            &CDlgRyn455::OnConfigureAdc);
    connect(FindControl<QPushButton>(this, IDC_ACQUIRE_DATA), &QPushButton::clicked, this,
            &CDlgRyn455::OnAcquireData);
    // QComboBox::activated fires only on a user's choice, not on setCurrentIndex. Filling the list
    // and loading stored values therefore never reach OnVcxoChanged, which is why OnFieldLoaded
    // calls it for loads.
    connect(FindControl<QComboBox>(this, IDC_VCXO), &QComboBox::activated, this,
            &CDlgRyn455::OnVcxoChanged);
    // The page filters the divider edit's events so it can see the edit lose focus; eventFilter
    // below handles that event.
    FindControl<QLineEdit>(this, IDC_RYN455_CLOCK_DIVIDER)->installEventFilter(this);
}

bool CDlgRyn455::OnInitDialog() {
    // Each list starts at its default entry.
    const auto fill = [this](int id, const QStringList& entries) {
        auto* list = FindControl<QComboBox>(this, id);
        list->addItems(entries);
        // The field's start number is used as the list index, so each entry list must be in code
        // order from 0. For example, a start number of 1 for the VCXO selects "VCXO 245.76MHz".
        list->setCurrentIndex(zentrim::StartNumber(zentrim::FieldOf(zentrim::Ryn455Fields(), id)));
    };
    fill(IDC_HOST_LINK, {"Comport", "QLK"});
    fill(IDC_VCXO, {"VCXO 100MHz", "VCXO 245.76MHz"});
    fill(IDC_CHANNEL_SELECTION, {"Channel A (or C)", "Channel B (or D)", "Channel AB (or CD)"});
    fill(IDC_DATA_FORMAT, {"Binary", "2's complement"});
    // The lists are filled before the base initialisation runs.
    return CTemplatePage::OnInitDialog();
}

bool CDlgRyn455::eventFilter(QObject* watched, QEvent* event) {
    // The divider edit is looked up again on every event. The event is never consumed here: it
    // always goes on to CTemplatePage.
    if (event->type() == QEvent::FocusOut &&
        watched == FindControl<QLineEdit>(this, IDC_RYN455_CLOCK_DIVIDER)) {
        OnDividerFocusLost();
    }
    return CTemplatePage::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Rules

void CDlgRyn455::OnDividerFocusLost() {
    // ApplyDividerMinimum edits the text in place. The field is rewritten only when it returns
    // true and is left untouched otherwise.
    std::string text = ControlText(IDC_RYN455_CLOCK_DIVIDER);
    if (zentrim::ApplyDividerMinimum(&text)) {
        SetControlText(IDC_RYN455_CLOCK_DIVIDER, text);
    }
}

void CDlgRyn455::OnVcxoChanged() {
    // ReadParameters copies the controls into m_parameters so that vcxo reflects the new
    // selection; every other field is refreshed at the same time.
    ReadParameters();
    // The divider is enabled for every VCXO except kRyn455Vcxo100MHz.
    EnableControl(IDC_RYN455_CLOCK_DIVIDER, m_parameters.vcxo != kRyn455Vcxo100MHz);
}

// ---------------------------------------------------------------------------------------------
// Page operations

void CDlgRyn455::OnFieldLoaded(int control) {
    // Reacts only when the divider field is loaded, recomputing the divider's enable state from
    // the VCXO.
    if (control == IDC_RYN455_CLOCK_DIVIDER) {
        // With the VCXO the list has now, before the stored one is applied.
        OnVcxoChanged();
    }
}

void CDlgRyn455::EnableParameters(bool enable) {
    // No rule runs after enabling, so the divider stays enabled whatever the VCXO until
    // OnVcxoChanged runs again.
    EnableControls(kInputs, enable);
}

void CDlgRyn455::EnableActions(bool enable) {
    EnableControls(kActions, enable);
}

// ---------------------------------------------------------------------------------------------
// Flows

void CDlgRyn455::OnConfigureAdc() {
    // The step's result code and the two texts go to Outcome, as on the other pages.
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
