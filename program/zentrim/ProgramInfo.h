// SPDX-License-Identifier: GPL-3.0-or-later
// The program's identification.
#pragma once

#include "RynVersion.h"

namespace zentrim {

inline constexpr const char* kFileVersion = RYN_VERSION;
inline constexpr const char* kProductVersion = RYN_VERSION;
inline constexpr const char* kFileDescription = "Module configuration and test program";
inline constexpr const char* kInternalName = "Zentrim";
inline constexpr const char* kProductName = "Zentrim";
inline constexpr const char* kCompanyName = "Vantrel";
// The name of its desktop entry and of its software component (com.vantrel.Zentrim.desktop).
inline constexpr const char* kDesktopId = "com.vantrel.Zentrim";

}  // namespace zentrim
