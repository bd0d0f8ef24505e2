// SPDX-License-Identifier: GPL-3.0-or-later
// Reads that find nothing to deliver block until data comes or a cancel from another thread ends
// them; a cancel reaches only the link it names and only a call that is blocked at that moment.
#include <atomic>
#include <exception>
#include <thread>

#include "DriverFixture.h"

namespace ryntest {
namespace {

using rynsim::Carrier;
using rynsim::Link;

// How long WaitUntilBlocked waits for the reader to block; if it never blocks, the ASSERT fails
// instead of hanging the test.
constexpr uint32_t kBlockTimeoutMs = 5000;

// One link of a board: a blocking read of four bytes, its cancel, and the code the read then
// throws.
struct BlockingLink {
    const char* name;
    Carrier carrier;
    Link link;
    // Selects the DMA channel for the Channel link and the simulated channel for queueing and
    // waiting; the other links use 0.
    uint32_t channel;
    // The error code the cancelled read must throw; the two PCI transfer links share one code.
    uint32_t cancelCode;
};

// Each entry becomes one instance of every parameterized test, named by its name field.
const BlockingLink kLinks[] = {
    {"Comport", Carrier::kPci, Link::kComport, 0, 0x00020002},
    {"Qlk", Carrier::kPci, Link::kQlk, 0, 0x00050004},
    {"Channel3", Carrier::kPci, Link::kChannel, 3, 0x00050004},
    {"Usb", Carrier::kUsb, Link::kUsb, 0, 0x000B0004},
};

// Lets gtest print a parameter by its name instead of its raw bytes.
void PrintTo(const BlockingLink& link, std::ostream* out) {
    *out << link.name;
}

class BlockingReadTest : public DriverTest, public ::testing::WithParamInterface<BlockingLink> {
protected:
    // The USB carrier needs its board count set before a board can be opened; the PCI board is
    // opened without it.
    void SetUp() override {
        DriverTest::SetUp();
        if (GetParam().carrier == Carrier::kPci) {
            m_pci = OpenPci();
        } else {
            rynsim::SetBoardCount(Carrier::kUsb, 1);
            m_usb = OpenUsb();
        }
    }

    // Reads four bytes over the link, as the module library does for this kind of link.
    uint32_t Read() {
        uint32_t word = 0;
        const BlockingLink& link = GetParam();
        switch (link.link) {
            case Link::kComport:
                m_pci->ComportRead(&word, 4);
                break;
            case Link::kUsb:
                m_usb->Read(&word, 4);
                break;
            // QLK and Channel reads go through a transfer object, opened for this one read.
            default: {
                const uint32_t kind =
                    link.link == Link::kQlk ? kRynTransferQlk : kRynTransferChannel;
                RynTransfer* transfer = m_pci->OpenTransfer(kind, link.channel, &word, 4);
                // The failure is held so CloseTransfer runs even when a cancel ends the read; it
                // is then rethrown, so a later Read opens a fresh transfer.
                std::exception_ptr failure;
                try {
                    m_pci->TransferRead(transfer, 0, 4);
                } catch (...) {
                    failure = std::current_exception();
                }
                m_pci->CloseTransfer(transfer);
                if (failure) {
                    std::rethrow_exception(failure);
                }
            }
        }
        return word;
    }

    // The comport cancel names port 0; the transfer links are cancelled by kind and channel.
    void Cancel() {
        const BlockingLink& link = GetParam();
        switch (link.link) {
            case Link::kComport:
                m_pci->ComportCancel(0);
                break;
            case Link::kUsb:
                m_usb->Cancel();
                break;
            default:
                m_pci->Cancel(link.link == Link::kQlk ? kRynTransferQlk : kRynTransferChannel,
                              link.channel);
        }
    }

    bool WaitUntilBlocked() {
        const BlockingLink& link = GetParam();
        return rynsim::WaitUntilBlocked(link.carrier, 0, link.link, kBlockTimeoutMs, link.channel);
    }

    void Queue(uint32_t word) {
        const BlockingLink& link = GetParam();
        rynsim::QueueWords(link.carrier, 0, link.link, {word}, link.channel);
    }

