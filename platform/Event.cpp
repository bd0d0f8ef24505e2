// SPDX-License-Identifier: LGPL-2.1-or-later
#include "Event.h"

#include <algorithm>
#include <chrono>

namespace ryn::platform {

// One thread's wait on one or more events. A Set hands its signal to the first enlisted waiter that
// has not been served yet, so each signal wakes exactly one wait.
struct AutoResetEvent::Waiter {
    // Guards served and closed. It is always taken while the event's m_csState is already held,
    // never the other way round.
    std::mutex mutex;
    std::condition_variable wake;
    const AutoResetEvent* served = nullptr;  // the event whose signal this wait took
    bool closed = false;                     // timed out: takes no more signals
};

// Hands the signal to the first enlisted waiter that is neither served nor closed. When there is
// none, the signal is kept in m_bSignalled for the next wait. Waiters already served by another
// event stay listed until they withdraw, and are skipped here.
void AutoResetEvent::Set() {
    std::lock_guard lock(m_csState);
    for (auto it = m_vecWaiters.begin(); it != m_vecWaiters.end(); ++it) {
        Waiter* waiter = *it;
        std::lock_guard waiterLock(waiter->mutex);
        if (waiter->served == nullptr && !waiter->closed) {
            waiter->served = this;
            // erase invalidates it, so the loop must end right after.
            m_vecWaiters.erase(it);
            waiter->wake.notify_one();
            return;
        }
    }
    m_bSignalled = true;
}

void AutoResetEvent::Reset() {
    std::lock_guard lock(m_csState);
    m_bSignalled = false;
}

bool AutoResetEvent::Wait(uint32_t milliseconds) {
    AutoResetEvent* events[] = {this};
    return WaitAny(events, 1, milliseconds) == WaitResult::kFirst;
}

WaitResult AutoResetEvent::WaitEither(AutoResetEvent& first, AutoResetEvent& second,
                                      uint32_t milliseconds) {
    AutoResetEvent* events[] = {&first, &second};
    return WaitAny(events, 2, milliseconds);
}

// True only when this call consumed the event's pending signal. Otherwise the waiter is enlisted
// for a later Set, unless another event has already served it.
bool AutoResetEvent::TakeOrEnlist(Waiter* waiter) {
    std::lock_guard lock(m_csState);
    {
        std::lock_guard waiterLock(waiter->mutex);
        if (waiter->served != nullptr) {
            return false;  // an earlier event already served this wait
        }
        if (m_bSignalled) {
            m_bSignalled = false;
            waiter->served = this;
            return true;
        }
    }
    // Still under m_csState, so a Set on this event cannot fall between the check above and the
    // push.
    m_vecWaiters.push_back(waiter);
    return false;
}

void AutoResetEvent::Withdraw(Waiter* waiter) {
    std::lock_guard lock(m_csState);
    m_vecWaiters.erase(std::remove(m_vecWaiters.begin(), m_vecWaiters.end(), waiter),
                       m_vecWaiters.end());
}

WaitResult AutoResetEvent::WaitAny(AutoResetEvent* const* events, size_t count,
                                   uint32_t milliseconds) {
    Waiter waiter;
    for (size_t i = 0; i < count; ++i) {
        // Stops at the first event that was already signalled, so at most one signal is taken.
        // Events enlisted before it skip this waiter because it is now served.
        if (events[i]->TakeOrEnlist(&waiter)) {
            break;
        }
    }
    {
        std::unique_lock lock(waiter.mutex);
        const auto served = [&] { return waiter.served != nullptr; };
        if (milliseconds == kWaitForever) {
            waiter.wake.wait(lock, served);
        } else {
            waiter.wake.wait_for(lock, std::chrono::milliseconds(milliseconds), served);
        }
        // Set while the waiter mutex is still held after the wait, so a Set that comes later skips
        // this waiter and keeps its signal for someone else.
        waiter.closed = true;
    }
    // The waiter lives in this frame, so it must leave every event's list before returning.
    for (size_t i = 0; i < count; ++i) {
        events[i]->Withdraw(&waiter);
    }
    for (size_t i = 0; i < count; ++i) {
        if (waiter.served == events[i]) {
            return i == 0 ? WaitResult::kFirst : WaitResult::kSecond;
        }
    }
    return WaitResult::kTimeout;
}

}  // namespace ryn::platform
