// SPDX-License-Identifier: GPL-3.0-or-later
// A page on the page base with the controls every page shares and an acquisition, that records
// what the main window asks of it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "DlgRynFPGA.h"
#include "IFRynFPGA.h"
#include "ModelTable.h"

class CTestPage : public CDlgRynFPGA {
    Q_OBJECT
public:
    CTestPage(zentrim::ModelId model, IPageHost* host, IFRynFPGA* module);

    void SaveSettings() override;
    void LoadSettings() override;
    void SetDefaultValues() override;
    void ReadParameters() override;
    void EnableParameters(bool enable) override;
    void EnableActions(bool enable) override;
    void SetPageState(uint32_t state) override;

    // "Acquire data": reads the byte count over the comport on the session's worker; the hook
    // runs once the action has started.
    void OnAcquireData();

    zentrim::ModelId m_model;
    IFRynFPGA* m_pModule;
    std::vector<std::string> m_calls;
    std::vector<uint32_t> m_states;
    std::function<void()> m_actionHook;

protected:
    void BuildTemplate() override;
};
