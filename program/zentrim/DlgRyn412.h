// The Ryn412 page: FPGA configuration, the converters and clock chip, and captures of one or
// both channels into text files.
#pragma once

#include <string>

#include "IFRyn412.h"
#include "PageTemplate.h"
#include "Ryn412Flows.h"

class CDlgRyn412 : public CTemplatePage {
    Q_OBJECT
public:
    CDlgRyn412(IPageHost* host, IFRyn412* module);

    void SaveSettings() override;
    void LoadSettings() override;
    void SetDefaultValues() override;
    void ReadParameters() override;
    void EnableParameters(bool enable) override;
    void EnableActions(bool enable) override;

    void OnConfigureAdc();
    void OnAcquireData();

    // The working copies that ReadParameters refreshes at the start of every flow.
    Ryn412Control m_control;
    Ryn412Levels m_levels;
    Ryn412Dividers m_dividers;
    uint32_t m_testMode;
    uint32_t m_vcxo;
    uint32_t m_clockChip;
    zentrim::Ryn412Acquisition m_acquisition;
    IFRyn412* const m_pModule;

protected:
    void BuildTemplate() override;
    bool OnInitDialog() override;

private:
    zentrim::Ryn412Parameters Parameters() const;
    void ApplyClockChipRules();
    void ApplyAd9510Rule();
    void ApplyCdcm7005Rule();
    void SetRadioChecked(int id, bool checked);
    void LimitField(int id, int32_t limit);
    int ListValueOf(int id) const;
    void SelectOrDefault(int id, int value, int defaultValue);
};
