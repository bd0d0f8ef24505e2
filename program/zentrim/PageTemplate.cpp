#include "PageTemplate.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "ControlIds.h"

namespace {

constexpr int kListLineHeight = 12;

}  // namespace

void CTemplatePage::BuildRows(std::span<const ControlRow> rows) {
    for (const ControlRow& row : rows) {
        const QString text = QString::fromUtf8(row.text);
        switch (row.kind) {
            case ControlKind::kGroupBox:
                AddGroupBox(text, row.rect);
                break;
            case ControlKind::kStatic:
                AddStatic(text, row.rect);
                break;
            case ControlKind::kEdit:
                AddEdit(row.id, row.rect);
                break;
            case ControlKind::kNumberEdit: {
                QLineEdit* edit = AddEdit(row.id, row.rect);
                edit->setAlignment(Qt::AlignRight);
                // Only typing is limited: text put in by the program stands as it is.
                edit->setValidator(
                    new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
                break;
            }
            case ControlKind::kRightEdit:
                AddEdit(row.id, row.rect)->setAlignment(Qt::AlignRight);
                break;
            case ControlKind::kButton:
                AddButton(row.id, text, row.rect);
                break;
            case ControlKind::kCheckBox:
                AddCheckBox(row.id, text, row.rect);
                break;
            case ControlKind::kRadioButton:
                AddRadioButton(row.id, text, row.rect);
                break;
            case ControlKind::kDropDownList:
                // The template's height includes the dropped-down list; closed, a list is one
                // line high.
                AddComboBox(row.id, {row.rect.x, row.rect.y, row.rect.width, kListLineHeight});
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

bool CTemplatePage::IsButtonChecked(int id) const {
    const QAbstractButton* button = Button(id);
    return button != nullptr && button->isChecked();
}

void CTemplatePage::SetButtonChecked(int id, bool checked) {
    if (QAbstractButton* button = Button(id)) {
        button->setChecked(checked);
    }
}

void CTemplatePage::SelectStored(int id, uint32_t position, int fallback) {
    if (QComboBox* list = List(id)) {
        list->setCurrentIndex(position < static_cast<uint32_t>(list->count())
                                  ? static_cast<int>(position)
                                  : fallback);
    }
}

std::string InstallPath(const std::string& installDir, const char* relative) {
    if (!installDir.empty() && installDir.back() == '/') {
        return installDir + relative;
    }
    return installDir + "/" + relative;
}
