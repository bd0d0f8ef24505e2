// SPDX-License-Identifier: GPL-3.0-or-later
// The Ryn412 page's fields and its own control ids.
#pragma once

#include "PageFields.h"
#include "Ryn412Flows.h"

inline constexpr int IDC_RYN412_BYTES_TO_AVOID = 1038;
inline constexpr int IDC_RYN412_CDCM7005 = 1049;
inline constexpr int IDC_RYN412_AD9510 = 1050;
inline constexpr int IDC_RYN412_ADC_FREQUENCY = 1051;
inline constexpr int IDC_RYN412_DAC_FREQUENCY = 1052;
inline constexpr int IDC_RYN412_OFFSET = 1053;
inline constexpr int IDC_RYN412_GAIN = 1056;

namespace zentrim {

// Stored in the page's key in this order; "Test" and the data format are not stored.
FieldTable<Ryn412Parameters> Ryn412Fields();

}  // namespace zentrim
