// SPDX-License-Identifier: LGPL-2.1-or-later
// Signatures of the exports of the carrier driver libraries RynDrv and RynDrvUsb.
#pragma once

#include <cstdint>

#include "RynBoard.h"

using RynRefreshCallback = void (*)(void* context);
using RynHWStatusCallback = void (*)(uint32_t status, void* context);

extern "C" {
using PFN_RynOpen = int (*)();
using PFN_RynClose = void (*)();
using PFN_RynOpenBoard = IRynBoard* (*)(uint32_t index);
using PFN_RynCloseBoard = void (*)(IRynBoard* board);
using PFN_RynGetBoardInfo = int (*)(uint32_t index, void* info);
using PFN_RynGetBoardIndex = int (*)(uint32_t n);
using PFN_RynGetBoardCount = int (*)();
using PFN_RynGetDLLVer = uint32_t (*)();
using PFN_RynGetDLLBuildNo = uint32_t (*)();
using PFN_RynGetError = intptr_t (*)(uint32_t code);
using PFN_RynGetFactory = void* (*)();
using PFN_RynGetPluginVersion = uint32_t (*)();
using PFN_RynSetRefreshCallback = void (*)(RynRefreshCallback fn, void* context);
using PFN_RynSetHWStatusCallback = void (*)(RynHWStatusCallback fn, void* context);

using PFN_RynUsbOpen = int (*)(int flags);
using PFN_RynUsbClose = void (*)();
using PFN_RynUsbOpenBoard = IRynUsbBoard* (*)(uint32_t index);
using PFN_RynUsbCloseBoard = void (*)(IRynUsbBoard* board);
using PFN_RynUsbGetBoardIndex = int (*)(uint32_t n);
using PFN_RynUsbGetBoardCount = int (*)();
using PFN_RynUsbGetBoardInfo = int (*)(uint32_t index, void* info);
using PFN_RynUsbGetError = intptr_t (*)(uint32_t code);
using PFN_RynUsbSetRefreshCallback = void (*)(RynRefreshCallback fn, void* context);
using PFN_RynUsbSetHWStatusCallback = void (*)(RynHWStatusCallback fn, void* context);
using PFN_RynUsbGetDLLVer = uint32_t (*)();
}
