// The Ryn455 page: channel selection, data format, VCXO and clock divider, clock and trigger
// options and the converters' test mode, written to the module; captures into one or two files.
#pragma once

#include <cstdint>
#include <string>

#include "IFRyn455.h"
#include "PageTemplate.h"
#include "Ryn455Flows.h"

inline constexpr uint32_t IDD_RYN455 = 135;

class CDlgRyn455 : public CTemplatePage {
    Q_OBJECT
public:
    CDlgRyn455(IPageHost* host, IFRyn455* module);

    void SaveSettings() override;
    void LoadSettings() override;
    void SetDefaultValues() override;
    void ReadParameters() override;
    void EnableParameters(bool enable) override;
    void EnableActions(bool enable) override;

    void OnConfigureAdc();
    void OnAcquireData();
    // The clock divider field lost the focus.
    void OnDividerFocusLost();
    // The VCXO selection changed.
    void OnVcxoChanged();

    // The values the last ReadParameters read.
    const zentrim::Ryn455Parameters& Parameters() const { return m_parameters; }

protected:
    void BuildTemplate() override;
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    zentrim::Ryn455Parameters m_parameters;
    IFRyn455* const m_pModule;
};
