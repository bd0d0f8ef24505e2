// SPDX-License-Identifier: LGPL-2.1-or-later
// Codes this system raises itself. The full table of texts, driver codes included, is in
// RynExc.cpp.
#pragma once

#include <cstdint>

namespace ryn {

// Driver loaders (group 0x0008).
inline constexpr uint32_t kErrDrvLoad = 0x00080001;
inline constexpr uint32_t kErrDrvUsbLoad = 0x00080009;
inline constexpr uint32_t kErrLibLoad = 0x00080007;
inline constexpr uint32_t kErrLibExport = 0x00080002;

// The module library (group 0x000C).
inline constexpr uint32_t kErrRawFile = 0x000C0001;
inline constexpr uint32_t kErrRawData = 0x000C0002;
inline constexpr uint32_t kErrBuffer = 0x000C0003;
inline constexpr uint32_t kErrOpenFile = 0x000C0004;
inline constexpr uint32_t kErrBitCount = 0x000C0005;
inline constexpr uint32_t kErrClockRegister = 0x000C0006;
inline constexpr uint32_t kErrDriverOpen = 0x000C0007;
inline constexpr uint32_t kErrBoardOpen = 0x000C0008;
inline constexpr uint32_t kErrBurstSize = 0x000C0009;
inline constexpr uint32_t kErrTimeout = 0x000C000A;
// An object whose carrier driver was closed (by the close of any object) has no interface to its
// board any more.
inline constexpr uint32_t kErrDriverClosed = kErrBoardOpen;

// Codes of the carrier drivers that the simulated ones raise too.
inline constexpr uint32_t kErrComportWriteCancelled = 0x00020001;
inline constexpr uint32_t kErrComportReadCancelled = 0x00020002;
inline constexpr uint32_t kErrHscCancelled = 0x00050004;
inline constexpr uint32_t kErrHscChannel = 0x00050002;
inline constexpr uint32_t kErrHscOpened = 0x00050005;
inline constexpr uint32_t kErrDriverCancelled = 0x000B0004;
inline constexpr uint32_t kErrDriverParameter = 0x000B0007;
inline constexpr uint32_t kErrUsbRead = 0x000E0004;
inline constexpr uint32_t kErrUsbWrite = 0x000E0005;

}  // namespace ryn
