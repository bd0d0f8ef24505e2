// SPDX-License-Identifier: GPL-3.0-or-later
// The Ryn479 page: sampling frequency and clock, analog gain, offset compensation, DRDA, channel
// I only and test mode, written to the module; captures of 8-bit samples into one file, or into
// two in test mode, each followed by stopping the capture.
#pragma once

#include <cstdint>
#include <string>

#include "FieldPage.h"
#include "IFRyn479.h"
#include "Ryn479Fields.h"

inline constexpr uint32_t IDD_RYN479 = 129;

class CDlgRyn479 : public CFieldPage<zentrim::Ryn479Parameters> {
    Q_OBJECT
public:
    CDlgRyn479(IPageHost* host, IFRyn479* module);

    void EnableParameters(bool enable) override;
    void EnableActions(bool enable) override;

    void OnConfigureAdc();
    void OnAcquireData();

protected:
    void BuildTemplate() override;
    bool OnInitDialog() override;

private:
    IFRyn479* const m_pModule;
};
