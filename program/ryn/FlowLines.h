// SPDX-License-Identifier: GPL-3.0-or-later
// The lines every converter page logs around its set-up and its acquisition; ryn logs the same.
#pragma once

#include "Ryn412Flows.h"

namespace ryn::cli {

inline constexpr const char* kConfigureHeading = zentrim::kRyn412ConfigureHeading;
inline constexpr const char* kConfigureFailed = zentrim::kRyn412ConfigureFailed;
inline constexpr const char* kConfigured = zentrim::kRyn412Configured;
inline constexpr const char* kAcquireHeading = zentrim::kRyn412AcquireHeading;
inline constexpr const char* kAcquireFailed = zentrim::kRyn412AcquireFailed;
inline constexpr const char* kAcquired = zentrim::kRyn412Acquired;

}  // namespace ryn::cli
