// SPDX-License-Identifier: GPL-3.0-or-later
// The keys and value names of the program's settings.
#pragma once

namespace zentrim {

inline constexpr const char* kVendorKey = "SOFTWARE\\Vantrel";
inline constexpr const char* kPackageKeyName = "RYN7712";
inline constexpr const char* kInstallDirValue = "InstallDir";
// The program's own key is kProgramKeyParent + "\" + kProgramKeyName; the pages' keys lie below.
inline constexpr const char* kProgramKeyParent = "SOFTWARE\\Vantrel\\RYN7712";
inline constexpr const char* kProgramKeyName = "Zentrim";
inline constexpr const char* kPagesKey = "SOFTWARE\\Vantrel\\RYN7712\\Zentrim";
inline constexpr const char* kTabValue = "Tab";
inline constexpr const char* kReadTimeoutBaseValue = "ReadTimeoutBase";
inline constexpr const char* kReadTimeoutPerMiBValue = "ReadTimeoutPerMiB";

}  // namespace zentrim