    IRynBoard* m_pci = nullptr;
    IRynUsbBoard* m_usb = nullptr;
};

// The reader stores what its read threw, and join makes that store visible before it is checked.
TEST_P(BlockingReadTest, CancelFromAnotherThreadEndsTheBlockedRead) {
    Thrown thrown;
    std::thread reader([&] { thrown = ThrownBy([&] { Read(); }); });
    ASSERT_TRUE(WaitUntilBlocked());
    Cancel();
    reader.join();
    EXPECT_EQ(thrown.code, GetParam().cancelCode);
    EXPECT_FALSE(thrown.text.empty());

    // The link is usable again at once.
    Queue(0x12345678);
    EXPECT_EQ(Read(), 0x12345678u);
}

TEST_P(BlockingReadTest, DataArrivingWakesTheBlockedRead) {
    uint32_t word = 0;
    std::thread reader([&] { word = Read(); });
    ASSERT_TRUE(WaitUntilBlocked());
    Queue(0xA5A5A5A5);
    reader.join();
    EXPECT_EQ(word, 0xA5A5A5A5u);
}

// Two cancels with no read running must both find nothing; the read that follows must still block.
TEST_P(BlockingReadTest, CancelWithNothingBlockedDoesNotPoisonTheNextRead) {
    Cancel();
    Cancel();
    std::atomic<bool> done{false};
    uint32_t word = 0;
    Thrown thrown;
    std::thread reader([&] {
        thrown = ThrownBy([&] { word = Read(); });
        done = true;
    });
    ASSERT_TRUE(WaitUntilBlocked());
    // Checked only after the reader is seen blocked, so a read ended by an old cancel would
    // already have set done.
    EXPECT_FALSE(done) << "an earlier cancel ended a read that began after it";
    Queue(0x0BADCAFE);
    reader.join();
    EXPECT_EQ(thrown.code, 0u);
    EXPECT_EQ(word, 0x0BADCAFEu);
}

INSTANTIATE_TEST_SUITE_P(EveryLink, BlockingReadTest, ::testing::ValuesIn(kLinks),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(DriverTest, AnAnswerWakesAReadBlockedBeforeTheCommandWasSent) {
    IRynBoard* board = OpenPci();
    rynsim::SetRegister(Carrier::kPci, 0, 0x21, 0x4321);
    uint32_t answer = 0;
    std::thread reader([&] { answer = ReadWord(board); });
    ASSERT_TRUE(rynsim::WaitUntilBlocked(Carrier::kPci, 0, Link::kComport, kBlockTimeoutMs));
    SendWord(board, 0x20210000);
    reader.join();
    // The answer carries the register number in its high half and the value in its low half: 0x21
    // and 0x4321 give 0x00214321.
    EXPECT_EQ(answer, 0x00214321u);
}

// The library's watchdog cancels the comport and then the QLK link; the second cancel must not
// reach anything else, and a cancel of another link leaves a blocked read alone.
TEST_F(DriverTest, CancelOfOneLinkLeavesReadsOnOtherLinksBlocked) {
    IRynBoard* board = OpenPci();
    std::atomic<bool> done{false};
    uint32_t word = 0;
    std::thread reader([&] {
        word = ReadWord(board);
        done = true;
    });
    ASSERT_TRUE(rynsim::WaitUntilBlocked(Carrier::kPci, 0, Link::kComport, kBlockTimeoutMs));
    // Neither cancel names the comport, so the blocked read must still be counted and not done.
    board->Cancel(kRynTransferQlk, 0);
    board->Cancel(kRynTransferChannel, 1);
    EXPECT_EQ(rynsim::BlockedOperations(Carrier::kPci, 0, Link::kComport), 1u);
    EXPECT_FALSE(done);
    rynsim::QueueWords(Carrier::kPci, 0, Link::kComport, {7});
    reader.join();
    EXPECT_EQ(word, 7u);
}

TEST_F(DriverTest, AReadTakesAllItsBytesAtOnceOrWaits) {
    IRynBoard* board = OpenPci();
    // Three bytes wait while six are asked for; the read must block without taking them.
    rynsim::QueueBytes(Carrier::kPci, 0, Link::kComport, {1, 2, 3});
    std::vector<uint8_t> data(6);
    std::thread reader([&] { board->ComportRead(data.data(), 6); });
    ASSERT_TRUE(rynsim::WaitUntilBlocked(Carrier::kPci, 0, Link::kComport, kBlockTimeoutMs));
    EXPECT_EQ(rynsim::PendingBytes(Carrier::kPci, 0, Link::kComport), 3u)
        << "a waiting read must not swallow part of the FIFO";
    rynsim::QueueBytes(Carrier::kPci, 0, Link::kComport, {4, 5, 6, 7});
    reader.join();
    EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    // Seven bytes were queued and six read, leaving one behind.
    EXPECT_EQ(rynsim::PendingBytes(Carrier::kPci, 0, Link::kComport), 1u);
}

}  // namespace
}  // namespace ryntest
