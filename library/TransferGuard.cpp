// SPDX-License-Identifier: LGPL-2.1-or-later
#include "TransferGuard.h"

#include <chrono>
#include <utility>

#include "RynErrorCodes.h"
#include "RynExc.h"
#include "SourceNames.h"

namespace {

constexpr const char* kRynSourceFile = kRynCoreSource;

// How often a timed-out board call, or one still running at a close, is cancelled again until it
// has returned: a cancel that comes before the call has started waiting finds nothing to cancel.
constexpr std::chrono::milliseconds kRecancelInterval{10};

using SteadyClock = std::chrono::steady_clock;

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               SteadyClock::now().time_since_epoch())
        .count();
}

SteadyClock::time_point AtNs(int64_t ns) {
    return SteadyClock::time_point(
        std::chrono::duration_cast<SteadyClock::duration>(std::chrono::nanoseconds(ns)));
}

// The guards of all live objects.
std::mutex g_csLiveGuards;
std::set<CTransferGuard*>& LiveGuards() {
    static std::set<CTransferGuard*> guards;
    return guards;
}

}  // namespace

CTransferGuard::CTransferGuard(std::function<void()> cancelInFlight)
    : m_fnCancelInFlight(std::move(cancelInFlight)),
      m_hWatchdog("RynWatchdog", [this] { WatchdogLoop(); }) {
    std::lock_guard lock(g_csLiveGuards);
    LiveGuards().insert(this);
}

CTransferGuard::~CTransferGuard() {
    {
        std::lock_guard lock(g_csLiveGuards);
        LiveGuards().erase(this);
    }
    {
        std::lock_guard lock(m_csWatchdog);
        m_bStop = true;
        m_cvWatchdog.notify_all();
    }
    m_hWatchdog.Join();
}

// ---------------------------------------------------------------------------------------------
// Board users
//
// A user that leaves after the close has begun leaves under the lock, so the closer, which looks
// at the count only under the lock, cannot see the last user gone before that user is done with
// the guard.

bool CTransferGuard::EnterBoard() {
    if ((m_nBoardUsers.fetch_add(1, std::memory_order_acquire) & kBoardClosed) != 0) {
        LeaveBoard();
        return false;
    }
    return true;
}

void CTransferGuard::LeaveBoard() {
    uint32_t users = m_nBoardUsers.load(std::memory_order_relaxed);
    while ((users & kBoardClosed) == 0) {
        if (m_nBoardUsers.compare_exchange_weak(users, users - 1, std::memory_order_release,
                                                std::memory_order_relaxed)) {
            return;
        }
    }
    std::lock_guard lock(m_csWatchdog);
    m_nBoardUsers.fetch_sub(1, std::memory_order_release);
    m_cvWatchdog.notify_all();
}

bool CTransferGuard::IsBoardClosed() const {
    return (m_nBoardUsers.load(std::memory_order_acquire) & kBoardClosed) != 0;
}

void CTransferGuard::CloseBoard() {
    m_nBoardUsers.fetch_or(kBoardClosed, std::memory_order_acq_rel);
    std::unique_lock lock(m_csWatchdog);
    const auto allLeft = [this] {
        return (m_nBoardUsers.load(std::memory_order_acquire) & ~kBoardClosed) == 0;
    };
    while (!allLeft()) {
        // The board is still there: its driver is unloaded only after this returns.
        lock.unlock();
        m_fnCancelInFlight();
        lock.lock();
        m_cvWatchdog.wait_for(lock, kRecancelInterval, allLeft);
    }
}

void CTransferGuard::CloseEveryBoard() {
    std::lock_guard lock(g_csLiveGuards);
    for (CTransferGuard* guard : LiveGuards()) {
        guard->CloseBoard();
    }
}

void CTransferGuard::CancelIfOpen() {
    if (EnterBoard()) {
        m_fnCancelInFlight();
        LeaveBoard();
    }
}

