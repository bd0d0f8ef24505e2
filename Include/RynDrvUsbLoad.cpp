// SPDX-License-Identifier: LGPL-2.1-or-later
#include "RynDrvUsbLoad.h"

#include <cstdio>

#include "DriverExports.h"
#include "DriverSearch.h"
#include "LastError.h"
#include "MessageBox.h"
#include "RynErrorCodes.h"

namespace {
// Recorded by RYN_RAISE_TEXT as szFile for the errors raised in this file.
constexpr const char* kRynSourceFile = "../Include/RynDrvUsbLoad.cpp";

using L = CRynDrvUsbLoad;
// In the order they are checked.
constexpr DriverExport<L> kExports[] = {
    Export<L, &L::RynUsbOpen>("RynUsbOpen"),
    Export<L, &L::RynUsbClose>("RynUsbClose"),
    Export<L, &L::RynUsbOpenBoard>("RynUsbOpenBoard"),
    Export<L, &L::RynUsbCloseBoard>("RynUsbCloseBoard"),
    Export<L, &L::RynUsbGetBoardCount>("RynUsbGetBoardCount"),
    Export<L, &L::RynUsbGetBoardIndex>("RynUsbGetBoardIndex"),
    Export<L, &L::RynUsbGetBoardInfo>("RynUsbGetBoardInfo"),
    Export<L, &L::RynUsbGetError>("RynUsbGetError"),
    Export<L, &L::RynUsbSetRefreshCallback>("RynUsbSetRefreshCallback"),
    Export<L, &L::RynUsbSetHWStatusCallback>("RynUsbSetHWStatusCallback"),
    Export<L, &L::RynUsbGetDLLVer>("RynUsbGetDLLVer"),
};

}  // namespace

// Unload runs in the catch because a constructor that throws gets no destructor call.
CRynDrvUsbLoad::CRynDrvUsbLoad(DriverSearch search) {
    try {
        Load(search);
    } catch (RYNExc& error) {
        Unload();
        // The record's text is shown to the user first, and then the copy is thrown as RYNExc.
        ryn::platform::ShowMessageBox(error.szText);
        throw RYNExc(error);
    }
}

CRynDrvUsbLoad::~CRynDrvUsbLoad() {
    Unload();
}

void CRynDrvUsbLoad::Load(DriverSearch search) {
    if (m_hLibrary != nullptr) {
        return;
    }
    m_hLibrary = LoadDriverLibrary("RynDrvUsb.dll", search);
    if (m_hLibrary == nullptr) {
        // Read before ReportLoadFailure and the message box, so the code shown is the one left by
        // the failed load.
        const uint32_t systemError = ryn::platform::LastError();
        ReportLoadFailure("RynDrvUsb.dll");
        char code[256];
        // Bare lowercase hex with no prefix: a code of 126 shows as 7e. The 256 bytes easily hold
        // the at most 8 digits of a 32-bit value.
        std::snprintf(code, sizeof code, "%x", systemError);
        ryn::platform::ShowMessageBox(code);
        RYN_RAISE_TEXT(ryn::kErrDrvUsbLoad, "Could not find RynDrvUsb.dll");
    }
    // A non-null result is the unresolved kExports entry, and its name replaces the fixed text.
    if (const auto* missing = ResolveExports(*this, m_hLibrary, kExports)) {
        RYN_RAISE_TEXT(ryn::kErrDrvUsbLoad, MissingExportText(missing->name).text);
    }
}

void CRynDrvUsbLoad::Unload() {
    // Clears the handle and resets the function members through the same table that filled them,
    // so none of them points into the unloaded library.
    ryn::platform::UnloadLibrary(m_hLibrary);
    m_hLibrary = nullptr;
    ResetExports(*this, kExports);
}
