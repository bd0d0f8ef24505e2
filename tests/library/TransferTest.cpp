// SPDX-License-Identifier: GPL-3.0-or-later
// Transfers over the comport, QLK, channels and USB, as the simulated board sees them.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "RynErrorCodes.h"
#include "SimFixture.h"
#include "Thrown.h"

namespace {

using rynsim::Carrier;
using rynsim::Link;
using rynsim::TraceKind;

// One board call as the trace shows it, reduced to what these tests compare.
struct Call {
    // The board operation this entry records, as the trace names it.
    TraceKind kind;
    Link link;
    uint32_t channel;
    // Equality compares this field too, so an expected Write or Read built with kAnyKind only
    // matches a trace entry whose kind field is 0, while QLK opens, closes and cancels carry 5 and
    // channel ones carry 2.
    uint32_t transferKind;
    uint32_t bytes;

    // The defaulted comparison checks all five fields, which is what lets EXPECT_EQ compare whole
    // vectors of calls.
    bool operator==(const Call&) const = default;
};

// Lets gtest print a mismatching Call field by field; the enums are cast to int so they print as
// numbers.
std::ostream& operator<<(std::ostream& out, const Call& call) {
    return out << "{kind " << static_cast<int>(call.kind) << ", link "
               << static_cast<int>(call.link) << ", channel " << call.channel << ", transferKind "
               << call.transferKind << ", bytes " << call.bytes << "}";
}

class Transfers : public ryntest::SimFixture {
protected:
    // Board calls of one board, leaving out what a call carried.
    static std::vector<Call> Calls(Carrier carrier = Carrier::kPci, uint32_t index = 0) {
        // Copies each trace entry of the chosen board in order but drops its payload, so two
        // traces compare by shape alone.
        std::vector<Call> calls;
        for (const rynsim::TraceEntry& entry : rynsim::Trace(carrier, index)) {
            calls.push_back(
                {entry.kind, entry.link, entry.channel, entry.transferKind, entry.bytes});
        }
        return calls;
    }
    // Concatenates the payloads of write entries only, in trace order; reads, buffer calls and
    // opens or closes add nothing, so a QLK write of 12 bytes followed by a channel write of 8
    // yields 20 bytes.
    static std::vector<uint8_t> Written(Carrier carrier = Carrier::kPci, uint32_t index = 0) {
        std::vector<uint8_t> bytes;
        for (const rynsim::TraceEntry& entry : rynsim::Trace(carrier, index)) {
            if (entry.kind == TraceKind::kWrite) {
                bytes.insert(bytes.end(), entry.data.begin(), entry.data.end());
            }
        }
        return bytes;
    }
    // Twelve distinct bytes, so a short or shifted transfer shows as a mismatch; tests send all 12
    // or only the first 8 or 4.
    const std::vector<uint8_t> m_data{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
};

constexpr uint32_t kAnyKind = 0;

// Builds the expected trace entry of a write; the channel defaults to 0, which is what comport,
// QLK and USB writes carry.
Call Write(Link link, uint32_t bytes, uint32_t channel = 0) {
    return {TraceKind::kWrite, link, channel, kAnyKind, bytes};
}
Call Read(Link link, uint32_t bytes, uint32_t channel = 0) {
    return {TraceKind::kRead, link, channel, kAnyKind, bytes};
}

}  // namespace

// A comport transfer reaches the board as a single write or read call, with no buffer allocation
// or open and close around it.
TEST_F(Transfers, ComportWriteAndRead) {
    auto module = Open();
    (*module)->WriteData(m_data.data(), 12, kRynLinkComport);
    // The read below returns these queued bytes, so `in` must equal m_data afterwards.
    rynsim::QueueBytes(Carrier::kPci, 0, Link::kComport, m_data);
    std::vector<uint8_t> in(12);
    (*module)->ReadData(in.data(), 12, kRynLinkComport);
    EXPECT_EQ(in, m_data);
    EXPECT_EQ(Written(), m_data);
    // Exactly two entries are allowed here, which proves the comport path adds no allocate, open,
    // close or free calls.
    EXPECT_EQ(Calls(), (std::vector<Call>{Write(Link::kComport, 12), Read(Link::kComport, 12)}));
}

TEST_F(Transfers, QlkAndChannelTransfersWithAndWithoutDriverBuffers) {
    for (const bool driverBuffers : {false, true}) {
        SCOPED_TRACE(driverBuffers ? "driver buffers" : "caller's buffer");
        // Each pass starts from a fresh simulated world, so the trace and buffer counts of the
        // first pass cannot leak into the second.
        rynsim::ResetWorld();
        rynsim::SetDriverBuffers(Carrier::kPci, 0, driverBuffers);
        auto module = Open();

        (*module)->WriteData(m_data.data(), 12, kRynLinkQlk);
        (*module)->WriteChannel(m_data.data(), 8, kRynModeChannel, 3);
        rynsim::QueueBytes(Carrier::kPci, 0, Link::kQlk, m_data);
        rynsim::QueueBytes(Carrier::kPci, 0, Link::kChannel, m_data, 3);
        std::vector<uint8_t> qlk(12);
        std::vector<uint8_t> channel(12);
        (*module)->ReadData(qlk.data(), 12, kRynLinkQlk);
        (*module)->ReadChannel(channel.data(), 12, kRynModeChannel, 3);
        EXPECT_EQ(qlk, m_data);
        EXPECT_EQ(channel, m_data);
        // Twelve QLK bytes followed by the first eight bytes sent on channel 3: 20 bytes in the
        // order the writes were made.
        EXPECT_EQ(Written(), (std::vector<uint8_t>{1,  2,  3, 4, 5, 6, 7, 8, 9, 10,
                                                   11, 12, 1, 2, 3, 4, 5, 6, 7, 8}));

        // Allocation entries carry Link::kComport and channel 0 in the trace, so the expected
        // entries must use exactly those values to compare equal.
        const auto alloc = [](uint32_t bytes) {
            return Call{TraceKind::kAllocateBuffer, Link::kComport, 0, kAnyKind, bytes};
        };
        // The transfer number goes into the channel field and the kind into transferKind: QLK
        // opens use kind 5 with number 0, and channel opens use kind 2 with the channel number.
        const auto open = [](Link link, uint32_t kind, uint32_t number, uint32_t bytes) {
            return Call{TraceKind::kOpenTransfer, link, number, kind, bytes};
        };
        const auto close = [](Link link, uint32_t kind, uint32_t number) {
            return Call{TraceKind::kCloseTransfer, link, number, kind, 0};
        };
        const Call free{TraceKind::kFreeBuffer, Link::kComport, 0, kAnyKind, 0};
        // Each QLK or channel write, and each QLK read, is allocate, open, transfer, close; the
        // allocation appears in both modes.
        std::vector<Call> expected = {alloc(12), open(Link::kQlk, 5, 0, 12), Write(Link::kQlk, 12),
                                      close(Link::kQlk, 5, 0)};
        // The free follows the close only when the board hands out driver buffers; with the
        // caller's buffer, no free entry is expected.
        if (driverBuffers) {
            expected.push_back(free);
        }
        for (const Call& call : {alloc(8), open(Link::kChannel, 2, 3, 8),
                                 Write(Link::kChannel, 8, 3), close(Link::kChannel, 2, 3)}) {
            expected.push_back(call);
        }
        if (driverBuffers) {
            expected.push_back(free);
        }
        for (const Call& call : {alloc(12), open(Link::kQlk, 5, 0, 12), Read(Link::kQlk, 12),
                                 close(Link::kQlk, 5, 0)}) {
            expected.push_back(call);
        }
        if (driverBuffers) {
            expected.push_back(free);
        }
        // A channel read goes straight into the caller's buffer.
        for (const Call& call : {open(Link::kChannel, 2, 3, 12), Read(Link::kChannel, 12, 3),
                                 close(Link::kChannel, 2, 3)}) {
            expected.push_back(call);
        }
        EXPECT_EQ(Calls(), expected);
        // After all four transfers, both counters are back at zero in both buffer modes.
        EXPECT_EQ(rynsim::OutstandingBuffers(Carrier::kPci, 0), 0u);
        EXPECT_EQ(rynsim::OpenTransferCount(Carrier::kPci, 0), 0u);
    }
}

// Each case has a null pointer, a zero length, a link other than 0 or 1, or mode 1; none of them
// may reach the board or touch the buffer.
TEST_F(Transfers, CallsThatDoNothing) {
    auto module = Open();
    std::vector<uint8_t> buffer(8, 0xEE);
    IFRynFPGA* object = module->get();
    // Wrapping the calls in std::function lets each case capture the object and the buffer by
    // reference and run from one loop.
    const std::function<void()> cases[] = {
        [&] { object->ReadData(nullptr, 8, kRynLinkComport); },
        [&] { object->ReadData(buffer.data(), 0, kRynLinkComport); },
        [&] { object->ReadData(buffer.data(), 8, 2); },
        [&] { object->WriteData(nullptr, 8, kRynLinkQlk); },
        [&] { object->WriteData(buffer.data(), 8, 7); },
        [&] { object->ReadChannel(buffer.data(), 8, 1, 3); },
        [&] { object->ReadChannel(buffer.data(), 0, kRynModeChannel, 3); },
        [&] { object->WriteChannel(nullptr, 8, kRynModeChannel, 3); },
        [&] { object->WriteChannel(buffer.data(), 8, 1, 3); },
        [&] { object->CancelData(2); },
        [&] { object->CancelChannel(1, 3); },
    };
    for (const auto& call : cases) {
        call();
    }
    // Not even an allocation is traced, so the checks happen before any board call.
    EXPECT_TRUE(Calls().empty());
    // The 0xEE fill shows that no read wrote into the buffer.
    EXPECT_EQ(buffer, std::vector<uint8_t>(8, 0xEE));
}

// On a USB carrier, the link, mode and channel arguments do not change the route: every read and
// write is a USB call on channel 0.
TEST_F(Transfers, UsbCarrierTakesEveryTransferOverUsb) {
    rynsim::SetBoardCount(Carrier::kPci, 0);
    rynsim::SetBoardCount(Carrier::kUsb, 1);
    auto module = Open();
    std::vector<uint8_t> in(4);
    // The eight bytes are taken in order by the two 4-byte reads, so the second read leaves 5 to 8
    // in `in`.
    rynsim::QueueBytes(Carrier::kUsb, 0, Link::kUsb, {1, 2, 3, 4, 5, 6, 7, 8});
    (*module)->ReadData(in.data(), 4, 2);        // link ignored
    (*module)->ReadChannel(in.data(), 4, 1, 9);  // mode and channel ignored
    (*module)->WriteData(m_data.data(), 4, kRynLinkQlk);
    (*module)->WriteChannel(m_data.data(), 4, 1, 9);
    (*module)->CancelData(7);
    (*module)->CancelChannel(3, 3);
    EXPECT_EQ(in, (std::vector<uint8_t>{5, 6, 7, 8}));
    // CancelData(7) and CancelChannel(3, 3) would cancel nothing on a PCI board, yet here each
    // gives one USB cancel with channel 0 and kind 0.
    const Call cancel{TraceKind::kCancel, Link::kUsb, 0, kAnyKind, 0};
    EXPECT_EQ(Calls(Carrier::kUsb),
              (std::vector<Call>{Read(Link::kUsb, 4), Read(Link::kUsb, 4), Write(Link::kUsb, 4),
                                 Write(Link::kUsb, 4), cancel, cancel}));
}

TEST_F(Transfers, TimeoutCancelsTheLinkOfTheLastTransfer) {
    // A comport transfer resets the channel to 0; QLK and USB transfers keep the last one.
    const Call comportCancel{TraceKind::kCancel, Link::kComport, 0, kAnyKind, 0};
    const Call qlkCancel{TraceKind::kCancel, Link::kQlk, 0, 5, 0};
    const Call channel3Cancel{TraceKind::kCancel, Link::kChannel, 3, 2, 0};
    const struct {
        uint32_t link;
        Link silent;
        std::vector<Call> cancels;
    } cases[] = {
        {kRynLinkComport, Link::kComport, {comportCancel, qlkCancel}},
        {kRynLinkQlk, Link::kQlk, {channel3Cancel, qlkCancel}},
    };
    for (const auto& c : cases) {
        rynsim::ResetWorld();
        // The link being read never answers, so only the watchdog's cancels can end the read.
        rynsim::SetLinkFault(Carrier::kPci, 0, c.silent, {.neverAnswers = true});
        auto module = Open();
        (*module)->WriteChannel(m_data.data(), 4, kRynModeChannel, 3);
        // Clearing after the channel write leaves only the calls made during the timed read.
        rynsim::ClearTrace(Carrier::kPci, 0);
        (*module)->SetTimeout(30);
        std::vector<uint8_t> in(4);
        const RYNExc error =
            ryntest::WhatThrew([&] { (*module)->ReadData(in.data(), 4, c.link); }).record;
        EXPECT_EQ(error.nCode, ryn::kErrTimeout);
        // The message mentions both comport and QLK, so it is the same for both cases.
        EXPECT_STREQ(error.szText, "The transmission (comport or QLK) has been timed out.");
        EXPECT_STREQ(error.szFile, "RynFPGA1.cpp");
        std::vector<Call> cancels;
        for (const Call& call : Calls()) {
            if (call.kind == TraceKind::kCancel) {
                cancels.push_back(call);
            }
        }
        // One round of cancels ends the read; on a busy machine the read may not have returned
        // before the watchdog's next round, which repeats the same cancels.
        ASSERT_FALSE(cancels.empty()) << "link " << c.link;
        // For example, four cancels with a two-entry round are two full rounds, and cancels[2]
        // must equal c.cancels[0].
        EXPECT_EQ(cancels.size() % c.cancels.size(), 0u) << "link " << c.link;
        for (size_t i = 0; i < cancels.size(); ++i) {
            EXPECT_EQ(cancels[i], c.cancels[i % c.cancels.size()]) << "link " << c.link;
        }
        // Even after a time-out, the cancelled read left no transfer open.
        EXPECT_EQ(rynsim::OpenTransferCount(Carrier::kPci, 0), 0u);
    }
}

// Each case makes one board operation fail once. The error that reaches the caller must be the
// board's own record, and the clean-up must still leave no buffer or open transfer behind.
TEST_F(Transfers, BoardErrorPassesUnchangedAfterTheCleanUp) {
    const struct {
        rynsim::Operation failing;
        uint32_t link;
    } cases[] = {
        {rynsim::Operation::kTransferWrite, kRynLinkQlk},
        {rynsim::Operation::kOpenTransfer, kRynLinkQlk},
        {rynsim::Operation::kCloseTransfer, kRynLinkQlk},  // the clean-up closes it again
        {rynsim::Operation::kFreeBuffer, kRynLinkQlk},     // and frees it again
        {rynsim::Operation::kComportWrite, kRynLinkComport},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.failing));
        rynsim::ResetWorld();
        rynsim::SetDriverBuffers(Carrier::kPci, 0, true);
        // With count 1, only the first occurrence fails, so the clean-up's second close or free of
        // the same transfer succeeds.
        rynsim::SetOperationError(Carrier::kPci, 0, c.failing,
                                  {.code = 0x00050001, .text = "board says no", .count = 1});
        auto module = Open();
        (*module)->SetTimeout(5000);
        const ryntest::Thrown thrown =
            ryntest::WhatThrew([&] { (*module)->WriteData(m_data.data(), 12, c.link); });
        EXPECT_TRUE(thrown.plain);
        const RYNExc& error = thrown.record;
        EXPECT_EQ(error.nCode, 0x00050001u);
        EXPECT_STREQ(error.szText, "board says no");
        // An addition of 0 and the simulated driver's file name show that the library passed the
        // record on without rewriting it.
        EXPECT_EQ(error.nAddition, 0u);
        EXPECT_STREQ(error.szFile, "Faults.cpp") << "the simulated driver's source";
        EXPECT_GT(error.nLine, 0u);
        EXPECT_EQ(rynsim::OutstandingBuffers(Carrier::kPci, 0), 0u);
        EXPECT_EQ(rynsim::OpenTransferCount(Carrier::kPci, 0), 0u);
        // The object is still usable.
        (*module)->WriteData(m_data.data(), 4, kRynLinkComport);
    }
}

