// SPDX-License-Identifier: GPL-3.0-or-later
// The Ryn412 page: FPGA configuration, the converters and clock chip, and captures of one or
// both channels into text files.
#pragma once

#include <string>

#include "FieldPage.h"
#include "IFRyn412.h"
#include "Ryn412Fields.h"

class CDlgRyn412 : public CFieldPage<zentrim::Ryn412Parameters> {
    Q_OBJECT
public:
    CDlgRyn412(IPageHost* host, IFRyn412* module);

    void EnableParameters(bool enable) override;
    void EnableActions(bool enable) override;

    void OnConfigureAdc();
    void OnAcquireData();

    IFRyn412* const m_pModule;

protected:
    void BuildTemplate() override;
    bool OnInitDialog() override;
    void OnFieldLoaded(int control) override;
    void OnDefaultsSet() override;

private:
    void ApplyClockChipRules();
    void ApplyAd9510Rule();
    void ApplyCdcm7005Rule();
};
