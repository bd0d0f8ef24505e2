// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Event.h"

using ryn::platform::AutoResetEvent;
using ryn::platform::WaitResult;

// Set acts as a flag, not a counter: two Sets leave one signal, the first Wait takes it, and the
// next Wait times out.
TEST(AutoResetEvent, SignalIsKeptUntilOneWaitTakesIt) {
    AutoResetEvent event;
    event.Set();
    event.Set();  // a second Set before any wait does not count twice
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(10));
}

// Reset clears a pending signal, so an immediate wait fails.
TEST(AutoResetEvent, ResetDropsAPendingSignal) {
    AutoResetEvent event;
    event.Set();
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
}

// WaitEither takes the signal only from the event it reports.
TEST(AutoResetEvent, WaitEitherTakesOnlyTheSignalledEvent) {
    AutoResetEvent first;
    AutoResetEvent second;
    second.Set();
    EXPECT_EQ(AutoResetEvent::WaitEither(first, second, 0), WaitResult::kSecond);
    first.Set();
    second.Set();
    // Both pending: the first is reported and the second stays signalled.
    EXPECT_EQ(AutoResetEvent::WaitEither(first, second, 0), WaitResult::kFirst);
    // With both set, the first wins; the second keeps its signal, which this Wait then takes, so
    // the final wait finds neither set.
    EXPECT_TRUE(second.Wait(0));
    EXPECT_EQ(AutoResetEvent::WaitEither(first, second, 5), WaitResult::kTimeout);
}

// Two threads block on the same event, one through WaitEither and one through Wait, both with no
// timeout given.
TEST(AutoResetEvent, EachSetWakesExactlyOneBlockedWaiter) {
    AutoResetEvent event;
    AutoResetEvent other;
    std::atomic<int> woken{0};
    std::thread a([&] {
        if (AutoResetEvent::WaitEither(event, other) == WaitResult::kFirst) {
            ++woken;
        }
    });
    std::thread b([&] {
        if (event.Wait()) {
            ++woken;
        }
    });
    event.Set();
    // The loop spins until one waiter has woken, then sleeps 50 ms so that a second waiter woken
    // by the same Set would have time to count.
    while (woken.load() == 0) {
        std::this_thread::yield();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(woken.load(), 1) << "one Set woke both waiters";
    // The second Set frees the remaining waiter so both joins return; after that no signal may be
    // left over.
    event.Set();
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 2);
    EXPECT_FALSE(event.Wait(0)) << "a signal was left over";
}

// A wait that timed out does not consume a Set that comes later.
TEST(AutoResetEvent, TimedOutWaiterLeavesLaterSignalForTheNext) {
    AutoResetEvent event;
    EXPECT_FALSE(event.Wait(1));
    event.Set();
    EXPECT_TRUE(event.Wait(0));
}