TEST_F(Transfers, CancelFromAnotherThreadEndsABlockedRead) {
    // The read blocks until the other thread cancels it.
    auto module = Open();  // no time-out: only the cancel ends the read
    std::thread canceller([&] {
        // Waiting until the read is blocked in the board call means the cancel hits a running read
        // and not an idle link.
        ASSERT_TRUE(rynsim::WaitUntilBlocked(Carrier::kPci, 0, Link::kComport, 5000));
        (*module)->CancelData(kRynLinkComport);
    });
    std::vector<uint8_t> in(4);
    const ryntest::Thrown thrown =
        ryntest::WhatThrew([&] { (*module)->ReadData(in.data(), 4, kRynLinkComport); });
    // Joined before the checks, so the canceller has finished using the module by the time the
    // test reads the result or reuses the object.
    canceller.join();
    EXPECT_TRUE(thrown.plain);
    EXPECT_EQ(thrown.record.nCode, ryn::kErrComportReadCancelled);
    // The next transfer works normally.
    rynsim::QueueWords(Carrier::kPci, 0, Link::kComport, {0x01020304});
    (*module)->ReadData(in.data(), 4, kRynLinkComport);
    // The queued word 0x01020304 arrives as 4, 3, 2, 1: least significant byte first.
    EXPECT_EQ(in, (std::vector<uint8_t>{4, 3, 2, 1}));
}

