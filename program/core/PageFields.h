// SPDX-License-Identifier: GPL-3.0-or-later
// A page's fields, declared once: one row per field with the name and kind of its stored value,
// the control that shows it, what "Default Values" puts in it, what an empty or unusable field
// reads as, its limits, and what it sets in the page's parameters. The page's Default Values,
// SaveSettings, LoadSettings and ReadParameters are built from the rows, and so are ryn's option
// defaults. Everything here is plain code over the page's controls as plain values, so tests can
// run it without a window.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "PageControlIds.h"
#include "RegEdit.h"

namespace zentrim {

// How a field is kept in the settings store.
enum class FieldKind : uint8_t {
    kText,   // an edit: a string holding its text exactly as it stands
    kCheck,  // a check box or radio button: a DWORD, 1 checked and 0 not
    kList,   // a drop-down list: a DWORD, the list's value (the position of its selected entry, or
             // the code the entry carries where the list's entries carry codes)
};

// What the text of an edit is read as.
enum class FieldNumber : uint8_t {
    kNone,   // the text itself
    kInt,    // its leading number, as "%d" reads it
    kFloat,  // its leading number, as "%f" reads it
    // A byte count: its leading number as an unsigned 32-bit count; a negative number or one
    // above 4294967295 is kept as typed, for the capture to refuse with its own line.
    kCount,
};

// Where "Default Values" puts a default text.
enum class DefaultPlace : uint8_t {
    kAsIs,
    kCurrentDir,  // in the current directory
    kInstallDir,  // below the installation directory; without one the field is left as it is
};

// When a field's limits [low, high] hold.
enum class LimitWhen : uint8_t {
    kNever,
    // On every change of the text, typed or put in: a leading number outside the limits becomes
    // the limit it passed, and the field's text is selected.
    kTyped,
    // When the parameters are read: a number above high, taken as unsigned (so a negative one
    // too), becomes high and the field shows it.
    kRead,
};

// What reading a field gave.
struct FieldReading {
    std::string text;    // the field's text, as it stands after reading
    int32_t number = 0;  // kInt fields; checks 1 or 0; lists their value (-1: nothing selected)
    float real = 0.0f;   // kFloat fields
    int64_t count = 0;   // kCount fields (ParseLeadingCount)
    // A number field whose typed text is not the number used ("xyz", "12abc", "0" replaced):
    // what was typed and the number used, for the line that says so; empty otherwise.
    std::string typed;
    std::string used;
};

// A check box's reading as a flag of a settings record: 1 or 0.
inline uint8_t Flag(const FieldReading& reading) {
    return reading.number != 0 ? 1 : 0;
}

// The line that tells a number field was not used as typed: "Field Gain: "zz99999" was read
// as 9".
std::string ReplacedFieldLine(const char* name, int control, const FieldReading& reading);

struct FieldDef {
    const char* name = nullptr;  // the stored value's name; null when the field is not stored
    FieldKind kind = FieldKind::kText;
    int control = -1;
    // A radio button's partner, checked exactly when this one is not.
    int pair = -1;
    // What "Default Values" puts in: the text; a check state "1" or "0"; a list's value. Null:
    // "Default Values" leaves the field as it is. A stored list value that the list does not have
    // selects this one too.
    const char* defaultText = nullptr;
    DefaultPlace defaultPlace = DefaultPlace::kAsIs;
    FieldNumber number = FieldNumber::kNone;
    // An empty number field reads as this text and then shows it.
    const char* emptyText = nullptr;
    // A number field whose number is 0 or less (or none) is read as this text and then shows it.
    const char* replacementText = nullptr;
    LimitWhen limitWhen = LimitWhen::kNever;
    int32_t low = 0;
    int32_t high = 0;
};

// A row of a page whose parameters are a Record: the field, and what its reading sets in the
// record (null: the field is not a parameter).
template <typename Record>
struct FieldRow : FieldDef {
    void (*set)(Record& record, const FieldReading& reading) = nullptr;
};

// A page's controls as plain values: the page's widgets, or a test's stand-in.
class IFieldControls {
public:
    virtual std::string Text(int control) const = 0;
    virtual void SetText(int control, const std::string& text) = 0;
    virtual bool IsChecked(int control) const = 0;
    virtual void SetChecked(int control, bool checked) = 0;
    // -1 when nothing is selected.
    virtual int32_t ListValue(int control) const = 0;
    // Selects the entry of the value; false, and nothing selected, when the list has none.
    virtual bool SelectListValue(int control, int32_t value) = 0;
    // Both end in a separator; the installation directory is "" when there is none.
    virtual std::string CurrentDir() = 0;
    virtual std::string InstallDir() = 0;

protected:
    ~IFieldControls() = default;
};

// One field's part of a page's operations. Saving writes a stored field's value; loading applies
// a stored value that reads back (true then) and leaves the field as it is otherwise.
void SaveField(const FieldDef& field, const IFieldControls& controls, CRegEdit& reg);
bool LoadField(const FieldDef& field, IFieldControls& controls, CRegEdit& reg);
void SetFieldDefault(const FieldDef& field, IFieldControls& controls);
FieldReading ReadField(const FieldDef& field, IFieldControls& controls);

// Reads a number field's text as the field says (empty text, replacement, limit on reading);
// *text becomes what the field then shows.
FieldReading ReadFieldText(const FieldDef& field, std::string* text);
// The typed limit: a text that begins with a number outside [low, high] becomes the limit it
// passed. Returns whether the text was replaced.
bool LimitFieldText(std::string* text, int32_t low, int32_t high);

// What a field holds before anyone changes it: its "Default Values" text, or what it reads as
// empty for a field that "Default Values" leaves alone.
const char* StartText(const FieldDef& field);
int32_t StartNumber(const FieldDef& field);
float StartReal(const FieldDef& field);

// A file below the installation directory, whether or not the directory ends in a separator.
std::string InstallPath(const std::string& installDir, const char* relative);

template <typename Record>
using FieldTable = std::span<const FieldRow<Record>>;

// The page's operations over all its rows, in the table's order (which is the stored order).
template <typename Record>
void SaveFields(FieldTable<Record> rows, const IFieldControls& controls, CRegEdit& reg) {
    for (const FieldDef& row : rows) {
        SaveField(row, controls, reg);
    }
}

// loaded(control) runs after each stored value applied, for the page's rules that follow it.
template <typename Record, typename Loaded>
void LoadFields(FieldTable<Record> rows, IFieldControls& controls, CRegEdit& reg, Loaded&& loaded) {
    for (const FieldDef& row : rows) {
        if (LoadField(row, controls, reg)) {
            loaded(row.control);
        }
    }
}

template <typename Record>
void SetFieldDefaults(FieldTable<Record> rows, IFieldControls& controls) {
    for (const FieldDef& row : rows) {
        SetFieldDefault(row, controls);
    }
}

// Each number field whose typed text was not used as typed adds its line to `replaced`.
template <typename Record>
void ReadFields(FieldTable<Record> rows, IFieldControls& controls, Record& record,
                std::vector<std::string>* replaced = nullptr) {
    for (const FieldRow<Record>& row : rows) {
        if (row.set != nullptr) {
            const FieldReading reading = ReadField(row, controls);
            if (replaced != nullptr && !reading.typed.empty()) {
                replaced->push_back(ReplacedFieldLine(row.name, row.control, reading));
            }
            row.set(record, reading);
        }
    }
}

// The row of a control.
template <typename Record>
const FieldRow<Record>& FieldOf(FieldTable<Record> rows, int control) {
    for (const FieldRow<Record>& row : rows) {
        if (row.control == control) {
            return row;
        }
    }
    throw std::out_of_range("no field has the control " + std::to_string(control));
}

}  // namespace zentrim
