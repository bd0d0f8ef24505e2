// SPDX-License-Identifier: GPL-3.0-or-later
// A page built from its template rows, with access to its controls by id.
#pragma once

#include <span>

#include "DlgRynFPGA.h"
#include "TemplateRows.h"

class QAbstractButton;

class CTemplatePage : public CDlgRynFPGA {
protected:
    using CDlgRynFPGA::CDlgRynFPGA;

    void BuildRows(std::span<const TemplateRow> rows);

    QLineEdit* Edit(int id) const;
    QComboBox* List(int id) const;
    QAbstractButton* Button(int id) const;
    // Check boxes and radio buttons alike.
    bool IsButtonChecked(int id) const;
};
