// SPDX-License-Identifier: GPL-3.0-or-later
// One carrier's driver beside the boards, as ryn-server loads it: found by name as the module
// library finds it, but never the network driver. Every client session's driver open counts; the
// driver itself is opened by the first and closed by the last, since a driver's open rebuilds the
// board objects that other sessions hold.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "RynDrvLoad.h"
#include "RynDrvUsbLoad.h"
#include "RynExc.h"

namespace rynserver {

enum class CarrierKind { kPci, kUsb };

class LocalCarrier {
public:
    explicit LocalCarrier(CarrierKind kind);
    ~LocalCarrier();
    LocalCarrier(const LocalCarrier&) = delete;
    LocalCarrier& operator=(const LocalCarrier&) = delete;

    CarrierKind Kind() const { return m_eKind; }
    const char* Name() const { return m_eKind == CarrierKind::kPci ? "PCI" : "USB"; }
    // Why the driver could not be loaded, when it could not.
    const std::optional<RYNExc>& LoadFailure() const { return m_loadFailure; }

    // Called with the driver's notifications (true: refresh, false: status with its word), from
    // the driver's thread, one at a time; set before any open. The driver has this carrier's
    // callbacks from the first open to the last close.
    void SetNotify(std::function<void(bool refresh, uint32_t status)> notify) {
        m_fnNotify = std::move(notify);
    }
    // From now on the notify function is never called, and is not running when this returns;
    // for its owner's end.
    void StopNotifications();

    // The driver's open result (0 opened); a failed open counts nothing. Not while holding a lock
    // that the notify function takes: the last close waits for a notification being delivered.
    int Open();
    void Close();

    int BoardCount();
    int BoardIndex(uint32_t n);
    // Throws what the driver throws (a board that has gone).
    bool BoardInfo(uint32_t index, RynBoardInfo* info);
    IRynBoard* OpenPciBoard(uint32_t index);
    IRynUsbBoard* OpenUsbBoard(uint32_t index);

private:
    void Notify(bool refresh, uint32_t status);
    // Gives the driver this carrier's callbacks, or takes them back (a driver keeps its promise
    // that the old ones are not running once it returns); under m_csOpen.
    void SetDriverCallbacks(bool given);

    const CarrierKind m_eKind;
    std::unique_ptr<CRynDrvLoad> m_pPci;
    std::unique_ptr<CRynDrvUsbLoad> m_pUsb;
    std::optional<RYNExc> m_loadFailure;
    std::function<void(bool refresh, uint32_t status)> m_fnNotify;  // under m_csNotify
    // Held while the notify function runs: after StopNotifications no call is left running even
    // with a driver that calls its callbacks after they were taken back.
    std::mutex m_csNotify;
    std::mutex m_csOpen;
    int m_nOpens = 0;
    bool m_bStopped = false;  // under m_csOpen
};

}  // namespace rynserver
