// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestPage.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <vector>

#include "ControlIds.h"
#include "ModelTable.h"
#include "RegEdit.h"

namespace {
// Implements the page base's hooks with a small set of controls and records each hook call by name
// in m_calls and each page state in m_states, so tests can check what the main window asks and in
// which order. kInputs are the controls EnableParameters switches and kActions those EnableActions
// switches. Settings live under the model row's label in a fixed registry path, and Acquire data
// reads the typed byte count on the action host's worker.
constexpr int kInputs[] = {IDC_BITSTREAM, IDC_QUICK_CONFIGURATION, IDC_SAVE_FILE, IDC_BYTES};
constexpr int kActions[] = {IDC_DEFAULT_VALUES, IDC_CONFIGURE_FPGA, IDC_ACQUIRE_DATA};
}  // namespace

CTestPage::CTestPage(zentrim::ModelId model, IPageHost* host, IFRynFPGA* module)
    : CDlgRynFPGA(zentrim::Row(model).pageTemplateId, host), m_model(model), m_pModule(module) {}

void CTestPage::BuildTemplate() {
    AddGroupBox("FPGA Configuration", {7, 7, 310, 55});
    AddStatic("Bitstream:", {14, 20, 40, 8});
    AddEdit(IDC_BITSTREAM, {56, 18, 220, 12});
    AddButton(IDC_BROWSE_BITSTREAM, "...", {280, 18, 20, 12});
    AddCheckBox(IDC_QUICK_CONFIGURATION, "Quick Configuration", {14, 38, 90, 10});
    AddButton(IDC_CONFIGURE_FPGA, "Configure FPGA", {230, 38, 70, 14});
    AddStatic("File to save data:", {14, 80, 60, 8});
    AddEdit(IDC_SAVE_FILE, {76, 78, 200, 12});
    AddButton(IDC_BROWSE_SAVE_FILE, "...", {280, 78, 20, 12});
    AddEdit(IDC_BYTES, {76, 96, 60, 12});
    connect(AddButton(IDC_ACQUIRE_DATA, "Acquire data", {230, 96, 70, 14}), &QPushButton::clicked,
            this, &CTestPage::OnAcquireData);
    AddButton(IDC_DEFAULT_VALUES, "Default Values", {7, 200, 70, 14});
}

void CTestPage::SaveSettings() {
    m_calls.push_back("SaveSettings");
    CRegEdit reg("SOFTWARE\\Vantrel\\RYN7712\\Zentrim", zentrim::Row(m_model).label);
    reg.SetString("Bitstream", ControlText(IDC_BITSTREAM));
    reg.SetString("Bytes", ControlText(IDC_BYTES));
    reg.SetDWORD("Quick", IsChecked(IDC_QUICK_CONFIGURATION) ? 1 : 0);
}

void CTestPage::LoadSettings() {
    m_calls.push_back("LoadSettings");
    CRegEdit reg("SOFTWARE\\Vantrel\\RYN7712\\Zentrim", zentrim::Row(m_model).label);
    std::string text;
    // Each value is applied only when the key holds it, so a missing value keeps the default
    // already in the field.
    if (reg.GetString("Bitstream", &text) == kRegOk) {
        SetControlText(IDC_BITSTREAM, text);
    }
    if (reg.GetString("Bytes", &text) == kRegOk) {
        SetControlText(IDC_BYTES, text);
    }
    uint32_t quick = 0;
    if (reg.GetDWORD("Quick", &quick) == kRegOk) {
        SetChecked(IDC_QUICK_CONFIGURATION, quick != 0);
    }
}

void CTestPage::SetDefaultValues() {
    m_calls.push_back("SetDefaultValues");
    // Also the fallback OnAcquireData uses for an empty field.
    SetControlText(IDC_BYTES, "16");
}

void CTestPage::ReadParameters() {
    m_calls.push_back("ReadParameters");
}

void CTestPage::EnableParameters(bool enable) {
    m_calls.push_back(enable ? "EnableParameters(true)" : "EnableParameters(false)");
    for (int id : kInputs) {
        EnableControl(id, enable);
    }
}

void CTestPage::EnableActions(bool enable) {
    m_calls.push_back(enable ? "EnableActions(true)" : "EnableActions(false)");
    for (int id : kActions) {
        EnableControl(id, enable);
    }
}

void CTestPage::SetPageState(uint32_t state) {
    m_states.push_back(state);
    // Records first, then lets the base class enable or disable the controls for that state.
    CDlgRynFPGA::SetPageState(state);
}

void CTestPage::OnAcquireData() {
    // A refused click is recorded, so a test can tell it reached this page but started nothing.
    if (IsBusy()) {
        m_calls.push_back("AcquireRefused");
        return;
    }
    // An empty field yields 16 and GetEditInt writes that default into the field.
    const auto bytes =
        static_cast<uint32_t>(GetEditInt(FindControl<QLineEdit>(this, IDC_BYTES), "16"));
    const bool started = RunAction(
        kPageAcquiring, "\r\n* Acquiring data ...", [bytes](zentrim::ActionContext& context) {
            std::vector<uint8_t> buffer(bytes);
            // Link 0 is the host comport, as the log heading for that read shows.
            const int failed = context.ReadData(buffer.data(), bytes, 0);
            return Outcome(failed, "ERROR: Failed to acquire data", "Acquisition done.");
        });
    // The hook runs only once the action has started, while the host is still busy with it.
    if (started && m_actionHook) {
        m_actionHook();
    }
}
