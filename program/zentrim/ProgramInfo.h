// The program's identification.
#pragma once

namespace zentrim {

inline constexpr const char* kFileVersion = "2.0.0.0";
inline constexpr const char* kProductVersion = "2.0.0.0";
inline constexpr const char* kFileDescription = "Zentrim MFC Application";
inline constexpr const char* kInternalName = "Zentrim";
inline constexpr const char* kProductName = "Zentrim Application";
inline constexpr const char* kCompanyName = "Vantrel";

}  // namespace zentrim