// The comport cancel itself throws 0x000B0008, yet three timed reads in a row must each still end
// with the time-out code, and the link must serve again afterwards.
TEST_F(Transfers, CancelThatThrowsInTheWatchdogLeavesItAlive) {
    rynsim::SetLinkFault(Carrier::kPci, 0, Link::kComport, {.neverAnswers = true});
    rynsim::SetOperationError(Carrier::kPci, 0, rynsim::Operation::kComportCancel,
                              {.code = 0x000B0008, .actFirst = true});
    auto module = Open();
    (*module)->SetTimeout(20);
    std::vector<uint8_t> in(4);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(ryntest::ThrownCode([&] { (*module)->ReadData(in.data(), 4, kRynLinkComport); }),
                  ryn::kErrTimeout);
    }
    // An empty fault makes the comport answer normally again.
    rynsim::SetLinkFault(Carrier::kPci, 0, Link::kComport, {});
    rynsim::QueueWords(Carrier::kPci, 0, Link::kComport, {7});
    (*module)->ReadData(in.data(), 4, kRynLinkComport);
    // The word 7 arrives least significant byte first, so it lands in in[0].
    EXPECT_EQ(in[0], 7);
}

TEST_F(Transfers, TimeoutBeforeTheBoardCallWaitsIsCancelledAgain) {
    // The board call is still setting up when the time-out comes, so the first cancel finds
    // nothing to end; only a later one does.
    rynsim::SetLinkFault(Carrier::kPci, 0, Link::kComport,
                         {.neverAnswers = true, .setupUs = 40000});
    auto module = Open();
    (*module)->SetTimeout(2);
    uint32_t in = 0;
    EXPECT_EQ(ryntest::ThrownCode([&] { (*module)->ReadData(&in, 4, kRynLinkComport); }),
              ryn::kErrTimeout);
    size_t comportCancels = 0;
    for (const Call& call : Calls()) {
        // Adding the bool counts 1 for each comport cancel and 0 for everything else.
        comportCancels += call.kind == TraceKind::kCancel && call.link == Link::kComport;
    }
    // At least two cancels: the first finds nothing to end, and a later one ends the read.
    EXPECT_GE(comportCancels, 2u);
}

