// SPDX-License-Identifier: GPL-3.0-or-later
// The Ryn455 page: channel selection, data format, VCXO and clock divider, clock and trigger
// options and the converters' test mode, written to the module; captures into one or two files.
#pragma once

#include <cstdint>
#include <string>

#include "FieldPage.h"
#include "IFRyn455.h"
#include "Ryn455Fields.h"

inline constexpr uint32_t IDD_RYN455 = 135;

class CDlgRyn455 : public CFieldPage<zentrim::Ryn455Parameters> {
    Q_OBJECT
public:
    CDlgRyn455(IPageHost* host, IFRyn455* module);

    void EnableParameters(bool enable) override;
    void EnableActions(bool enable) override;

    void OnConfigureAdc();
    void OnAcquireData();
    // The clock divider field lost the focus.
    void OnDividerFocusLost();
    // The VCXO selection changed.
    void OnVcxoChanged();

protected:
    void BuildTemplate() override;
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void OnFieldLoaded(int control) override;

private:
    IFRyn455* const m_pModule;
};
