// SPDX-License-Identifier: GPL-3.0-or-later
#include "PageFields.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "NumberText.h"

namespace zentrim {

namespace {

// Tells whether any number is present at all, unlike ParseLeadingInt, which reads "abc" as 0.
// LimitFieldText uses this to leave such text alone.
bool BeginsWithNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
}

int32_t DefaultValue(const FieldDef& field) {
    // A field without default text counts as 0.
    return ParseLeadingInt(field.defaultText != nullptr ? field.defaultText : "0");
}

// A radio button and its partner: exactly one of them checked. The partner is set from the
// state asked for, since a radio button of an exclusive pair cannot be cleared on its own.
void SetCheck(const FieldDef& field, IFieldControls& controls, bool checked) {
    controls.SetChecked(field.control, checked);
    // A negative pair means the field has no partner button.
    if (field.pair >= 0) {
        controls.SetChecked(field.pair, !checked);
    }
}

// A stored list value; one that the list does not have selects the field's default.
void SelectStored(const FieldDef& field, IFieldControls& controls, uint32_t value) {
    // A negative ListValue is saved as a large count (-1 as 4294967295). That count fails this
    // test and selects the default.
    const bool inRange = value <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
    if (!inRange || !controls.SelectListValue(field.control, static_cast<int32_t>(value))) {
        controls.SelectListValue(field.control, DefaultValue(field));
    }
}

}  // namespace

void SaveField(const FieldDef& field, const IFieldControls& controls, CRegEdit& reg) {
    // Fields without a name are neither saved nor loaded.
    if (field.name == nullptr) {
        return;
    }
    switch (field.kind) {
        case FieldKind::kText:
            reg.SetString(field.name, controls.Text(field.control));
            break;
        case FieldKind::kCheck:
            reg.SetDWORD(field.name, controls.IsChecked(field.control) ? 1 : 0);
            break;
        case FieldKind::kList:
            reg.SetDWORD(field.name, static_cast<uint32_t>(controls.ListValue(field.control)));
            break;
    }
}

// Returns false and leaves the control untouched when the name is missing or no value of the right
// type could be read.
bool LoadField(const FieldDef& field, IFieldControls& controls, CRegEdit& reg) {
    if (field.name == nullptr) {
        return false;
    }
    if (field.kind == FieldKind::kText) {
        std::string text;
        if (reg.GetString(field.name, &text) != kRegOk) {
            return false;
        }
        controls.SetText(field.control, text);
        return true;
    }
    uint32_t value = 0;
    if (reg.GetDWORD(field.name, &value) != kRegOk) {
        return false;
    }
    // Any non-zero stored value checks the box.
    if (field.kind == FieldKind::kCheck) {
        SetCheck(field, controls, value != 0);
    } else {
        SelectStored(field, controls, value);
    }
    return true;
}

void SetFieldDefault(const FieldDef& field, IFieldControls& controls) {
    // Fields without default text are left as they are by "Default Values".
    if (field.defaultText == nullptr) {
        return;
    }
    switch (field.kind) {
        case FieldKind::kText:
            switch (field.defaultPlace) {
                case DefaultPlace::kAsIs:
                    controls.SetText(field.control, field.defaultText);
                    break;
                case DefaultPlace::kCurrentDir:
                    // The default is appended to CurrentDir as it stands, with no separator added,
                    // unlike kInstallDir, which goes through InstallPath.
                    controls.SetText(field.control, controls.CurrentDir() + field.defaultText);
                    break;
                case DefaultPlace::kInstallDir:
                    // An empty install directory leaves the field unchanged.
                    if (const std::string dir = controls.InstallDir(); !dir.empty()) {
                        controls.SetText(field.control, InstallPath(dir, field.defaultText));
                    }
                    break;
            }
            break;
        case FieldKind::kCheck:
            SetCheck(field, controls, DefaultValue(field) != 0);
            break;
        case FieldKind::kList:
            controls.SelectListValue(field.control, DefaultValue(field));
            break;
    }
}

namespace {

// Whether the whole text is the number it reads as (spaces around allowed).
bool WholeNumber(const std::string& text, FieldNumber number) {
    // strtoll and strtod skip leading blanks. After the number, only spaces are allowed, so "12 "
    // is whole while "12abc" and "12\t" are not.
    const char* start = text.c_str();
    char* end = nullptr;
    if (number == FieldNumber::kInt || number == FieldNumber::kCount) {
        (void)std::strtoll(start, &end, 10);
    } else {
        (void)std::strtod(start, &end);
    }
    if (end == start) {
        return false;
    }
    while (*end == ' ') {
        ++end;
    }
    return *end == '\0';
}

}  // namespace