TEST_F(Transfers, CleanUpThatFailsOnceAfterAFailedTransferIsTriedAgain) {
    // The transfer fails (a board error, or its time-out), then the clean-up's first close or free
    // fails too. Given up after one try, the link would stay open and refuse every later transfer.
    const struct {
        const char* what;
        uint32_t link;
        uint32_t mode;
        rynsim::Operation cleanUp;
        bool timeout;
    } cases[] = {
        {"QLK close after a board error", kRynLinkQlk, 0, rynsim::Operation::kCloseTransfer, false},
        {"QLK close after a time-out", kRynLinkQlk, 0, rynsim::Operation::kCloseTransfer, true},
        {"QLK free after a board error", kRynLinkQlk, 0, rynsim::Operation::kFreeBuffer, false},
        {"channel close after a time-out", 0, kRynModeChannel, rynsim::Operation::kCloseTransfer,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rynsim::ResetWorld();
        rynsim::SetDriverBuffers(Carrier::kPci, 0, true);
        // A channel case uses channel 3, and a QLK case uses number 0, both for the fault and for
        // the later write.
        const Link link = c.mode == kRynModeChannel ? Link::kChannel : Link::kQlk;
        if (c.timeout) {
            rynsim::SetLinkFault(Carrier::kPci, 0, link, {.neverAnswers = true},
                                 c.mode == kRynModeChannel ? 3 : 0);
        } else {
            // In the board-error cases, the write itself fails once with 0x00050001; in the
            // time-out cases, the silent link makes the watchdog end it.
            rynsim::SetOperationError(Carrier::kPci, 0, rynsim::Operation::kTransferWrite,
                                      {.code = 0x00050001, .count = 1});
        }
        // The clean-up operation fails once with its own code, yet the caller must still see the
        // transfer's error: the time-out or 0x00050001.
        rynsim::SetOperationError(Carrier::kPci, 0, c.cleanUp, {.code = 0x000B0008, .count = 1});
        auto module = Open();
        (*module)->SetTimeout(30);
        const auto write = [&] {
            if (c.mode == kRynModeChannel) {
                (*module)->WriteChannel(m_data.data(), 8, kRynModeChannel, 3);
            } else {
                (*module)->WriteData(m_data.data(), 8, c.link);
            }
        };
        EXPECT_EQ(ryntest::ThrownCode(write), c.timeout ? ryn::kErrTimeout : 0x00050001u);
        EXPECT_EQ(rynsim::OpenTransferCount(Carrier::kPci, 0), 0u);
        EXPECT_EQ(rynsim::OutstandingBuffers(Carrier::kPci, 0), 0u);
        // The link serves again.
        rynsim::SetLinkFault(Carrier::kPci, 0, link, {}, c.mode == kRynModeChannel ? 3 : 0);
        rynsim::ClearTrace(Carrier::kPci, 0);
        write();
        EXPECT_EQ(Written(), std::vector<uint8_t>(m_data.begin(), m_data.begin() + 8));
    }
}

// Every error leaves the library as a plain copy of the record, whichever clean-up it went
// through: a caller's handler for the raising type would otherwise see it.
TEST_F(Transfers, ErrorsLeaveTheLibraryAsPlainRecords) {
    // The silent comport serves both time-out cases, and the single TransferRead failure serves
    // the QLK case.
    rynsim::SetLinkFault(Carrier::kPci, 0, Link::kComport, {.neverAnswers = true});
    rynsim::SetOperationError(Carrier::kPci, 0, rynsim::Operation::kTransferRead,
                              {.code = 0x00050004, .count = 1});
    auto module = Open();
    uint8_t in[8] = {};
    // The cases run in order on one object, so the time-out of 5 set by the first case is still in
    // force in the later ones.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"read time-out",
         [&] {
             (*module)->SetTimeout(5);
             (*module)->ReadData(in, 4, kRynLinkComport);
         }},
        {"register write time-out",
         [&] {
             // A per-byte latency far above the time-out makes the register write time out as
             // well.
             rynsim::SetLinkFault(Carrier::kPci, 0, Link::kComport,
                                  {.neverAnswers = true, .latencyUsPerByte = 400000});
             (*module)->WriteRegister(0x00010005);
         }},
        {"QLK board error", [&] { (*module)->ReadData(in, 8, kRynLinkQlk); }},
        {"configuration file missing", [&] { (*module)->ConfigureFPGA("missing.app", false); }},
    };
    for (const auto& [what, operation] : cases) {
        const ryntest::Thrown thrown = ryntest::WhatThrew(operation);
        // `raised` confirms that something was thrown at all, and `plain` that it left the library
        // as the bare record type.
        EXPECT_TRUE(thrown.raised) << what;
        EXPECT_TRUE(thrown.plain) << what << ": code " << std::hex << thrown.record.nCode;
    }
}

