// SPDX-License-Identifier: LGPL-2.1-or-later
// Loader of the USB carrier driver library RynDrvUsb.
#pragma once

#include "DriverSearch.h"
#include "Library.h"
#include "RynDrvApi.h"

class CRynDrvUsbLoad {
public:
    // Loads "RynDrvUsb.dll" and resolves its exports. Any failure is shown in a message box and
    // then thrown; a missing library shows the system error code in a box of its own first.
    explicit CRynDrvUsbLoad(DriverSearch search = DriverSearch::kModuleLibrary);
    virtual ~CRynDrvUsbLoad();
    CRynDrvUsbLoad(const CRynDrvUsbLoad&) = delete;
    CRynDrvUsbLoad& operator=(const CRynDrvUsbLoad&) = delete;

    ryn::platform::LibraryHandle m_hLibrary = nullptr;
    PFN_RynUsbOpen RynUsbOpen = nullptr;
    PFN_RynUsbClose RynUsbClose = nullptr;
    PFN_RynUsbOpenBoard RynUsbOpenBoard = nullptr;
    PFN_RynUsbCloseBoard RynUsbCloseBoard = nullptr;
    PFN_RynUsbGetBoardIndex RynUsbGetBoardIndex = nullptr;
    PFN_RynUsbGetBoardCount RynUsbGetBoardCount = nullptr;
    PFN_RynUsbGetBoardInfo RynUsbGetBoardInfo = nullptr;
    PFN_RynUsbGetError RynUsbGetError = nullptr;
    PFN_RynUsbSetRefreshCallback RynUsbSetRefreshCallback = nullptr;
    PFN_RynUsbSetHWStatusCallback RynUsbSetHWStatusCallback = nullptr;
    PFN_RynUsbGetDLLVer RynUsbGetDLLVer = nullptr;

private:
    void Load(DriverSearch search);
    void Unload();
};
