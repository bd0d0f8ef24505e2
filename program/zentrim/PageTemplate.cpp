// SPDX-License-Identifier: GPL-3.0-or-later
#include "PageTemplate.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "ControlIds.h"
#include "PageControls.h"

namespace {

// Closed, a drop-down list is one line high; the template's height is that of the open list.
constexpr int kListClosedHeight = 12;

}  // namespace

// Controls are made in the rows' order. A kSpin row looks up its buddy edit by id when that row is
// reached, so the buddy's row must come earlier in the template.
void CTemplatePage::BuildRows(std::span<const TemplateRow> rows) {
    for (const TemplateRow& row : rows) {
        // The text is converted for every row, though the edit, list and spin kinds never use it.
        const QString text = QString::fromUtf8(row.text);
        switch (row.kind) {
            case RowKind::kGroup:
                AddGroupBox(text, row.rect);
                break;
            case RowKind::kLabel:
                AddStatic(text, row.rect);
                break;
            case RowKind::kEdit:
                AddEdit(row.id, row.rect);
                break;
            case RowKind::kNumberEdit:
            // Both kinds get the digits-only validator; only kNumberEdit is also right-aligned.
            case RowKind::kDigitsEdit: {
                QLineEdit* edit = AddEdit(row.id, row.rect);
                if (row.kind == RowKind::kNumberEdit) {
                    edit->setAlignment(Qt::AlignRight);
                }
                // Only typing is limited: text put in by the program stands as it is.
                edit->setValidator(
                    new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
                break;
            }
            case RowKind::kRightEdit:
                AddEdit(row.id, row.rect)->setAlignment(Qt::AlignRight);
                break;
            case RowKind::kButton:
                AddButton(row.id, text, row.rect);
                break;
            case RowKind::kCheck:
                AddCheckBox(row.id, text, row.rect);
                break;
            case RowKind::kRadio:
                AddRadioButton(row.id, text, row.rect);
                break;
            case RowKind::kList:
                // The template's height is the open list's, but the control is placed one line
                // high at the same left, top and width. SignalRows' list of height 60 is placed 12
                // high.
                AddComboBox(row.id, {row.rect.x, row.rect.y, row.rect.width, kListClosedHeight});
                break;
            case RowKind::kSpin:
                // Place gives the spin button the row's id and rect. The button takes its buddy
                // once, in its constructor.
                Place(new CSpinButton(Edit(row.buddy), this), row.id, row.rect);
                break;
        }
    }
}

QLineEdit* CTemplatePage::Edit(int id) const {
    return FindControl<QLineEdit>(this, id);
}

QComboBox* CTemplatePage::List(int id) const {
    return FindControl<QComboBox>(this, id);
}

QAbstractButton* CTemplatePage::Button(int id) const {
    return FindControl<QAbstractButton>(this, id);
}

// A missing control reads as unchecked.
bool CTemplatePage::IsButtonChecked(int id) const {
    const QAbstractButton* button = Button(id);
    return button != nullptr && button->isChecked();
}