// CancelData on links 0 and 1, and CancelChannel in mode 0, each become one board cancel with the
// kind and channel shown; other links and modes send nothing.
TEST_F(Transfers, CancelsMapToTheBoardsCancelKinds) {
    auto module = Open();
    const struct {
        const char* what;
        std::function<void()> cancel;
        Call expected;
    } cases[] = {
        {"CancelData(0)",
         [&] { (*module)->CancelData(kRynLinkComport); },
         {TraceKind::kCancel, Link::kComport, 0, kAnyKind, 0}},
        {"CancelData(1)",
         [&] { (*module)->CancelData(kRynLinkQlk); },
         {TraceKind::kCancel, Link::kQlk, 0, 5, 0}},
        {"CancelChannel(0, 6)",
         [&] { (*module)->CancelChannel(kRynModeChannel, 6); },
         {TraceKind::kCancel, Link::kChannel, 6, 2, 0}},
    };
    for (const auto& c : cases) {
        // The trace is cleared before each cancel, so exactly one entry must appear.
        rynsim::ClearTrace(Carrier::kPci, 0);
        c.cancel();
        EXPECT_EQ(Calls(), std::vector<Call>{c.expected}) << c.what;
    }
    // Other links and modes cancel nothing.
    rynsim::ClearTrace(Carrier::kPci, 0);
    (*module)->CancelData(2);
    (*module)->CancelChannel(1, 6);
    EXPECT_TRUE(Calls().empty());

    // A cancel's own error passes on.
    rynsim::SetOperationError(Carrier::kPci, 0, rynsim::Operation::kCancel,
                              {.code = 0x00050002, .count = 1});
    // The board's code from the cancel reaches the caller unchanged.
    EXPECT_EQ(ryntest::ThrownCode([&] { (*module)->CancelData(kRynLinkQlk); }), 0x00050002u);
}

