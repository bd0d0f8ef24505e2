// SPDX-License-Identifier: GPL-3.0-or-later
// A page's widgets as the plain values that its field table reads and sets: edits' texts, check
// boxes' and radio buttons' states, lists' values (the code an entry carries, or its position).
#pragma once

#include "PageFields.h"

class CDlgRynFPGA;

class CPageFieldControls final : public zentrim::IFieldControls {
public:
    explicit CPageFieldControls(CDlgRynFPGA& page) : m_page(page) {}

    std::string Text(int control) const override;
    void SetText(int control, const std::string& text) override;
    bool IsChecked(int control) const override;
    void SetChecked(int control, bool checked) override;
    int32_t ListValue(int control) const override;
    bool SelectListValue(int control, int32_t value) override;
    std::string CurrentDir() override;
    std::string InstallDir() override;

private:
    CDlgRynFPGA& m_page;
};
