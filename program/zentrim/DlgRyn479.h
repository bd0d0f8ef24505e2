// The Ryn479 page: sampling frequency and clock, analog gain, offset compensation, DRDA, channel
// I only and test mode, written to the module; captures of 8-bit samples into one file, or into
// two in test mode, each followed by stopping the capture.
#pragma once

#include <cstdint>
#include <string>

#include "IFRyn479.h"
#include "PageTemplate.h"
#include "Ryn479Flows.h"

inline constexpr uint32_t IDD_RYN479 = 129;

class CDlgRyn479 : public CTemplatePage {
    Q_OBJECT
public:
    CDlgRyn479(IPageHost* host, IFRyn479* module);

    void SaveSettings() override;
    void LoadSettings() override;
    void SetDefaultValues() override;
    void ReadParameters() override;
    void EnableParameters(bool enable) override;
    void EnableActions(bool enable) override;

    void OnConfigureAdc();
    void OnAcquireData();

    // The values the last ReadParameters read (the sampling frequency as the module reported it
    // after Configure ADC).
    const zentrim::Ryn479Parameters& Parameters() const { return m_parameters; }

protected:
    void BuildTemplate() override;
    bool OnInitDialog() override;

private:
    // The limit of the analog gain and offset fields, on every change of their text.
    void OnLimitedFieldChanged(int id);

    zentrim::Ryn479Parameters m_parameters;
    IFRyn479* const m_pModule;
};