// Over USB, a read that never completes times out and cancels the USB link, and the link works
// again once it answers.
TEST_F(Transfers, UsbTransferTimesOutAndCancelsTheUsbLink) {
    rynsim::SetBoardCount(Carrier::kPci, 0);
    rynsim::SetBoardCount(Carrier::kUsb, 1);
    rynsim::SetLinkFault(Carrier::kUsb, 0, Link::kUsb, {.neverAnswers = true});
    auto module = Open();
    (*module)->SetTimeout(20);
    uint32_t in = 0;
    const ryntest::Thrown thrown =
        ryntest::WhatThrew([&] { (*module)->ReadData(&in, 4, kRynLinkQlk); });
    EXPECT_EQ(thrown.record.nCode, ryn::kErrTimeout);
    size_t usbCancels = 0;
    for (const rynsim::TraceEntry& entry : rynsim::Trace(Carrier::kUsb, 0)) {
        usbCancels += entry.kind == TraceKind::kCancel && entry.link == Link::kUsb;
    }
    // At least one cancel, since the watchdog may repeat its round before the read returns.
    EXPECT_GE(usbCancels, 1u);
    // The link serves again once the module answers.
    rynsim::SetLinkFault(Carrier::kUsb, 0, Link::kUsb, {});
    rynsim::QueueWords(Carrier::kUsb, 0, Link::kUsb, {0x0A0B0C0D});
    (*module)->ReadData(&in, 4, kRynLinkComport);
    EXPECT_EQ(in, 0x0A0B0C0Du);
}
