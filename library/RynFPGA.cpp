// SPDX-License-Identifier: LGPL-2.1-or-later
// Exported entry points of the module library: open, close and the board queries.
#include "OpenModule.h"
#include "RynFPGA1.h"

namespace {
constexpr const char* kRynSourceFile = kRynEntrySource;
}

FoundBoard FindBoard(uint32_t index) {
    OpenDrivers();
    FoundBoard found;
    if (g_pDrvLoad != nullptr) {
        found.pci = g_pDrvLoad->RynOpenBoard(index);
    }
    if (found.pci == nullptr && g_pDrvUsbLoad != nullptr) {
        found.usb = g_pDrvUsbLoad->RynUsbOpenBoard(index);
    }
    if (found.pci == nullptr && found.usb == nullptr) {
        RYN_RAISE(ryn::kErrBoardOpen);
    }
    return found;
}

extern "C" {

RYN_API IFRynFPGA* RynFPGAOpen(uint32_t index) {
    return OpenModule<CRynFPGA, IFRynFPGA>(index);
}

RYN_API void RynFPGAClose(IFRynFPGA* object) {
    CloseDrivers();
    delete object;
}

// Every model's close is this one function under the model's name: each model interface is the
// first base of its object, so the pointer a model open returned is the object's IFRynFPGA.
#define RYN_CLOSE_ALIAS(name) \
    RYN_API void name(IFRynFPGA* object) __attribute__((alias("RynFPGAClose")))
RYN_CLOSE_ALIAS(Ryn412Close);
RYN_CLOSE_ALIAS(Ryn427Close);
RYN_CLOSE_ALIAS(Ryn436Close);
RYN_CLOSE_ALIAS(Ryn448Close);
RYN_CLOSE_ALIAS(Ryn455Close);
RYN_CLOSE_ALIAS(Ryn463Close);
RYN_CLOSE_ALIAS(Ryn479Close);
RYN_CLOSE_ALIAS(Ryn586Close);
#undef RYN_CLOSE_ALIAS

// The board queries pass straight through to the started drivers. Before any open, or when
// RynDrv's open failed, RynDrv is not there to ask: they then answer as for a carrier without
// boards (count 0, index -1, nothing filled, no error text) instead of calling into nothing.

RYN_API int RynGetBoardCount() {
    if (g_pDrvUsbLoad != nullptr) {
        return g_pDrvUsbLoad->RynUsbGetBoardCount();
    }
    return g_pDrvLoad != nullptr ? g_pDrvLoad->RynGetBoardCount() : 0;
}

RYN_API int RynGetBoardIndex(uint32_t n) {
    if (g_pDrvUsbLoad != nullptr) {
        return g_pDrvUsbLoad->RynUsbGetBoardIndex(n);
    }
    return g_pDrvLoad != nullptr ? g_pDrvLoad->RynGetBoardIndex(n) : -1;
}

RYN_API int RynGetBoardInfo(uint32_t n, void* info) {
    return g_pDrvLoad != nullptr ? g_pDrvLoad->RynGetBoardInfo(n, info) : 0;
}

RYN_API int RynUsbGetBoardInfo(uint32_t n, void* info) {
    return g_pDrvUsbLoad != nullptr ? g_pDrvUsbLoad->RynUsbGetBoardInfo(n, info) : 0;
}

RYN_API intptr_t RynGetError(uint32_t code) {
    return g_pDrvLoad != nullptr ? g_pDrvLoad->RynGetError(code) : 0;
}

RYN_API intptr_t RynUsbGetError(uint32_t code) {
    return g_pDrvUsbLoad != nullptr ? g_pDrvUsbLoad->RynUsbGetError(code) : 0;
}

}  // extern "C"
