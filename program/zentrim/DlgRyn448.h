// SPDX-License-Identifier: GPL-3.0-or-later
// The RYN448 page: sets the DAC up for its own output ("Direct data") or for a test waveform
// loaded into its pattern memory ("Memory data"), on the module's clock or an external one.
#pragma once

#include <cstdint>

#include "ControlIds.h"
#include "FieldPage.h"
#include "IFRyn448.h"
#include "Ryn448Fields.h"

inline constexpr int IDC_RYN448_CONFIGURE_DAC = 1002;

class CDlgRyn448 : public CFieldPage<zentrim::Ryn448Parameters> {
public:
    static constexpr uint32_t kTemplateId = 137;

    CDlgRyn448(IPageHost* host, IFRyn448* module);

    void EnableParameters(bool enable) override;
    void EnableActions(bool enable) override;

    void OnConfigureDac();
    // Enable rules: the signal fields serve the memory data only.
    void OnDirectData();
    void OnMemoryData();

    IFRyn448* m_pModule;

protected:
    void BuildTemplate() override;
    bool OnInitDialog() override;
    void OnFieldLoaded(int control) override;
    void OnDefaultsSet() override;

private:
    void EnableSignal(bool enable);
};
