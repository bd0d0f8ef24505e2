// SPDX-License-Identifier: GPL-3.0-or-later
// The Ryn455 page's fields and its own control ids.
#pragma once

#include "PageFields.h"
#include "Ryn455Flows.h"

inline constexpr int IDC_RYN455_BYTES_TO_AVOID = 1038;
inline constexpr int IDC_RYN455_CLOCK_DIVIDER = 1065;

namespace zentrim {

// Stored in the page's key in this order.
FieldTable<Ryn455Parameters> Ryn455Fields();

}  // namespace zentrim
