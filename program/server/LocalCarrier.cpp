// SPDX-License-Identifier: GPL-3.0-or-later
#include "LocalCarrier.h"

#include "RynErrorCodes.h"

namespace rynserver {

namespace {

constexpr const char* kRynSourceFile = "LocalCarrier.cpp";

// The network driver would send the boards' operations back to a server, perhaps this one.
template <typename Loader>
void RefuseNetworkDriver(const Loader& loader, uint32_t code, const char* name) {
    // The loaded library is looked up for the kRemoteDriverMark export, and a library that has it
    // is refused under the driver name given, with the code given.
    if (ryn::platform::ResolveExport(loader.m_hLibrary, kRemoteDriverMark) != nullptr) {
        const std::string text = std::string("The network carrier driver was found as ") + name +
                                 "; ryn-server serves the boards beside it and never loads it";
        // The message is built in a std::string first so that its c_str() stays valid for the
        // whole raise.
        RYN_RAISE_TEXT(code, text.c_str());
    }
}

}  // namespace

// No load failure leaves the constructor: a caught RYNExc is kept in m_loadFailure and both
// loaders are dropped, so Open returns -1, BoardCount 0, BoardIndex -1, BoardInfo false and the
// OpenXxxBoard calls nullptr.
LocalCarrier::LocalCarrier(CarrierKind kind) : m_eKind(kind) {
    try {
        if (kind == CarrierKind::kPci) {
            m_pPci = std::make_unique<CRynDrvLoad>(DriverSearch::kBoardsHere);
            RefuseNetworkDriver(*m_pPci, ryn::kErrDrvLoad, "RynDrv.dll");
        } else {
            m_pUsb = std::make_unique<CRynDrvUsbLoad>(DriverSearch::kBoardsHere);
            RefuseNetworkDriver(*m_pUsb, ryn::kErrDrvUsbLoad, "RynDrvUsb.dll");
        }
    } catch (RYNExc& error) {
        m_loadFailure = error;
        // A loader that loaded but was then refused as the network driver is released here too,
        // since every other method tests these pointers.
        m_pPci.reset();
        m_pUsb.reset();
    }
}

LocalCarrier::~LocalCarrier() {
    // A session that never ended leaves the driver open; its callbacks must not outlive this.
    StopNotifications();
}

// m_csNotify is held across the call, so StopNotifications, which takes the same mutex, waits for
// a notification that is being delivered.
void LocalCarrier::Notify(bool refresh, uint32_t status) {
    std::lock_guard lock(m_csNotify);
    if (m_fnNotify) {
        m_fnNotify(refresh, status);
    }
}

// The lambdas capture nothing, so they convert to the driver's plain function pointers, and `this`
// goes back to them as the context; with given false all three stay null, which takes the
// callbacks back.
void LocalCarrier::SetDriverCallbacks(bool given) {
    RynRefreshCallback refresh = nullptr;
    RynHWStatusCallback status = nullptr;
    void* context = nullptr;
    if (given) {
        refresh = [](void* self) { static_cast<LocalCarrier*>(self)->Notify(true, 0); };
        status = [](uint32_t word, void* self) {
            static_cast<LocalCarrier*>(self)->Notify(false, word);
        };
        context = this;
    }
    if (m_pPci) {
        m_pPci->RynSetRefreshCallback(refresh, context);
        m_pPci->RynSetHWStatusCallback(status, context);
    } else if (m_pUsb) {
        m_pUsb->RynUsbSetRefreshCallback(refresh, context);
        m_pUsb->RynUsbSetHWStatusCallback(status, context);
    }
}

// The order matters: the driver's callbacks are taken back first under m_csOpen, then m_fnNotify
// is cleared under m_csNotify, which waits for any call still running.
void LocalCarrier::StopNotifications() {
    {
        std::lock_guard lock(m_csOpen);
        m_bStopped = true;
        // With no open the driver holds no callbacks, and m_bStopped stops a later Open from
        // giving them.
        if (m_nOpens > 0) {
            SetDriverCallbacks(false);
        }
    }
    std::lock_guard lock(m_csNotify);
    m_fnNotify = nullptr;
}

// The opens are counted: the first calls the driver's open, and later ones only count, so a second
// session going from 1 to 2 opens leaves the driver and its boards as they are.
int LocalCarrier::Open() {
    std::lock_guard lock(m_csOpen);
    if (m_loadFailure) {
        return -1;
    }
    if (m_nOpens == 0) {
        const int result = m_pPci ? m_pPci->RynOpen() : m_pUsb->RynUsbOpen(0);
        // A failed first open returns before counting, so the caller must not Close for it.
        if (result != 0) {
            return result;
        }
        if (!m_bStopped) {
            SetDriverCallbacks(true);
        }
    }
    ++m_nOpens;
    return 0;
}

void LocalCarrier::Close() {
    std::lock_guard lock(m_csOpen);
    // A Close with no opens does nothing; from 2 opens it only counts down to 1, and only the step
    // from 1 to 0 closes the driver.
    if (m_nOpens == 0 || --m_nOpens > 0) {
        return;
    }
    // Taken back first: a closed driver's notifications have no session to go to.
    SetDriverCallbacks(false);
    if (m_pPci) {
        m_pPci->RynClose();
    } else {
        m_pUsb->RynUsbClose();
    }
}

int LocalCarrier::BoardCount() {
    // With no loader, after a load failure, there are no boards.
    return m_pPci ? m_pPci->RynGetBoardCount() : m_pUsb ? m_pUsb->RynUsbGetBoardCount() : 0;
}

int LocalCarrier::BoardIndex(uint32_t n) {
    return m_pPci ? m_pPci->RynGetBoardIndex(n) : m_pUsb ? m_pUsb->RynUsbGetBoardIndex(n) : -1;
}

bool LocalCarrier::BoardInfo(uint32_t index, RynBoardInfo* info) {
    if (m_pPci) {
        return m_pPci->RynGetBoardInfo(index, info) != 0;
    }
    // This is false when no loader is held.
    return m_pUsb && m_pUsb->RynUsbGetBoardInfo(index, info) != 0;
}

IRynBoard* LocalCarrier::OpenPciBoard(uint32_t index) {
    return m_pPci ? m_pPci->RynOpenBoard(index) : nullptr;
}

IRynUsbBoard* LocalCarrier::OpenUsbBoard(uint32_t index) {
    return m_pUsb ? m_pUsb->RynUsbOpenBoard(index) : nullptr;
}

}  // namespace rynserver
