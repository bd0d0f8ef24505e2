// SPDX-License-Identifier: GPL-3.0-or-later
// The words in which the programs' named arguments (ryn's options, the Python module's keywords)
// take a page's lists and check boxes, and their defaults from the page's field table: what
// "Default Values" puts in the field (or what it reads as empty, where those leave it alone). A
// list's value picks its choice; a check state picks one of two words or gives a flag.
#pragma once

#include <array>
#include <span>
#include <string>

#include "PageFields.h"

namespace zentrim {

// The choices of the pages' lists, in the lists' order.
inline constexpr std::array<const char*, 3> kChannelChoices = {"A", "B", "AB"};
inline constexpr std::array<const char*, 2> kDataFormatChoices = {"binary", "twos"};
inline constexpr std::array<const char*, 2> kVcxoChoices = {"100", "245.76"};
inline constexpr std::array<const char*, 2> kLinkChoices = {"comport", "qlk"};
// The waveforms of the pages' signal lists (the generator's type numbers).
inline constexpr std::array<const char*, 5> kWaveforms = {"sine", "triangle", "square",
                                                          "positive-ramp", "negative-ramp"};

std::string ListDefault(std::span<const char* const> choices, const FieldDef& field);
std::string CheckDefault(const FieldDef& field, const char* checked, const char* clear);
bool FlagDefault(const FieldDef& field);

// The position of a word among the choices, or -1.
int ChoiceIndex(std::span<const char* const> choices, const std::string& word);

}  // namespace zentrim
