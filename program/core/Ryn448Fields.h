// SPDX-License-Identifier: GPL-3.0-or-later
// The Ryn448 page's fields and its own control ids.
#pragma once

#include "PageFields.h"
#include "Ryn448Output.h"

inline constexpr int IDC_RYN448_SAMPLING_FREQUENCY = IDC_SAMPLING_FREQUENCY;
inline constexpr int IDC_RYN448_ON_BOARD_CLOCK = IDC_ON_BOARD_CLOCK;
inline constexpr int IDC_RYN448_SIGNAL_FREQUENCY = IDC_SIGNAL_FREQUENCY;
inline constexpr int IDC_RYN448_DIRECT_DATA = 1060;
inline constexpr int IDC_RYN448_MEMORY_DATA = 1061;
inline constexpr int IDC_RYN448_SIGNAL_SELECTION = IDC_SIGNAL_SELECTION;

namespace zentrim {

// Stored in this order, in the RYN412 page's key.
FieldTable<Ryn448Parameters> Ryn448Fields();

}  // namespace zentrim
