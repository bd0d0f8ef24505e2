// SPDX-License-Identifier: LGPL-2.1-or-later
#include "RynDrvLoad.h"

#include <string>

#include "DriverExports.h"
#include "DriverSearch.h"
#include "RynErrorCodes.h"

namespace {
// Recorded by RYN_RAISE_TEXT as the szFile of every error raised in this file.
constexpr const char* kRynSourceFile = "../Include/RynDrvLoad.cpp";

using L = CRynDrvLoad;
// In the order they are checked.
constexpr DriverExport<L> kExports[] = {
    Export<L, &L::RynOpen>("RynOpen"),
    Export<L, &L::RynClose>("RynClose"),
    Export<L, &L::RynOpenBoard>("RynOpenBoard"),
    Export<L, &L::RynCloseBoard>("RynCloseBoard"),
    Export<L, &L::RynGetBoardInfo>("RynGetBoardInfo"),
    Export<L, &L::RynGetBoardCount>("RynGetBoardCount"),
    Export<L, &L::RynGetError>("RynGetError"),
    Export<L, &L::RynSetRefreshCallback>("RynSetRefreshCallback"),
    Export<L, &L::RynSetHWStatusCallback>("RynSetHWStatusCallback"),
    Export<L, &L::RynGetBoardIndex>("RynGetBoardIndex"),
    Export<L, &L::RynGetDLLVer>("RynGetDLLVer"),
    Export<L, &L::RynGetDLLBuildNo>("RynGetDLLBuildNo"),
    Export<L, &L::RynGetPluginVersion>("RynGetPluginVersion"),
    Export<L, &L::RynGetFactory>("RynGetFactory"),
};

}  // namespace

// When Load throws, the object is never constructed and its destructor never runs, so the catch
// releases whatever Load acquired before passing the error on.
CRynDrvLoad::CRynDrvLoad(DriverSearch search) {
    try {
        Load(search);
    } catch (RYNExc& error) {
        Unload();
        // Rethrows a copy typed as RYNExc. RynExcept adds no fields, so the code, line, file and
        // text stay as raised.
        throw RYNExc(error);
    }
}

CRynDrvLoad::~CRynDrvLoad() {
    Unload();
}

void CRynDrvLoad::Load(DriverSearch search) {
    if (m_hLibrary != nullptr) {
        return;
    }
    m_hLibrary = LoadDriverLibrary("RynDrv.dll", search);
    if (m_hLibrary == nullptr) {
        ReportLoadFailure("RynDrv.dll");
        RYN_RAISE_TEXT(ryn::kErrDrvLoad, "Could not find RynDrv.dll");
    }
    // A non-null result is the kExports entry that could not be resolved. Its name goes into the
    // thrown text in place of the table's message for kErrDrvLoad.
    if (const auto* missing = ResolveExports(*this, m_hLibrary, kExports)) {
        RYN_RAISE_TEXT(ryn::kErrDrvLoad, MissingExportText(missing->name).text);
    }
}

void CRynDrvLoad::Unload() {
    // The handle is cleared and the function members are reset after the library is unloaded, so
    // no member is left pointing into unloaded code.
    ryn::platform::UnloadLibrary(m_hLibrary);
    m_hLibrary = nullptr;
    ResetExports(*this, kExports);
}
