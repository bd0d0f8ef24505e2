// SPDX-License-Identifier: LGPL-2.1-or-later
// The source-file names that the library's error records carry.
#pragma once

// The module core: transfers, registers, configuration, capture files and waveforms.
inline constexpr const char* kRynCoreSource = "RynFPGA1.cpp";
// The exported entry points and the start of the driver libraries.
inline constexpr const char* kRynEntrySource = "RynFPGA.cpp";
