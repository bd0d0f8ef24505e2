// SPDX-License-Identifier: GPL-3.0-or-later
// Transfers that complete within a hair of their time-out, many times over: whichever side wins,
// nobody waits for ever, no data is lost or reported twice, and a transfer that came back whole is
// never called timed out. Run under the thread sanitizer too.
#include <gtest/gtest.h>

#include <vector>

#include "RynErrorCodes.h"
#include "SimFixture.h"

namespace {

using rynsim::Carrier;
using rynsim::Link;

using WatchdogRace = ryntest::SimFixture;

constexpr uint32_t kRounds = 300;
constexpr uint32_t kTimeoutMs = 1;

}  // namespace

TEST_F(WatchdogRace, ReadsFinishingAtTheTimeout) {
    // Four bytes at 250 us each take about the 1 ms of the time-out.
    rynsim::SetLinkFault(Carrier::kPci, 0, Link::kComport, {.latencyUsPerByte = 250});
    auto module = Open();
    uint32_t completed = 0;
    uint32_t timedOut = 0;
    for (uint32_t round = 0; round < kRounds; ++round) {
        const uint32_t word = 0xA5000000 | round;
        rynsim::QueueWords(Carrier::kPci, 0, Link::kComport, {word});
        (*module)->SetTimeout(kTimeoutMs);
        uint32_t in = 0;
        try {
            (*module)->ReadData(&in, 4, kRynLinkComport);
            ++completed;
            EXPECT_EQ(in, word) << "round " << round;
        } catch (RYNExc& error) {
            ++timedOut;
            ASSERT_EQ(error.nCode, ryn::kErrTimeout) << "round " << round;
            // The word was not taken: it is still there to be read.
            (*module)->SetTimeout(2000);
            (*module)->ReadData(&in, 4, kRynLinkComport);
            EXPECT_EQ(in, word) << "round " << round;
        }
        ASSERT_EQ(rynsim::PendingBytes(Carrier::kPci, 0, Link::kComport), 0u) << round;
    }
    EXPECT_EQ(completed + timedOut, kRounds);

    // No signal of those rounds is left over: a transfer that never completes still times out
    // rather than being let through or hanging.
    rynsim::SetLinkFault(Carrier::kPci, 0, Link::kComport, {.neverAnswers = true});
    (*module)->SetTimeout(50);
    uint32_t in = 0;
    EXPECT_THROW((*module)->ReadData(&in, 4, kRynLinkComport), RYNExc);
}

TEST_F(WatchdogRace, WritesFinishingAtTheTimeout) {
    rynsim::SetLinkFault(Carrier::kPci, 0, Link::kQlk, {.latencyUsPerByte = 125});
    auto module = Open();
    const std::vector<uint8_t> block(8, 0x5A);
    uint32_t completed = 0;
    for (uint32_t round = 0; round < kRounds; ++round) {
        (*module)->SetTimeout(kTimeoutMs);
        try {
            (*module)->WriteData(block.data(), 8, kRynLinkQlk);
            ++completed;
        } catch (RYNExc& error) {
            ASSERT_EQ(error.nCode, ryn::kErrTimeout) << "round " << round;
        }
        ASSERT_EQ(rynsim::OpenTransferCount(Carrier::kPci, 0), 0u) << round;
    }
    // Every completed write reached the module whole.
    uint32_t whole = 0;
    for (const rynsim::TraceEntry& entry : rynsim::Trace(Carrier::kPci, 0)) {
        if (entry.kind == rynsim::TraceKind::kWrite && entry.link == Link::kQlk) {
            EXPECT_EQ(entry.data, block);
            ++whole;
        }
    }
    EXPECT_GE(whole, completed);
}
