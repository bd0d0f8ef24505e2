// SPDX-License-Identifier: LGPL-2.1-or-later
#include "Drivers.h"

#include "RynErrorCodes.h"
#include "SourceNames.h"
#include "TransferGuard.h"

namespace {
constexpr const char* kRynSourceFile = kRynEntrySource;
}

// Each pointer is non-null only while its driver is open: OpenDrivers keeps an object only after
// its open returned 0, and CloseDrivers clears it again.
CRynDrvLoad* g_pDrvLoad = nullptr;
CRynDrvUsbLoad* g_pDrvUsbLoad = nullptr;

// A driver already open is skipped and a failed one is tried again on the next call; the call
// raises only when neither driver could be opened, so one of the two is enough.
void OpenDrivers() {
    if (g_pDrvLoad == nullptr) {
        g_pDrvLoad = new CRynDrvLoad();
        if (g_pDrvLoad->RynOpen() != 0) {
            delete g_pDrvLoad;
            g_pDrvLoad = nullptr;
        }
    }
    if (g_pDrvUsbLoad == nullptr) {
        g_pDrvUsbLoad = new CRynDrvUsbLoad();
        if (g_pDrvUsbLoad->RynUsbOpen(0) != 0) {
            delete g_pDrvUsbLoad;
            g_pDrvUsbLoad = nullptr;
        }
    }
    if (g_pDrvLoad == nullptr && g_pDrvUsbLoad == nullptr) {
        RYN_RAISE(ryn::kErrDriverOpen);
    }
}

void CloseDrivers() {
    // Nothing may run inside a driver, or touch one of its board objects, once it is unloaded.
    CTransferGuard::CloseEveryBoard();
    // Each driver is closed before its object is deleted, and the pointer is cleared so a later
    // OpenDrivers starts it afresh.
    if (g_pDrvLoad != nullptr) {
        g_pDrvLoad->RynClose();
        delete g_pDrvLoad;
        g_pDrvLoad = nullptr;
    }
    if (g_pDrvUsbLoad != nullptr) {
        g_pDrvUsbLoad->RynUsbClose();
        delete g_pDrvUsbLoad;
        g_pDrvUsbLoad = nullptr;
    }
}
