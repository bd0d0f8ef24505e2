// SPDX-License-Identifier: GPL-3.0-or-later
// The watchdog's race settlement at full speed: hundreds of thousands of transfers whose duration
// sits around a time-out of microseconds, on a board call that a cancel ends the way a driver's
// blocking call does. Run under the thread sanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "TransferGuard.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A blocking board call: it runs for its duration unless a cancel reaches it first. A cancel that
// comes while no call is running finds nothing to cancel.
class CancellableCall {
public:
    // True when the call ran to its end.
    bool Run(uint64_t number, std::chrono::nanoseconds duration) {
        m_nInFlight.store(number);
        const Clock::time_point end = Clock::now() + duration;
        bool whole = true;
        while (Clock::now() < end) {
            if (m_nCancelled.load() == number) {
                whole = false;
                break;
            }
            std::this_thread::yield();
        }
        m_nInFlight.store(0);
        return whole;
    }
    void Cancel() {
        const uint64_t number = m_nInFlight.load();
        if (number != 0) {
            m_nCancelled.store(number);
        }
    }

private:
    std::atomic<uint64_t> m_nInFlight{0};
    std::atomic<uint64_t> m_nCancelled{0};
};

}  // namespace

TEST(TransferGuardStress, TransfersAroundTheTimeoutSettleEveryRaceOneWay) {
    constexpr uint64_t kTransfers = 200'000;
    constexpr auto kTimeout = 50us;
    constexpr auto kBudget = 20s;  // the sanitizer builds run far fewer rounds in it
    CancellableCall call;
    CTransferGuard guard([&] { call.Cancel(); });

    uint64_t whole = 0;
    uint64_t timedOut = 0;
    uint64_t done = 0;
    const Clock::time_point stop = Clock::now() + kBudget;
    for (uint64_t number = 1; number <= kTransfers && Clock::now() < stop; ++number) {
        // A quarter return at once; the rest last up to twice the time-out.
        const auto duration = number % 4 == 0 ? 0ns : kTimeout * 2 * (number % 97) / 97;
        guard.Arm(kTimeout);
        const bool ranToEnd = call.Run(number, duration);
        const bool cancelledForTimeout = guard.Disarm();
        // A call that a cancel ended was cancelled by the watchdog for its own time-out, never
        // by one left over from an earlier transfer.
        if (!ranToEnd) {
            ASSERT_TRUE(cancelledForTimeout) << "transfer " << number;
            ++timedOut;
        } else {
            ++whole;
        }
        ++done;
    }
    EXPECT_GT(whole, 0u);
    EXPECT_GT(timedOut, 0u);
    EXPECT_GE(done, 1000u);
    RecordProperty("transfers", static_cast<int>(done));

    // The guard is still sound after all that: a call that never ends by itself is cancelled,
    // and a quick one after it is not.
    guard.Arm(1ms);
    EXPECT_FALSE(call.Run(kTransfers + 1, 10s));
    EXPECT_TRUE(guard.Disarm());
    guard.Arm(1s);
    EXPECT_TRUE(call.Run(kTransfers + 2, 0ns));
    EXPECT_FALSE(guard.Disarm());
}

TEST(TransferGuardStress, ClosedBoardRefusesUseAndCloseCancelsWhatIsInFlight) {
    CancellableCall call;
    CTransferGuard guard([&] { call.Cancel(); });
    std::atomic<bool> started{false};
    bool ranToEnd = true;
    std::thread user([&] {
        ASSERT_TRUE(guard.EnterBoard());
        guard.Arm(CTransferGuard::kNoTimeout);
        started = true;
        ranToEnd = call.Run(1, 3600s);
        EXPECT_FALSE(guard.Disarm());  // a close is not a time-out
        guard.LeaveBoard();
    });
    while (!started) {
        std::this_thread::yield();
    }
    guard.CloseBoard();  // returns only once the user has left
    EXPECT_TRUE(guard.IsBoardClosed());
    EXPECT_FALSE(guard.EnterBoard());
    user.join();
    EXPECT_FALSE(ranToEnd);
}
