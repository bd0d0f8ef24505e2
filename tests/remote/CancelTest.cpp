// SPDX-License-Identifier: GPL-3.0-or-later
// A read blocked on the server blocks its caller, and what ends it locally ends it across the
// network: the library's cancel, and the server's shutdown.
#include <future>
#include <vector>

#include "IFRynFPGA.h"
#include "RemoteFixture.h"
#include "RynErrorCodes.h"

namespace {

using namespace std::chrono_literals;
using rynsim::Carrier;
using rynsim::Link;
using rynsim::TraceKind;
using ryntest::ReadBegan;
using ryntest::WaitFor;
using ryntest::WhatThrew;

using RemoteCancel = ryntest::RemoteFixture;

// Counts the cancels on the link that board 0 of the PCI carrier traced. The tests only ask for at
// least one, because a cancel may be sent more than once before the read ends.
size_t CancelsOn(Link link) {
    size_t cancels = 0;
    for (const rynsim::TraceEntry& entry : rynsim::Trace(Carrier::kPci, 0)) {
        cancels += entry.kind == TraceKind::kCancel && entry.link == link ? 1 : 0;
    }
    return cancels;
}

}  // namespace

TEST_F(RemoteCancel, CancelFromTheClientEndsTheReadBlockedOnTheServer) {
    // Each case pairs the library's link number with the simulator's link of the same name and
    // with the code that a cancel on that link throws.
    const struct {
        uint32_t link;
        Link simLink;
        uint32_t cancelled;  // the record a local cancel gives
    } cases[] = {
        {kRynLinkComport, Link::kComport, ryn::kErrComportReadCancelled},
        {kRynLinkQlk, Link::kQlk, ryn::kErrHscCancelled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        // SetUp runs once for the whole loop, so each case resets the world itself. Without this,
        // the first case's fault, trace and cancels would carry into the second. The reset also
        // drops the configured-modules setting, so it is set again here.
        rynsim::ResetWorld();
        rynsim::SetFreshModulesConfigured(true);
        // With neverAnswers the simulated link holds every read, so only a cancel can end it.
        rynsim::SetLinkFault(Carrier::kPci, 0, c.simLink, {.neverAnswers = true});
        auto module = Open();
        (*module)->SetTimeout(0);  // no time-out: only the cancel can end the read
        std::vector<uint8_t> in(64);
        // The read runs on a thread of its own, and WhatThrew returns what it threw as a value, so
        // the test thread stays free to cancel it.
        auto read = std::async(std::launch::async, [&] {
            return WhatThrew([&] { (*module)->ReadData(in.data(), 64, c.link); });
        });
        // The read must reach the board's trace before the 200 ms check, or that check could pass
        // before the read even began.
        ASSERT_TRUE(WaitFor([&] { return ReadBegan(c.simLink); }));
        EXPECT_EQ(read.wait_for(200ms), std::future_status::timeout) << "the read did not block";
        // A cancel that reaches the server before its read waits is lost, as on a local board;
        // the caller repeats it, as the library's watchdog does.
        ASSERT_TRUE(WaitFor([&] {
            (*module)->CancelData(c.link);
            // Each round sends one cancel and gives the read 20 ms to end. WaitFor polls every 5
            // ms for up to 10 s, so the loop stops at the first cancel that arrives while the
            // server's read waits.
            return read.wait_for(20ms) == std::future_status::ready;
        }));
        const ryntest::Thrown thrown = read.get();
        EXPECT_TRUE(thrown.raised);
        EXPECT_EQ(thrown.record.nCode, c.cancelled);
        EXPECT_GE(CancelsOn(c.simLink), 1u);
        // The cancelled read must leave no transfer open on the board.
        EXPECT_EQ(rynsim::OpenTransferCount(Carrier::kPci, 0), 0u);
        // Closes every module of the library between cases, as TearDown does after the test.
        Library().Close(nullptr);
    }
}

TEST_F(RemoteCancel, TimeOutCancelsOnTheServerAndTheNextReadWorks) {
    rynsim::SetLinkFault(Carrier::kPci, 0, Link::kQlk, {.neverAnswers = true});
    auto module = Open();
    (*module)->SetTimeout(50);
    std::vector<uint8_t> in(16);
    EXPECT_EQ(ryntest::ThrownCode([&] { (*module)->ReadData(in.data(), 16, kRynLinkQlk); }),
              ryn::kErrTimeout);
    EXPECT_GE(CancelsOn(Link::kQlk), 1u);
    // Empty options let the link answer again. The four queued bytes must then arrive unchanged,
    // which fails if the timed-out read were still pending on the server and took them.
    rynsim::SetLinkFault(Carrier::kPci, 0, Link::kQlk, {});
    const std::vector<uint8_t> queued{9, 8, 7, 6};
    rynsim::QueueBytes(Carrier::kPci, 0, Link::kQlk, queued);
    std::vector<uint8_t> got(4);
    (*module)->ReadData(got.data(), 4, kRynLinkQlk);
    EXPECT_EQ(got, queued);
}

TEST_F(RemoteCancel, ServerShutdownCancelsTheReadInFlightAndLaterCallsFailClearly) {
    rynsim::SetLinkFault(Carrier::kPci, 0, Link::kComport, {.neverAnswers = true});
    auto module = Open();
    (*module)->SetTimeout(0);
    std::vector<uint8_t> in(8);
    auto read = std::async(std::launch::async, [&] {
        return WhatThrew([&] { (*module)->ReadData(in.data(), 8, kRynLinkComport); });
    });
    ASSERT_TRUE(WaitFor([&] { return ReadBegan(Link::kComport); }));
    // Stops the in-process server while the read blocks. The 10 s bound keeps a read that never
    // ends from hanging the test.
    Server().Server().Shutdown();
    ASSERT_EQ(read.wait_for(10s), std::future_status::ready) << "the read outlived the server";
    const ryntest::Thrown thrown = read.get();
    EXPECT_TRUE(thrown.raised);
    EXPECT_EQ(thrown.record.nCode, ryn::kErrComportReadCancelled);
    EXPECT_GE(CancelsOn(Link::kComport), 1u);
    // After the shutdown, a later call throws 0x000B0003, the code that ServerKillTest.cpp names
    // kBoardGone.
    EXPECT_EQ(ryntest::ThrownCode([&] { (*module)->ResetModule(); }), 0x000B0003u);
}
