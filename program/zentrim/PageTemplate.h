// A page's template as data: one row per control (id, kind, text, position in dialog units),
// built by the page base's builders.
#pragma once

#include <span>
#include <string>

#include "DlgRynFPGA.h"

enum class ControlKind {
    kGroupBox,
    kStatic,
    kEdit,        // any text
    kNumberEdit,  // typed digits only, right-aligned
    kRightEdit,   // any text, right-aligned
    kButton,
    kCheckBox,
    kRadioButton,
    kDropDownList,
};

struct ControlRow {
    int id;  // -1: a control without id
    ControlKind kind;
    const char* text;
    DuRect rect;
};

class QAbstractButton;

// A page built from rows, with access to its controls by id.
class CTemplatePage : public CDlgRynFPGA {
protected:
    using CDlgRynFPGA::CDlgRynFPGA;

    void BuildRows(std::span<const ControlRow> rows);

    QLineEdit* Edit(int id) const;
    QComboBox* List(int id) const;
    QAbstractButton* Button(int id) const;
    // Check boxes and radio buttons alike.
    bool IsButtonChecked(int id) const;
    // Check boxes: checked or not. Radio buttons: checking one clears the others of the page,
    // and a radio button is cleared by checking another.
    void SetButtonChecked(int id, bool checked);
    // A stored list position; one outside the list selects fallback.
    void SelectStored(int id, uint32_t position, int fallback);
};

// A file below the installation directory, whether or not the directory ends in a separator.
std::string InstallPath(const std::string& installDir, const char* relative);
