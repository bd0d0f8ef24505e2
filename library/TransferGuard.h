// SPDX-License-Identifier: LGPL-2.1-or-later
// The time-out watchdog of one module object and the gate that keeps its board object from being
// used once the carrier driver has been closed.
//
// A transfer that returns before its time-out hands nothing to another thread and waits for
// nothing: the caller publishes an armed deadline and a transfer number with atomics, and clears
// them again with one compare-and-swap. The watchdog thread sleeps until the earliest armed
// deadline and is woken only when an earlier one is armed, or at the end. Only when the watchdog
// has already decided to cancel does the caller wait for it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>

#include "Thread.h"

class CTransferGuard {
public:
    // cancelInFlight cancels every board call that a transfer of the object may be blocked in.
    explicit CTransferGuard(std::function<void()> cancelInFlight);
    ~CTransferGuard();
    CTransferGuard(const CTransferGuard&) = delete;
    CTransferGuard& operator=(const CTransferGuard&) = delete;

    // Brackets every use of the board object. Enter fails once the board has been closed.
    [[nodiscard]] bool EnterBoard();
    void LeaveBoard();

    // Brackets the board calls of one timed transfer (one at a time per object); a time-out of
    // kNoTimeout arms no deadline. Disarm is true when the watchdog cancelled the transfer for
    // its time-out: it has stopped cancelling by then, so nothing reaches a later transfer.
    static constexpr std::chrono::nanoseconds kNoTimeout = std::chrono::nanoseconds::max();
    void Arm(std::chrono::nanoseconds timeout);
    [[nodiscard]] bool Disarm();

    // The carrier driver is about to go: refuses every later use of the board and cancels what is
    // in flight again and again until every user has left.
    void CloseBoard();
    [[nodiscard]] bool IsBoardClosed() const;

    // Every guard alive in the process registers itself, so a close of the carrier drivers can
    // first close the boards of all objects, including those of objects that stay open.
    static void CloseEveryBoard();

private:
    // The transfer word: number << 2 | phase. Only the caller moves it out of kIdle.
    enum Phase : uint64_t { kIdle = 0, kRunning = 1, kCancelling = 2, kReturned = 3 };
    static constexpr uint64_t kPhaseMask = 3;
    static constexpr int64_t kNever = INT64_MAX;
    static constexpr uint32_t kBoardClosed = 0x80000000;

    void WatchdogLoop();
    // Cancels until the caller reports the transfer returned, then acknowledges it.
    void CancelUntilReturned(std::unique_lock<std::mutex>& lock, uint64_t cancelling);
    void CancelIfOpen();

    std::function<void()> m_fnCancelInFlight;
    std::atomic<uint64_t> m_nTransfer{kIdle};
    std::atomic<int64_t> m_nDeadlineNs{kNever};
    std::atomic<int64_t> m_nWatchdogWakeNs{kNever};
    std::atomic<uint32_t> m_nBoardUsers{0};  // users, plus kBoardClosed once closed
    std::mutex m_csWatchdog;
    std::condition_variable m_cvWatchdog;  // wakes the watchdog, the closer and a cancelled caller
    bool m_bStop = false;                  // under m_csWatchdog
    ryn::platform::Thread m_hWatchdog;     // last: starts once everything above exists
};

// Holds the board of a guard for one scope; raises the closed-driver error when the carrier driver
// has been closed, so nothing calls into a board object that may already be freed.
class CBoardUse {
public:
    explicit CBoardUse(CTransferGuard& guard);
    ~CBoardUse() { m_cGuard.LeaveBoard(); }
    CBoardUse(const CBoardUse&) = delete;
    CBoardUse& operator=(const CBoardUse&) = delete;

private:
    CTransferGuard& m_cGuard;
};