std::string ReplacedFieldLine(const char* name, int control, const FieldReading& reading) {
    // A field without a name is shown by its control, e.g. "Field control 1037: \"x\" was read as
    // 0".
    const std::string field = name != nullptr ? name : "control " + std::to_string(control);
    return "Field " + field + ": \"" + reading.typed + "\" was read as " + reading.used;
}

FieldReading ReadFieldText(const FieldDef& field, std::string* text) {
    FieldReading reading;
    // A field that is not a number passes its text through untouched.
    if (field.number == FieldNumber::kNone) {
        reading.text = *text;
        return reading;
    }
    // The text as typed is kept before any default or replacement is applied, so that a change can
    // be reported below.
    const std::string typed = *text;
    if (text->empty() && field.emptyText != nullptr) {
        *text = field.emptyText;
    }
    if (field.number == FieldNumber::kInt) {
        reading.number = ParseLeadingInt(*text);
        // With replacement text "1000", a typed "0" or "-3" becomes "1000", which reads as 1000.
        if (field.replacementText != nullptr && reading.number <= 0) {
            *text = field.replacementText;
            reading.number = ParseLeadingInt(*text);
        }
        // The comparison is unsigned, so a negative number is limited too: -5 with high 100
        // compares as 4294967291 and becomes 100.
        if (field.limitWhen == LimitWhen::kRead &&
            static_cast<uint32_t>(reading.number) > static_cast<uint32_t>(field.high)) {
            reading.number = field.high;
            *text = FormatInt(field.high);
        }
    } else if (field.number == FieldNumber::kCount) {
        // A count is only read here and is never limited or replaced.
        reading.count = ParseLeadingCount(*text);
    } else {
        reading.real = ParseLeadingFloat(*text);
        // A negative frequency makes no more sense than zero.
        if (field.replacementText != nullptr &&
            (!std::isfinite(reading.real) || reading.real <= 0.0f)) {
            *text = field.replacementText;
            // from_chars also reads "inf" and "nan", which the isfinite test sends to the
            // replacement.
            reading.real = ParseLeadingFloat(*text);
        }
    }
    reading.text = *text;
    // Typed text that is not the number used is said, never replaced silently; an empty field
    // takes its default, as it always has.
    if (!typed.empty() && (*text != typed || !WholeNumber(typed, field.number))) {
        reading.typed = typed;
        reading.used = field.number == FieldNumber::kInt     ? FormatInt(reading.number)
                       : field.number == FieldNumber::kCount ? std::to_string(reading.count)
                                                             : FormatFloat2(reading.real);
    }
    return reading;
}

FieldReading ReadField(const FieldDef& field, IFieldControls& controls) {
    FieldReading reading;
    switch (field.kind) {
        case FieldKind::kText: {
            const std::string before = controls.Text(field.control);
            std::string text = before;
            reading = ReadFieldText(field, &text);
            // The control is rewritten only when reading changed its text.
            if (text != before) {
                controls.SetText(field.control, text);
            }
            break;
        }
        case FieldKind::kCheck:
            // Check boxes and lists give their number directly, with no text handling.
            reading.number = controls.IsChecked(field.control) ? 1 : 0;
            break;
        case FieldKind::kList:
            reading.number = controls.ListValue(field.control);
            break;
    }
    return reading;
}

// Returns true only when the text was replaced. With low 1 and high 64, "100" becomes "64" and "0"
// becomes "1", while "abc" is kept and returns false.
bool LimitFieldText(std::string* text, int32_t low, int32_t high) {
    if (!BeginsWithNumber(*text)) {
        return false;
    }
    const int32_t value = ParseLeadingInt(*text);
    if (value > high) {
        *text = FormatInt(high);
        return true;
    }
    if (value < low) {
        *text = FormatInt(low);
        return true;
    }
    return false;
}

// The order of precedence is defaultText, then emptyText, then "", which StartNumber reads as 0.
const char* StartText(const FieldDef& field) {
    if (field.defaultText != nullptr) {
        return field.defaultText;
    }
    return field.emptyText != nullptr ? field.emptyText : "";
}

int32_t StartNumber(const FieldDef& field) {
    return ParseLeadingInt(StartText(field));
}

float StartReal(const FieldDef& field) {
    return ParseLeadingFloat(StartText(field));
}

std::string InstallPath(const std::string& installDir, const char* relative) {
    // This avoids a doubled slash: "/opt/x/" and "/opt/x" both give "/opt/x/a". An empty directory
    // gives "/a".
    if (!installDir.empty() && installDir.back() == '/') {
        return installDir + relative;
    }
    return installDir + "/" + relative;
}

}  // namespace zentrim
