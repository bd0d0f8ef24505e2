// SPDX-License-Identifier: GPL-3.0-or-later
#include "PageFieldControls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include "ControlIds.h"
#include "DlgRynFPGA.h"

namespace {

// Lists filled with (code, text) entries carry their codes; others are known by position.
bool CarriesCodes(const QComboBox* list) {
    // The first entry decides for the whole list. An empty list counts as carrying no codes.
    return list->count() > 0 && list->itemData(0).isValid();
}

}  // namespace

// If FindControl finds no edit with this id, the result is empty text, which callers cannot tell
// apart from an empty field.
std::string CPageFieldControls::Text(int control) const {
    const auto* edit = FindControl<QLineEdit>(&m_page, control);
    return edit != nullptr ? edit->text().toStdString() : "";
}

void CPageFieldControls::SetText(int control, const std::string& text) {
    if (auto* edit = FindControl<QLineEdit>(&m_page, control)) {
        edit->setText(QString::fromStdString(text));
    }
}

bool CPageFieldControls::IsChecked(int control) const {
    const auto* button = FindControl<QAbstractButton>(&m_page, control);
    return button != nullptr && button->isChecked();
}

void CPageFieldControls::SetChecked(int control, bool checked) {
    if (auto* button = FindControl<QAbstractButton>(&m_page, control)) {
        button->setChecked(checked);
    }
}

int32_t CPageFieldControls::ListValue(int control) const {
    const auto* list = FindControl<QComboBox>(&m_page, control);
    // -1 stands both for a missing list and for a list with no entry selected.
    if (list == nullptr || list->currentIndex() < 0) {
        return -1;
    }
    // Example: in a list filled with (3, "Square") that has that entry selected, this gives 3. In
    // an unfilled list with its third entry selected, it gives 2.
    return CarriesCodes(list) ? list->currentData().toInt() : list->currentIndex();
}

bool CPageFieldControls::SelectListValue(int control, int32_t value) {
    auto* list = FindControl<QComboBox>(&m_page, control);
    if (list == nullptr) {
        return false;
    }
    // A value that matches no entry leaves index at -1. setCurrentIndex(-1) then clears the
    // selection, and the call returns false.
    int index = -1;
    if (CarriesCodes(list)) {
        index = list->findData(value);
    } else if (value >= 0 && value < list->count()) {
        index = value;
    }
    list->setCurrentIndex(index);
    return index >= 0;
}

std::string CPageFieldControls::CurrentDir() {
    return m_page.GetCurrentDir();
}

std::string CPageFieldControls::InstallDir() {
    return m_page.GetInstallDir();
}
