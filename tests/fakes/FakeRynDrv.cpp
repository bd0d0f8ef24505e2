// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in RynDrv whose exports can be left out one by one (OMIT_<name>), to test the loader.
#include "RynDrvApi.h"

extern "C" {
#ifndef OMIT_RynOpen
// Each stub ignores its arguments and returns zero, null or -1. Defining OMIT_<name> at build time
// drops just that export, so the loader can be given a library that lacks exactly one symbol.
RYN_API int RynOpen() {
    return 0;
}
#endif
#ifndef OMIT_RynClose
RYN_API void RynClose() {}
#endif
#ifndef OMIT_RynOpenBoard
RYN_API IRynBoard* RynOpenBoard(uint32_t) {
    return nullptr;
}
#endif
#ifndef OMIT_RynCloseBoard
RYN_API void RynCloseBoard(IRynBoard*) {}
#endif
#ifndef OMIT_RynGetBoardInfo
RYN_API int RynGetBoardInfo(uint32_t, void*) {
    return 0;
}
#endif
#ifndef OMIT_RynGetBoardIndex
// This one returns -1, not 0, for every serial number asked.
RYN_API int RynGetBoardIndex(uint32_t) {
    return -1;
}
#endif
#ifndef OMIT_RynGetBoardCount
RYN_API int RynGetBoardCount() {
    return 0;
}
#endif
#ifndef OMIT_RynGetDLLVer
RYN_API uint32_t RynGetDLLVer() {
    return 0;
}
#endif
#ifndef OMIT_RynGetDLLBuildNo
RYN_API uint32_t RynGetDLLBuildNo() {
    return 0;
}
#endif
#ifndef OMIT_RynGetError
RYN_API intptr_t RynGetError(uint32_t) {
    return 0;
}
#endif
#ifndef OMIT_RynGetFactory
// No factory is offered. Callers get null.
RYN_API void* RynGetFactory() {
    return nullptr;
}
#endif
#ifndef OMIT_RynGetPluginVersion
RYN_API uint32_t RynGetPluginVersion() {
    return 0;
}
#endif
#ifndef OMIT_RynSetRefreshCallback
// The callback and its context are accepted and dropped.
RYN_API void RynSetRefreshCallback(RynRefreshCallback, void*) {}
#endif
#ifndef OMIT_RynSetHWStatusCallback
RYN_API void RynSetHWStatusCallback(RynHWStatusCallback, void*) {}
#endif
}
