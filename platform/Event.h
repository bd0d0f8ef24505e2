// SPDX-License-Identifier: LGPL-2.1-or-later
// Auto-reset events: a Set wakes exactly one waiter (or is kept until one comes), and waking
// consumes the signal. A waiter may wait for either of two events.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace ryn::platform {

inline constexpr uint32_t kWaitForever = 0xFFFFFFFF;

class AutoResetEvent;

enum class WaitResult { kFirst, kSecond, kTimeout };

class AutoResetEvent {
public:
    AutoResetEvent() = default;
    AutoResetEvent(const AutoResetEvent&) = delete;
    AutoResetEvent& operator=(const AutoResetEvent&) = delete;

    void Set();
    // Clears a pending signal, if any.
    void Reset();
    // True when the event was signalled within the time limit.
    [[nodiscard]] bool Wait(uint32_t milliseconds = kWaitForever);

    // Waits until either event is signalled and consumes that one signal only.
    [[nodiscard]] static WaitResult WaitEither(AutoResetEvent& first, AutoResetEvent& second,
                                               uint32_t milliseconds = kWaitForever);

private:
    struct Waiter;
    static WaitResult WaitAny(AutoResetEvent* const* events, size_t count, uint32_t milliseconds);
    bool TakeOrEnlist(Waiter* waiter);
    void Withdraw(Waiter* waiter);

    std::mutex m_csState;
    bool m_bSignalled = false;
    std::vector<Waiter*> m_vecWaiters;
};

}  // namespace ryn::platform
