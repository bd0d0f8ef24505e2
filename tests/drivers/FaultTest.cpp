// SPDX-License-Identifier: GPL-3.0-or-later
// Faults switched on per board and per link: a link that never answers, latency, an error thrown
// from a chosen operation, a cancel that throws, a board that disappears.
#include <atomic>
#include <functional>
#include <thread>

#include "DriverFixture.h"

namespace ryntest {
namespace {

using rynsim::Carrier;
using rynsim::Link;
using rynsim::Operation;

// How long Blocked waits for the simulator to report a waiting call before it gives up.
constexpr uint32_t kBlockTimeoutMs = 5000;

class FaultTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        // Gives the USB carrier its board 0 before OpenUsb opens it. Every FaultTest has both a
        // PCI board and a USB board open.
        rynsim::SetBoardCount(Carrier::kUsb, 1);
        m_board = OpenPci();
        m_usb = OpenUsb();
    }

    bool Blocked(Link link, uint32_t channel = 0) {
        // Only Link::kUsb belongs to the USB carrier; every other link is looked up on the PCI
        // carrier. Both always use board 0. `channel` picks the channel when the link is
        // Link::kChannel.
        const Carrier carrier = link == Link::kUsb ? Carrier::kUsb : Carrier::kPci;
        return rynsim::WaitUntilBlocked(carrier, 0, link, kBlockTimeoutMs, channel);
    }

    IRynBoard* m_board = nullptr;
    IRynUsbBoard* m_usb = nullptr;
};

TEST_F(FaultTest, ALinkThatNeverAnswersHoldsReadsAndWritesUntilCancelled) {
    // With neverAnswers set, the word queued next stays in the simulator instead of reaching the
    // read.
    rynsim::SetLinkFault(Carrier::kPci, 0, Link::kComport, {.neverAnswers = true});
    rynsim::QueueWords(Carrier::kPci, 0, Link::kComport, {0x11111111});

    Thrown read;
    std::thread reader([&] { read = ThrownBy([&] { ReadWord(m_board); }); });
    // Cancelling only after the read is seen waiting makes sure the cancel ends a blocked read
    // rather than arriving before the read starts.
    ASSERT_TRUE(Blocked(Link::kComport)) << "a waiting word must not be delivered";
    m_board->ComportCancel(0);
    reader.join();
    // The same code ComportReadEndedByCancel expects for a cancelled comport read.
    EXPECT_EQ(read.code, 0x00020002u);

    Thrown write;
    // Sends 0x10030009, which writes 9 to register 3.
    std::thread writer([&] { write = ThrownBy([&] { WriteRegister(m_board, 3, 9); }); });
    ASSERT_TRUE(Blocked(Link::kComport));
    m_board->ComportCancel(0);
    writer.join();
    EXPECT_EQ(write.code, 0x00020001u);
    EXPECT_EQ(write.text, "The comport write operation was cancelled.");
    EXPECT_EQ(rynsim::Register(Carrier::kPci, 0, 3), 0) << "a cancelled write delivered nothing";

    // Healthy again: the word that waited all along is still there.
    rynsim::SetLinkFault(Carrier::kPci, 0, Link::kComport, {});
    // Clearing the fault with {} lets the word queued before the cancelled read come through to
    // this later read.
    EXPECT_EQ(ReadWord(m_board), 0x11111111u);
}

TEST_F(FaultTest, NeverAnswersIsPerLink) {
    // The fault covers channel 2 of the channel link only. The comport on the same board stays
    // healthy.
    rynsim::SetLinkFault(Carrier::kPci, 0, Link::kChannel, {.neverAnswers = true}, 2);
    uint32_t word = 0x55;
    RynTransfer* transfer = m_board->OpenTransfer(kRynTransferChannel, 2, &word, 4);
    Thrown thrown;
    std::thread writer([&] { thrown = ThrownBy([&] { m_board->TransferWrite(transfer, 0, 4); }); });
    ASSERT_TRUE(Blocked(Link::kChannel, 2));
    // The comport of the same board works meanwhile.
    WriteRegister(m_board, 4, 4);
    // The answer carries the address in the high half and the value in the low half: register 4
    // holding 4 reads 0x00040004.
    EXPECT_EQ(ReadRegister(m_board, 4), 0x00040004u);
    // A channel transfer is ended with Cancel(kind, channel), not with ComportCancel.
    m_board->Cancel(kRynTransferChannel, 2);
    writer.join();
    // The transfer is closed only after the writer has joined, so the write never runs on a closed
    // transfer.
    m_board->CloseTransfer(transfer);
    EXPECT_EQ(thrown.code, 0x00050004u);
}

