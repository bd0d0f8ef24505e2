#include "RynDrvUsbLoad.h"

#include <cstdio>

#include "LastError.h"
#include "MessageBox.h"
#include "RynErrorCodes.h"

namespace {
constexpr const char* kRynSourceFile = "../Include/RynDrvUsbLoad.cpp";

template <typename Fn>
void Resolve(ryn::platform::LibraryHandle library, Fn& slot, const char* name) {
    slot = ryn::platform::ResolveFunction<Fn>(library, name);
}
}  // namespace

CRynDrvUsbLoad::CRynDrvUsbLoad() {
    try {
        Load();
    } catch (RYNExc& error) {
        Unload();
        ryn::platform::ShowMessageBox(error.szText);
        throw RYNExc(error);
    }
}

CRynDrvUsbLoad::~CRynDrvUsbLoad() {
    Unload();
}

void CRynDrvUsbLoad::Load() {
    if (m_hLibrary != nullptr) {
        return;
    }
    m_hLibrary = ryn::platform::LoadLibraryByName("RynDrvUsb.dll");
    if (m_hLibrary == nullptr) {
        const uint32_t systemError = ryn::platform::LastError();
        char code[256];
        std::snprintf(code, sizeof code, "%x", systemError);
        ryn::platform::ShowMessageBox(code);
        RYN_RAISE_TEXT(ryn::kErrDrvUsbLoad, "Could not find RynDrvUsb.dll");
    }
    Resolve(m_hLibrary, RynUsbOpen, "RynUsbOpen");
    Resolve(m_hLibrary, RynUsbClose, "RynUsbClose");
    Resolve(m_hLibrary, RynUsbOpenBoard, "RynUsbOpenBoard");
    Resolve(m_hLibrary, RynUsbCloseBoard, "RynUsbCloseBoard");
    Resolve(m_hLibrary, RynUsbGetBoardIndex, "RynUsbGetBoardIndex");
    Resolve(m_hLibrary, RynUsbGetBoardCount, "RynUsbGetBoardCount");
    Resolve(m_hLibrary, RynUsbGetBoardInfo, "RynUsbGetBoardInfo");
    Resolve(m_hLibrary, RynUsbGetError, "RynUsbGetError");
    Resolve(m_hLibrary, RynUsbSetRefreshCallback, "RynUsbSetRefreshCallback");
    Resolve(m_hLibrary, RynUsbSetHWStatusCallback, "RynUsbSetHWStatusCallback");
    Resolve(m_hLibrary, RynUsbGetDLLVer, "RynUsbGetDLLVer");

    const struct {
        const void* fn;
        const char* text;
    } checks[] = {
        {reinterpret_cast<const void*>(RynUsbOpen), "Could not locate RynUsbOpen() function."},
        {reinterpret_cast<const void*>(RynUsbClose), "Could not locate RynUsbClose() function."},
        {reinterpret_cast<const void*>(RynUsbOpenBoard),
         "Could not locate RynUsbOpenBoard() function."},
        {reinterpret_cast<const void*>(RynUsbCloseBoard),
         "Could not locate RynUsbCloseBoard() function."},
        {reinterpret_cast<const void*>(RynUsbGetBoardCount),
         "Could not locate RynUsbGetBoardCount() function."},
        {reinterpret_cast<const void*>(RynUsbGetBoardIndex),
         "Could not locate RynUsbGetBoardIndex() function."},
        {reinterpret_cast<const void*>(RynUsbGetBoardInfo),
         "Could not locate RynUsbGetBoardInfo() function."},
        {reinterpret_cast<const void*>(RynUsbGetError),
         "Could not locate RynUsbGetError() function."},
        {reinterpret_cast<const void*>(RynUsbSetRefreshCallback),
         "Could not locate RynUsbSetRefreshCallback() function."},
        {reinterpret_cast<const void*>(RynUsbSetHWStatusCallback),
         "Could not locate RynUsbSetHWStatusCallback() function."},
        {reinterpret_cast<const void*>(RynUsbGetDLLVer),
         "Could not locate RynUsbGetDLLVer() function."},
    };
    for (const auto& check : checks) {
        if (check.fn == nullptr) {
            RYN_RAISE_TEXT(ryn::kErrDrvUsbLoad, check.text);
        }
    }
}

void CRynDrvUsbLoad::Unload() {
    ryn::platform::UnloadLibrary(m_hLibrary);
    m_hLibrary = nullptr;
    RynUsbOpen = nullptr;
    RynUsbClose = nullptr;
    RynUsbOpenBoard = nullptr;
    RynUsbCloseBoard = nullptr;
    RynUsbGetBoardIndex = nullptr;
    RynUsbGetBoardCount = nullptr;
    RynUsbGetBoardInfo = nullptr;
    RynUsbGetError = nullptr;
    RynUsbSetRefreshCallback = nullptr;
    RynUsbSetHWStatusCallback = nullptr;
    RynUsbGetDLLVer = nullptr;
}
