// SPDX-License-Identifier: GPL-3.0-or-later
// Driver buffers and block transfers of the PCI carrier, and the board-level calls the trace
// records so that a caller's clean-up can be checked.
#include <cstring>

#include "DriverFixture.h"

namespace ryntest {
namespace {

using rynsim::Carrier;
using rynsim::Link;
using rynsim::TraceKind;

class TransferTest : public DriverTest {
protected:
    // The base set-up runs before OpenPci, and every test then reads the trace, counters and
    // buffer state that rynsim keeps for PCI board 0, so the calls made on m_board are expected to
    // be recorded there.
    void SetUp() override {
        DriverTest::SetUp();
        m_board = OpenPci();
    }
    IRynBoard* m_board = nullptr;
};

// Driver buffers start switched off, so the first allocation yields null. It is still traced, with
// driverBuffer false, which is what trace[0] checks. The test checks only the returned pointer and
// not what the call writes to out.
TEST_F(TransferTest, AllocateBufferReturnsNullUnlessDriverBuffersAreSwitchedOn) {
    uint32_t out = 0xFFFF;
    EXPECT_EQ(m_board->AllocateBuffer(64, 0, 0, &out), nullptr);

    rynsim::SetDriverBuffers(Carrier::kPci, 0, true);
    auto* buffer = static_cast<uint8_t*>(m_board->AllocateBuffer(64, 0, 0, &out));
    ASSERT_NE(buffer, nullptr);
    std::memset(buffer, 0xAB, 64);  // the whole buffer is usable
    // OutstandingBuffers counts the buffers handed out and not yet freed: one after the
    // allocation, none after the free.
    EXPECT_EQ(rynsim::OutstandingBuffers(Carrier::kPci, 0), 1u);
    m_board->FreeBuffer(buffer);
    EXPECT_EQ(rynsim::OutstandingBuffers(Carrier::kPci, 0), 0u);
    // Freeing what the driver did not hand out (again, or never) is refused.
    EXPECT_EQ(ThrownBy([&] { m_board->FreeBuffer(buffer); }).code, 0x000B0007u);

    // The four entries show that each board call is recorded: the null allocation, the real
    // allocation, the free, and the refused second free that throws.
    const std::vector<rynsim::TraceEntry> trace = rynsim::Trace(Carrier::kPci, 0);
    ASSERT_EQ(trace.size(), 4u);
    EXPECT_EQ(trace[0].kind, TraceKind::kAllocateBuffer);
    EXPECT_FALSE(trace[0].driverBuffer);
    EXPECT_TRUE(trace[1].driverBuffer);
    EXPECT_EQ(trace[1].bytes, 64u);
    EXPECT_EQ(trace[2].kind, TraceKind::kFreeBuffer);
}

TEST_F(TransferTest, OpenTransferRefusesWhatTheHardwareWould) {
    uint32_t word = 0;
    // One refused OpenTransfer per row, with the code its call must throw.
    struct Case {
        uint32_t kind;
        uint32_t channel;
        void* buffer;
        uint32_t bytes;
        uint32_t code;
    };
    const Case cases[] = {
        {7, 0, &word, 4, 0x000B0007},                      // no such kind
        {kRynTransferQlk, 1, &word, 4, 0x00050002},        // QLK has only channel 0
        {kRynTransferChannel, 16, &word, 4, 0x00050002},   // channel out of range
        {kRynTransferChannel, 1, nullptr, 4, 0x000B0007},  // no buffer
        {kRynTransferChannel, 1, &word, 0, 0x000B0007},    // nothing to move
    };
    // Each row is checked on its own, and the message names the kind and channel of a failing row.
    for (const Case& c : cases) {
        EXPECT_EQ(
            ThrownBy([&] { m_board->OpenTransfer(c.kind, c.channel, c.buffer, c.bytes); }).code,
            c.code)
            << "kind " << c.kind << " channel " << c.channel;
    }
    // A valid open of channel 1. While it stays open, opening the same kind and channel again is
    // refused with its own code.
    RynTransfer* open = m_board->OpenTransfer(kRynTransferChannel, 1, &word, 4);
    EXPECT_EQ(ThrownBy([&] { m_board->OpenTransfer(kRynTransferChannel, 1, &word, 4); }).code,
              0x00050005u);
    // Offset 2 plus 4 bytes reaches byte 6 of a 4-byte buffer, so the read is refused.
    EXPECT_EQ(ThrownBy([&] { m_board->TransferRead(open, 2, 4); }).code, 0x000B0007u)
        << "beyond the transfer's buffer";
    m_board->CloseTransfer(open);
    EXPECT_EQ(ThrownBy([&] { m_board->CloseTransfer(open); }).code, 0x000B0007u);
    // After the one successful close, no transfer is left open, even though the second close
    // threw.
    EXPECT_EQ(rynsim::OpenTransferCount(Carrier::kPci, 0), 0u);
}

TEST_F(TransferTest, TransfersMoveDataOnTheirOwnLinkAndTheTraceShowsEveryCall) {
    // Driver buffers are switched on so that AllocateBuffer returns real memory to read into.
    rynsim::SetDriverBuffers(Carrier::kPci, 0, true);
    rynsim::QueueBytes(Carrier::kPci, 0, Link::kQlk, {1, 2, 3, 4, 5, 6, 7, 8});

    // A QLK read the way the library does it: driver buffer, open, read at an offset, close, free.
    auto* buffer = static_cast<uint8_t*>(m_board->AllocateBuffer(8, 0, 0, nullptr));
    // A QLK transfer may only use channel 0. The full 8-byte buffer is bound to it, and later
    // reads address it by offset.
    RynTransfer* qlk = m_board->OpenTransfer(kRynTransferQlk, 0, buffer, 8);
    // Bytes 0–5 and then 6–7 are read, so the eight queued bytes fill the buffer in their queued
    // order.
    m_board->TransferRead(qlk, 0, 6);
    m_board->TransferRead(qlk, 6, 2);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 8),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    m_board->CloseTransfer(qlk);
    m_board->FreeBuffer(buffer);