TEST_F(FaultTest, LatencyDelaysATransferThatACancelCanEnd) {
    // At one second per byte, the 4-byte write would take four seconds. That is long enough for
    // Blocked to see it and for the cancel to end it first.
    rynsim::SetLinkFault(Carrier::kUsb, 0, Link::kUsb, {.latencyUsPerByte = 1000000});
    Thrown thrown;
    // 0x10050001 writes the value 1 to register 5.
    const std::vector<uint8_t> word = LittleEndian(0x10050001);
    std::thread writer([&] { thrown = ThrownBy([&] { m_usb->Write(word.data(), 4); }); });
    ASSERT_TRUE(Blocked(Link::kUsb)) << "a slow write is in progress";
    m_usb->Cancel();
    writer.join();
    EXPECT_EQ(thrown.code, 0x000B0004u);
    EXPECT_EQ(rynsim::Register(Carrier::kUsb, 0, 5), 0);

    // A short latency only delays: the data arrives whole.
    rynsim::SetLinkFault(Carrier::kUsb, 0, Link::kUsb, {.latencyUsPerByte = 10});
    // At 10 µs per byte, the four bytes take about 40 µs and register 5 becomes 1.
    m_usb->Write(word.data(), 4);
    EXPECT_EQ(rynsim::Register(Carrier::kUsb, 0, 5), 1);
}

// Each case pairs the operation that gets the injected error with a call that performs it once.
// The name becomes the test name suffix.
struct InjectedCase {
    const char* name;
    Operation operation;
    std::function<void(IRynBoard*, IRynUsbBoard*)> call;
};

// Each call supplies what its operation needs to succeed when no error is injected. The read cases
// queue a word first so they do not block.
const InjectedCase kInjected[] = {
    {"ComportRead", Operation::kComportRead,
     [](IRynBoard* b, IRynUsbBoard*) {
         rynsim::QueueWords(Carrier::kPci, 0, Link::kComport, {0});
         uint32_t w = 0;
         b->ComportRead(&w, 4);
     }},
    {"ComportWrite", Operation::kComportWrite,
     [](IRynBoard* b, IRynUsbBoard*) {
         uint32_t w = 0x10010001;
         b->ComportWrite(&w, 4);
     }},
    {"ComportCancel", Operation::kComportCancel,
     [](IRynBoard* b, IRynUsbBoard*) { b->ComportCancel(0); }},
    {"ResetModule", Operation::kResetModule, [](IRynBoard* b, IRynUsbBoard*) { b->ResetModule(); }},
    {"ResetCarrier", Operation::kResetCarrier,
     [](IRynBoard* b, IRynUsbBoard*) { b->ResetCarrier(); }},
    {"AllocateBuffer", Operation::kAllocateBuffer,
     [](IRynBoard* b, IRynUsbBoard*) { b->AllocateBuffer(16, 0, 0, nullptr); }},
    {"OpenTransfer", Operation::kOpenTransfer,
     [](IRynBoard* b, IRynUsbBoard*) {
         // Static storage gives the transfer buffer the same address on every call of the lambda.
         static uint32_t w = 0;
         b->CloseTransfer(b->OpenTransfer(kRynTransferQlk, 0, &w, 4));
     }},
    {"TransferRead", Operation::kTransferRead,
     [](IRynBoard* b, IRynUsbBoard*) {
         static uint32_t w = 0;
         rynsim::QueueWords(Carrier::kPci, 0, Link::kQlk, {0});
         RynTransfer* t = b->OpenTransfer(kRynTransferQlk, 0, &w, 4);
         // The error is caught so that CloseTransfer runs on both paths. It is then raised again
         // with the same code and text for ThrownBy in Call().
         const Thrown thrown = ThrownBy([&] { b->TransferRead(t, 0, 4); });
         b->CloseTransfer(t);
         if (thrown.code != 0) {
             RaiseRynError(thrown.code, "test", 0, thrown.text.c_str());
         }
     }},
    {"Cancel", Operation::kCancel, [](IRynBoard* b, IRynUsbBoard*) { b->Cancel(5, 0); }},
    {"UsbRead", Operation::kUsbRead,
     [](IRynBoard*, IRynUsbBoard* u) {
         rynsim::QueueWords(Carrier::kUsb, 0, Link::kUsb, {0});
         uint32_t w = 0;
         u->Read(&w, 4);
     }},
    {"UsbWrite", Operation::kUsbWrite,
     [](IRynBoard*, IRynUsbBoard* u) {
         uint32_t w = 0x10010001;
         u->Write(&w, 4);
     }},
    {"UsbCancel", Operation::kUsbCancel, [](IRynBoard*, IRynUsbBoard* u) { u->Cancel(); }},
};

void PrintTo(const InjectedCase& injected, std::ostream* out) {
    *out << injected.name;
}

class InjectedErrorTest : public FaultTest, public ::testing::WithParamInterface<InjectedCase> {
protected:
    // Only the three USB operations are injected on the USB carrier; all the others go to the PCI
    // carrier.
    Carrier CarrierOf() const {
        const Operation op = GetParam().operation;
        return op == Operation::kUsbRead || op == Operation::kUsbWrite ||
                       op == Operation::kUsbCancel
                   ? Carrier::kUsb
                   : Carrier::kPci;
    }
    Thrown Call() {
        return ThrownBy([&] { GetParam().call(m_board, m_usb); });
    }
};

