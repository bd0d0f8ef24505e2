// SPDX-License-Identifier: LGPL-2.1-or-later
// Loader of the PCI carrier driver library RynDrv.
#pragma once

#include "DriverSearch.h"
#include "Library.h"
#include "RynDrvApi.h"

// Holds the RynDrv library handle and the driver's entry points for as long as the object lives.
// Callers call the public pointers directly.
class CRynDrvLoad {
public:
    // Loads "RynDrv.dll" and resolves its exports; a missing library or export throws.
    explicit CRynDrvLoad(DriverSearch search = DriverSearch::kModuleLibrary);
    virtual ~CRynDrvLoad();
    // Not copyable, because each copy's destructor would unload the same handle.
    CRynDrvLoad(const CRynDrvLoad&) = delete;
    CRynDrvLoad& operator=(const CRynDrvLoad&) = delete;

    // Null until Load succeeds and null again after Unload. Load returns early while it is set.
    ryn::platform::LibraryHandle m_hLibrary = nullptr;
    // Each pointer below is filled from the export of the same name through kExports. It is null
    // before loading and again after Unload.
    PFN_RynOpen RynOpen = nullptr;
    PFN_RynClose RynClose = nullptr;
    PFN_RynOpenBoard RynOpenBoard = nullptr;
    PFN_RynCloseBoard RynCloseBoard = nullptr;
    PFN_RynGetBoardInfo RynGetBoardInfo = nullptr;
    PFN_RynGetBoardIndex RynGetBoardIndex = nullptr;
    PFN_RynGetBoardCount RynGetBoardCount = nullptr;
    PFN_RynGetDLLVer RynGetDLLVer = nullptr;
    PFN_RynGetDLLBuildNo RynGetDLLBuildNo = nullptr;
    PFN_RynGetError RynGetError = nullptr;
    PFN_RynGetFactory RynGetFactory = nullptr;
    PFN_RynGetPluginVersion RynGetPluginVersion = nullptr;
    PFN_RynSetRefreshCallback RynSetRefreshCallback = nullptr;
    PFN_RynSetHWStatusCallback RynSetHWStatusCallback = nullptr;

private:
    void Load(DriverSearch search);
    void Unload();
};