// ---------------------------------------------------------------------------------------------
// Timed transfers
//
// Whether the board call returned or the time-out came first is decided once, by whoever moves the
// transfer word out of kRunning:
//  - the caller (Disarm) moves it to kIdle: the call returned in time, and the watchdog, which
//    only ever cancels from kCancelling, can no longer touch it;
//  - the watchdog moves it to kCancelling: it cancels again and again until the caller reports
//    kReturned, then acknowledges with kIdle, and only then does the caller go on. So no cancel of
//    this transfer can reach a later one, and nothing is left over for it.

void CTransferGuard::Arm(std::chrono::nanoseconds timeout) {
    const uint64_t number =
        (m_nTransfer.load(std::memory_order_relaxed) & ~kPhaseMask) + (kPhaseMask + 1);
    const int64_t deadline =
        timeout == kNoTimeout ? kNever : NowNs() + static_cast<int64_t>(timeout.count());
    m_nDeadlineNs.store(deadline, std::memory_order_relaxed);
    m_nTransfer.store(number | kRunning, std::memory_order_seq_cst);
    // The watchdog publishes when it will next look before it looks at the transfer word, so
    // either it sees this transfer or this sees a wake-up later than the deadline.
    if (deadline < m_nWatchdogWakeNs.load(std::memory_order_seq_cst)) {
        std::lock_guard lock(m_csWatchdog);
        m_cvWatchdog.notify_all();
    }
}

bool CTransferGuard::Disarm() {
    const uint64_t number = m_nTransfer.load(std::memory_order_relaxed) & ~kPhaseMask;
    uint64_t running = number | kRunning;
    if (m_nTransfer.compare_exchange_strong(running, number | kIdle, std::memory_order_acq_rel)) {
        return false;
    }
    // The watchdog is cancelling this transfer: tell it the call has returned and wait until it
    // has stopped.
    std::unique_lock lock(m_csWatchdog);
    m_nTransfer.store(number | kReturned, std::memory_order_seq_cst);
    m_cvWatchdog.notify_all();
    m_cvWatchdog.wait(
        lock, [&] { return m_nTransfer.load(std::memory_order_acquire) != (number | kReturned); });
    return true;
}

void CTransferGuard::WatchdogLoop() {
    std::unique_lock lock(m_csWatchdog);
    while (!m_bStop) {
        m_nWatchdogWakeNs.store(kNever, std::memory_order_seq_cst);
        uint64_t transfer = m_nTransfer.load(std::memory_order_seq_cst);
        const int64_t deadline = m_nDeadlineNs.load(std::memory_order_relaxed);
        if ((transfer & kPhaseMask) != kRunning || deadline == kNever) {
            m_cvWatchdog.wait(lock);
            continue;
        }
        if (NowNs() < deadline) {
            m_nWatchdogWakeNs.store(deadline, std::memory_order_seq_cst);
            m_cvWatchdog.wait_until(lock, AtNs(deadline));
            continue;
        }
        // The deadline read may belong to a newer transfer; the exchange only succeeds on the
        // transfer that was seen running, and only while it still runs.
        const uint64_t cancelling = (transfer & ~kPhaseMask) | kCancelling;
        if (m_nTransfer.compare_exchange_strong(transfer, cancelling, std::memory_order_acq_rel)) {
            CancelUntilReturned(lock, cancelling);
        }
    }
}

void CTransferGuard::CancelUntilReturned(std::unique_lock<std::mutex>& lock, uint64_t cancelling) {
    const auto returned = [&] { return m_nTransfer.load(std::memory_order_acquire) != cancelling; };
    while (!returned()) {
        lock.unlock();
        CancelIfOpen();
        lock.lock();
        m_cvWatchdog.wait_for(lock, kRecancelInterval, returned);
    }
    m_nTransfer.store((cancelling & ~kPhaseMask) | kIdle, std::memory_order_release);
    m_cvWatchdog.notify_all();
}

CBoardUse::CBoardUse(CTransferGuard& guard) : m_cGuard(guard) {
    if (!m_cGuard.EnterBoard()) {
        RYN_RAISE(ryn::kErrDriverClosed);
    }
}
