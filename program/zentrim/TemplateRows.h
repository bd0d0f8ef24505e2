// A page template as data: one row per control, with its id, kind, text and position in dialog
// units, in the order the template lists them.
#pragma once

#include "DialogUnits.h"

enum class RowKind {
    kGroup,       // group box frame
    kLabel,       // static text
    kEdit,        // edit, scrolls horizontally
    kNumberEdit,  // edit, digits only, right-aligned
    kDigitsEdit,  // edit, digits only
    kButton,      // push button
    kCheck,       // check box that toggles itself
    kList,        // drop-down list (its rect gives the closed height; the list drops below)
    kSpin,        // up-down button whose buddy is the control of the row before it
};

struct TemplateRow {
    int id;  // -1: no id
    RowKind kind;
    const char* text;
    DuRect rect;
};
