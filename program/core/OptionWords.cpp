// SPDX-License-Identifier: GPL-3.0-or-later
#include "OptionWords.h"

#include <stdexcept>

namespace zentrim {

std::string ListDefault(std::span<const char* const> choices, const FieldDef& field) {
    // The default is read through StartNumber, so a field without default text uses its empty
    // text. A number outside the choices throws rather than indexing past the array: 3 among
    // kChannelChoices throws, 2 gives "AB".
    const int32_t value = StartNumber(field);
    if (value < 0 || static_cast<size_t>(value) >= choices.size()) {
        throw std::out_of_range("no choice for the default of control " +
                                std::to_string(field.control));
    }
    return choices[static_cast<size_t>(value)];
}

std::string CheckDefault(const FieldDef& field, const char* checked, const char* clear) {
    return FlagDefault(field) ? checked : clear;
}

bool FlagDefault(const FieldDef& field) {
    return StartNumber(field) != 0;
}

// The match is exact and case-sensitive, and the first equal choice wins. For example, "ab" among
// kChannelChoices gives -1.
int ChoiceIndex(std::span<const char* const> choices, const std::string& word) {
    for (size_t i = 0; i < choices.size(); ++i) {
        if (word == choices[i]) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace zentrim
