// SPDX-License-Identifier: LGPL-2.1-or-later
// The drivers' notification callbacks, kept per carrier, and the raises that call them.
#include <mutex>

#include "DriverPort.h"
#include "RynSim.h"

namespace rynsim {

namespace {

struct Callbacks {
    // Held while a callback runs and while the callbacks change; re-entrant, so that a callback
    // may raise again or change them on its own thread.
    std::recursive_mutex mutex;
    RynRefreshCallback refresh = nullptr;
    void* refreshContext = nullptr;
    RynHWStatusCallback status = nullptr;
    void* statusContext = nullptr;
};

Callbacks& CallbacksOf(Carrier carrier) {
    // Never destroyed: a driver library unloaded at the process's exit clears its callbacks after
    // the destructors of this library's statics may have run.
    static auto* const callbacks = new Callbacks[2];
    return callbacks[carrier == Carrier::kPci ? 0 : 1];
}

}  // namespace

void SetRefreshCallback(Carrier carrier, RynRefreshCallback fn, void* context) {
    Callbacks& callbacks = CallbacksOf(carrier);
    std::lock_guard lock(callbacks.mutex);
    callbacks.refresh = fn;
    callbacks.refreshContext = fn != nullptr ? context : nullptr;
}

void SetHWStatusCallback(Carrier carrier, RynHWStatusCallback fn, void* context) {
    Callbacks& callbacks = CallbacksOf(carrier);
    std::lock_guard lock(callbacks.mutex);
    callbacks.status = fn;
    callbacks.statusContext = fn != nullptr ? context : nullptr;
}

bool RaiseRefresh(Carrier carrier) {
    Callbacks& callbacks = CallbacksOf(carrier);
    std::lock_guard lock(callbacks.mutex);
    if (callbacks.refresh == nullptr) {
        return false;
    }
    callbacks.refresh(callbacks.refreshContext);
    return true;
}

bool RaiseHWStatus(Carrier carrier, uint32_t status) {
    Callbacks& callbacks = CallbacksOf(carrier);
    std::lock_guard lock(callbacks.mutex);
    if (callbacks.status == nullptr) {
        return false;
    }
    callbacks.status(status, callbacks.statusContext);
    return true;
}

}  // namespace rynsim
