#include "RynDrvLoad.h"

#include <string>

#include "RynErrorCodes.h"

namespace {
constexpr const char* kRynSourceFile = "../Include/RynDrvLoad.cpp";

template <typename Fn>
void Resolve(ryn::platform::LibraryHandle library, Fn& slot, const char* name) {
    slot = ryn::platform::ResolveFunction<Fn>(library, name);
}
}  // namespace

CRynDrvLoad::CRynDrvLoad() {
    try {
        Load();
    } catch (RYNExc&) {
        Unload();
        throw;
    }
}

CRynDrvLoad::~CRynDrvLoad() {
    Unload();
}

void CRynDrvLoad::Load() {
    if (m_hLibrary != nullptr) {
        return;
    }
    m_hLibrary = ryn::platform::LoadLibraryByName("RynDrv.dll");
    if (m_hLibrary == nullptr) {
        RYN_RAISE_TEXT(ryn::kErrDrvLoad, "Could not find RynDrv.dll");
    }
    Resolve(m_hLibrary, RynOpen, "RynOpen");
    Resolve(m_hLibrary, RynClose, "RynClose");
    Resolve(m_hLibrary, RynOpenBoard, "RynOpenBoard");
    Resolve(m_hLibrary, RynCloseBoard, "RynCloseBoard");
    Resolve(m_hLibrary, RynGetBoardInfo, "RynGetBoardInfo");
    Resolve(m_hLibrary, RynGetBoardIndex, "RynGetBoardIndex");
    Resolve(m_hLibrary, RynGetBoardCount, "RynGetBoardCount");
    Resolve(m_hLibrary, RynGetDLLVer, "RynGetDLLVer");
    Resolve(m_hLibrary, RynGetDLLBuildNo, "RynGetDLLBuildNo");
    Resolve(m_hLibrary, RynGetError, "RynGetError");
    Resolve(m_hLibrary, RynGetFactory, "RynGetFactory");
    Resolve(m_hLibrary, RynGetPluginVersion, "RynGetPluginVersion");
    Resolve(m_hLibrary, RynSetRefreshCallback, "RynSetRefreshCallback");
    Resolve(m_hLibrary, RynSetHWStatusCallback, "RynSetHWStatusCallback");

    // Checked in this order, which is not the order of resolving.
    const struct {
        const void* fn;
        const char* text;
    } checks[] = {
        {reinterpret_cast<const void*>(RynOpen), "Could not locate RynOpen() function."},
        {reinterpret_cast<const void*>(RynClose), "Could not locate RynClose() function."},
        {reinterpret_cast<const void*>(RynOpenBoard), "Could not locate RynOpenBoard() function."},
        {reinterpret_cast<const void*>(RynCloseBoard),
         "Could not locate RynCloseBoard() function."},
        {reinterpret_cast<const void*>(RynGetBoardInfo),
         "Could not locate RynGetBoardInfo() function."},
        {reinterpret_cast<const void*>(RynGetBoardCount),
         "Could not locate RynGetBoardCount() function."},
        {reinterpret_cast<const void*>(RynGetError), "Could not locate RynGetError() function."},
        {reinterpret_cast<const void*>(RynSetRefreshCallback),
         "Could not locate RynSetRefreshCallback() function."},
        {reinterpret_cast<const void*>(RynSetHWStatusCallback),
         "Could not locate RynSetHWStatusCallback() function."},
        {reinterpret_cast<const void*>(RynGetBoardIndex),
         "Could not locate RynGetBoardIndex() function."},
        {reinterpret_cast<const void*>(RynGetDLLVer), "Could not locate RynGetDLLVer() function."},
        {reinterpret_cast<const void*>(RynGetDLLBuildNo),
         "Could not locate RynGetDLLBuildNo() function."},
        {reinterpret_cast<const void*>(RynGetPluginVersion),
         "Could not locate RynGetPluginVersion() function."},
        {reinterpret_cast<const void*>(RynGetFactory),
         "Could not locate RynGetFactory() function."},
    };
    for (const auto& check : checks) {
        if (check.fn == nullptr) {
            RYN_RAISE_TEXT(ryn::kErrDrvLoad, check.text);
        }
    }
}

void CRynDrvLoad::Unload() {
    ryn::platform::UnloadLibrary(m_hLibrary);
    m_hLibrary = nullptr;
    RynOpen = nullptr;
    RynClose = nullptr;
    RynOpenBoard = nullptr;
    RynCloseBoard = nullptr;
    RynGetBoardInfo = nullptr;
    RynGetBoardIndex = nullptr;
    RynGetBoardCount = nullptr;
    RynGetDLLVer = nullptr;
    RynGetDLLBuildNo = nullptr;
    RynGetError = nullptr;
    RynGetFactory = nullptr;
    RynGetPluginVersion = nullptr;
    RynSetRefreshCallback = nullptr;
    RynSetHWStatusCallback = nullptr;
}