TEST_P(InjectedErrorTest, ThrowsTheChosenCodeAndTextOnTheChosenCalls) {
    rynsim::OperationError error;
    error.code = 0x000B0008;
    error.text = "Injected by the test";
    // With skip 1 and count 2, the first call passes, the second and third throw, and the fourth
    // passes again.
    error.skip = 1;
    error.count = 2;
    rynsim::SetOperationError(CarrierOf(), 0, GetParam().operation, error);

    EXPECT_EQ(Call().code, 0u) << "the first call is skipped";
    const Thrown second = Call();
    EXPECT_EQ(second.code, 0x000B0008u);
    EXPECT_EQ(second.text, "Injected by the test");
    EXPECT_EQ(Call().code, 0x000B0008u);
    EXPECT_EQ(Call().code, 0u) << "two failures were asked for";
}

TEST_P(InjectedErrorTest, WithoutATextTheCodeTableGivesIt) {
    // Only a code is given: the thrown text then comes from the driver's code table, where
    // 0x000E0004 reads "Read failed".
    rynsim::SetOperationError(CarrierOf(), 0, GetParam().operation, {.code = 0x000E0004});
    const Thrown thrown = Call();
    EXPECT_EQ(thrown.code, 0x000E0004u);
    EXPECT_EQ(thrown.text, "Read failed");
    rynsim::ClearOperationError(CarrierOf(), 0, GetParam().operation);
    EXPECT_EQ(Call().code, 0u);
}

INSTANTIATE_TEST_SUITE_P(Operations, InjectedErrorTest, ::testing::ValuesIn(kInjected),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(FaultTest, ACancelThatThrowsCancelsOnlyWhenAskedToActFirst) {
    // Atomic because the reader thread sets it while the test thread reads it.
    std::atomic<bool> done{false};
    Thrown read;
    std::thread reader([&] {
        read = ThrownBy([&] { ReadWord(m_board); });
        done = true;
    });
    ASSERT_TRUE(Blocked(Link::kComport));

    // Without actFirst, the injected error is thrown before the cancel acts. The read stays
    // blocked, which the count of 1 and `done` still false confirm.
    rynsim::SetOperationError(Carrier::kPci, 0, Operation::kComportCancel,
                              {.code = 0x000B0008, .count = 1});
    EXPECT_EQ(ThrownBy([&] { m_board->ComportCancel(0); }).code, 0x000B0008u);
    EXPECT_EQ(rynsim::BlockedOperations(Carrier::kPci, 0, Link::kComport), 1u);
    EXPECT_FALSE(done) << "a cancel that failed must not cancel";

    rynsim::SetOperationError(Carrier::kPci, 0, Operation::kComportCancel,
                              {.code = 0x000B0008, .count = 1, .actFirst = true});
    EXPECT_EQ(ThrownBy([&] { m_board->ComportCancel(0); }).code, 0x000B0008u);
    reader.join();
    EXPECT_EQ(read.code, 0x00020002u);
}

TEST_F(FaultTest, ABoardThatDisappearsFailsEveryCallAndWakesBlockedOnes) {
    Thrown blocked;
    std::thread reader([&] { blocked = ThrownBy([&] { ReadWord(m_board); }); });
    ASSERT_TRUE(Blocked(Link::kComport));
    // Marking the board gone wakes the blocked read with 0x000B0003, the same code every later
    // call on that board throws.
    rynsim::SetBoardGone(Carrier::kPci, 0, true);
    reader.join();
    EXPECT_EQ(blocked.code, 0x000B0003u);

    uint32_t word = 0;
    const std::vector<std::function<void()>> calls = {
        [&] { m_board->ResetModule(); },
        [&] { m_board->ResetCarrier(); },
        [&] { m_board->ComportWrite(&word, 4); },
        [&] { m_board->ComportRead(&word, 4); },
        [&] { m_board->ComportCancel(0); },
        [&] { m_board->AllocateBuffer(4, 0, 0, nullptr); },
        [&] { m_board->OpenTransfer(kRynTransferQlk, 0, &word, 4); },
        [&] { m_board->Cancel(kRynTransferQlk, 0); },
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        // The index in the message identifies which of the eight calls did not fail as expected.
        EXPECT_EQ(ThrownBy(calls[i]).code, 0x000B0003u) << "call " << i;
    }
    // Its driver no longer has its information: the query answers as the board's own calls do.
    RynBoardInfo info{};
    EXPECT_EQ(ThrownBy([&] { m_drivers.rynGetBoardInfo(0, &info); }).code, 0x000B0003u);
    // The other carrier's board is not affected.
    EXPECT_EQ(ThrownBy([&] { m_usb->Reset(); }).code, 0u);
    // usbGetBoardInfo returns 1 for a board that is present.
    EXPECT_EQ(m_drivers.usbGetBoardInfo(0, &info), 1);

    // Bringing the board back restores both the comport and the driver's board query.
    rynsim::SetBoardGone(Carrier::kPci, 0, false);
    WriteRegister(m_board, 6, 6);
    EXPECT_EQ(ReadRegister(m_board, 6), 0x00060006u);
    EXPECT_EQ(m_drivers.rynGetBoardInfo(0, &info), 1);
}

}  // namespace
}  // namespace ryntest
