// SPDX-License-Identifier: GPL-3.0-or-later
// The RYN427 page: plays a block of the module's memory back over the host comport, filled from
// the host with a test waveform or left to the MXB bus, and stores it in a text file.
#pragma once

#include <cstdint>
#include <string>

#include "ControlIds.h"
#include "FieldPage.h"
#include "IFRyn427.h"
#include "Ryn427Fields.h"

class CDlgRyn427 : public CFieldPage<zentrim::Ryn427Request> {
public:
    static constexpr uint32_t kTemplateId = 138;

    CDlgRyn427(IPageHost* host, IFRyn427* module);

    void EnableParameters(bool enable) override;
    void EnableActions(bool enable) override;

    void OnAcquireData();
    // Source rules: the generator's fields are used only for data from the host.
    void OnHostComport();
    void OnMxb();

    IFRyn427* m_pModule;

protected:
    void BuildTemplate() override;
    bool OnInitDialog() override;
    void OnFieldLoaded(int control) override;

private:
    void EnableGenerator(bool enable);
};