    // A channel write: the data is received on that channel and decoded as nothing.
    const std::vector<uint8_t> data = LittleEndian(0x10030007);
    // OpenTransfer takes a non-const buffer. This one is only passed to TransferWrite.
    RynTransfer* channel =
        m_board->OpenTransfer(kRynTransferChannel, 4, const_cast<uint8_t*>(data.data()), 4);
    m_board->TransferWrite(channel, 0, 4);
    m_board->CloseTransfer(channel);
    // Cancel and ComportCancel are both traced as kCancel. Their link tells them apart: a channel
    // for entry 9, the comport for entry 10.
    m_board->Cancel(kRynTransferChannel, 4);
    m_board->ComportCancel(0);
    m_board->ResetModule();
    m_board->ResetCarrier();
    // Register 3 stays 0 and no command words are recorded.
    EXPECT_EQ(rynsim::Register(Carrier::kPci, 0, 3), 0);
    EXPECT_TRUE(rynsim::ReceivedCommandWords(Carrier::kPci, 0).empty());

    // Thirteen calls are expected, in call order. Buffer and transfer calls come first, then the
    // cancels and the two resets.
    const std::vector<rynsim::TraceEntry> trace = rynsim::Trace(Carrier::kPci, 0);
    const std::vector<TraceKind> kinds = {
        TraceKind::kAllocateBuffer, TraceKind::kOpenTransfer,  TraceKind::kRead,
        TraceKind::kRead,           TraceKind::kCloseTransfer, TraceKind::kFreeBuffer,
        TraceKind::kOpenTransfer,   TraceKind::kWrite,         TraceKind::kCloseTransfer,
        TraceKind::kCancel,         TraceKind::kCancel,        TraceKind::kResetModule,
        TraceKind::kResetCarrier};
    // The size is checked first so that indexing trace[i] in the loop cannot run past the end.
    ASSERT_EQ(trace.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(trace[i].kind, kinds[i]) << "entry " << i;
    }
    // Index map: 1 is the QLK open, 2 is its first read, 6 is the channel-4 open, 7 is the write
    // whose data is checked, and 9 and 10 are the two cancels.
    EXPECT_EQ(trace[1].transferKind, kRynTransferQlk);
    EXPECT_EQ(trace[1].link, Link::kQlk);
    EXPECT_EQ(trace[1].bytes, 8u);
    EXPECT_EQ(trace[2].link, Link::kQlk);
    EXPECT_EQ(trace[6].transferKind, kRynTransferChannel);
    EXPECT_EQ(trace[6].channel, 4u);
    EXPECT_EQ(trace[7].link, Link::kChannel);
    EXPECT_EQ(trace[7].channel, 4u);
    EXPECT_EQ(trace[7].data, data);
    EXPECT_EQ(trace[9].link, Link::kChannel);
    EXPECT_EQ(trace[9].transferKind, kRynTransferChannel);
    EXPECT_EQ(trace[9].channel, 4u);
    EXPECT_EQ(trace[10].link, Link::kComport);
    EXPECT_EQ(rynsim::Counters(Carrier::kPci, 0).resetModule, 1u);
    EXPECT_EQ(rynsim::Counters(Carrier::kPci, 0).resetCarrier, 1u);
}

}  // namespace
}  // namespace ryntest
