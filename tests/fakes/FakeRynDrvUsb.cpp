// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in RynDrvUsb whose exports can be left out one by one (OMIT_<name>).
#include "RynDrvApi.h"

extern "C" {
#ifdef NEEDS_ABSENT_DEPENDENCY
// This is a declaration only. The definition lives in tests/fakes/AbsentDependency.cpp, so a build
// with NEEDS_ABSENT_DEPENDENCY links this library against that one.
int RynAbsentDependencyAnswer();
#endif

#ifndef OMIT_RynUsbOpen
RYN_API int RynUsbOpen(int) {
#ifdef NEEDS_ABSENT_DEPENDENCY
    // Calling the function makes the reference real, so this library cannot be loaded when the
    // dependency is missing.
    return RynAbsentDependencyAnswer();
#else
    return 0;
#endif
}
#endif
#ifndef OMIT_RynUsbClose
RYN_API void RynUsbClose() {}
#endif
#ifndef OMIT_RynUsbOpenBoard
// Like the other stubs here, it opens nothing and returns null.
RYN_API IRynUsbBoard* RynUsbOpenBoard(uint32_t) {
    return nullptr;
}
#endif
#ifndef OMIT_RynUsbCloseBoard
RYN_API void RynUsbCloseBoard(IRynUsbBoard*) {}
#endif
#ifndef OMIT_RynUsbGetBoardIndex
// This returns -1 for any serial number, like its PCI counterpart.
RYN_API int RynUsbGetBoardIndex(uint32_t) {
    return -1;
}
#endif
#ifndef OMIT_RynUsbGetBoardCount
RYN_API int RynUsbGetBoardCount() {
    return 0;
}
#endif
#ifndef OMIT_RynUsbGetBoardInfo
RYN_API int RynUsbGetBoardInfo(uint32_t, void*) {
    return 0;
}
#endif
#ifndef OMIT_RynUsbGetError
RYN_API intptr_t RynUsbGetError(uint32_t) {
    return 0;
}
#endif
#ifndef OMIT_RynUsbSetRefreshCallback
RYN_API void RynUsbSetRefreshCallback(RynRefreshCallback, void*) {}
#endif
#ifndef OMIT_RynUsbSetHWStatusCallback
RYN_API void RynUsbSetHWStatusCallback(RynHWStatusCallback, void*) {}
#endif
#ifndef OMIT_RynUsbGetDLLVer
RYN_API uint32_t RynUsbGetDLLVer() {
    return 0;
}
#endif
}
