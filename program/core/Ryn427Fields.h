// SPDX-License-Identifier: GPL-3.0-or-later
// The Ryn427 page's fields and its own control ids.
#pragma once

#include "PageFields.h"
#include "Ryn427Acquire.h"

inline constexpr int IDC_RYN427_SAMPLING_FREQUENCY = IDC_SAMPLING_FREQUENCY;
inline constexpr int IDC_RYN427_SIGNAL_FREQUENCY = IDC_SIGNAL_FREQUENCY;
inline constexpr int IDC_RYN427_ADDRESS = 1058;
inline constexpr int IDC_RYN427_SIGNAL_SELECTION = IDC_SIGNAL_SELECTION;
inline constexpr int IDC_RYN427_FROM_HOST = 1063;
inline constexpr int IDC_RYN427_FROM_MXB = 1064;

namespace zentrim {

// Stored in the page's key in this order. The request's link and bytes to avoid are not fields:
// the page reads over the host comport from the block's start.
FieldTable<Ryn427Request> Ryn427Fields();

}  // namespace zentrim
