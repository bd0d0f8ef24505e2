// SPDX-License-Identifier: GPL-3.0-or-later
// The Ryn479 page's fields and its own control ids.
#pragma once

#include "PageFields.h"
#include "Ryn479Flows.h"

inline constexpr int IDC_RYN479_CHANNEL_I_ONLY = 1036;
inline constexpr int IDC_RYN479_ANALOG_GAIN = 1039;
inline constexpr int IDC_RYN479_OFFSET_COMPENSATION = 1040;
inline constexpr int IDC_RYN479_BYTES_TO_AVOID = 1044;
inline constexpr int IDC_RYN479_DRDA = 1045;

namespace zentrim {

// Stored in the page's key in this order.
FieldTable<Ryn479Parameters> Ryn479Fields();

}  // namespace zentrim
