// SPDX-License-Identifier: GPL-3.0-or-later
// Captures of 8-bit samples read over the simulated carrier and stored in one or two files.
#include <numeric>

#include "AcquisitionFiles8.h"
#include "PageFlowFixture.h"

namespace {

using rynsim::Carrier;
using rynsim::Link;

// The tests drive the fixture's m_host and compare the lines it appends to m_log.text.
class AcquisitionFiles8Test : public PageFlowFixture {
protected:
    // Queues count bytes 0, 1, 2, ... (modulo 256) on the command port.
    static std::vector<uint8_t> QueueCounting(size_t count) {
        // The cast keeps i modulo 256, so for the first 256 bytes a stored value shows its
        // position in the stream.
        std::vector<uint8_t> bytes(count);
        for (size_t i = 0; i < count; ++i) {
            bytes[i] = static_cast<uint8_t>(i);
        }
        // Queued on PCI carrier 0's comport. The bytes are returned so stored values can be
        // compared with what was sent.
        rynsim::QueueBytes(Carrier::kPci, 0, Link::kComport, bytes);
        return bytes;
    }
};

TEST_F(AcquisitionFiles8Test, TwoFilesSplitTheBytePairs) {
    // Bytes alternate between channels: even positions go to the first file, odd positions to the
    // second.
    rynsim::QueueBytes(Carrier::kPci, 0, Link::kComport, {10, 20, 11, 21});
    // Asks for 4 bytes on the comport with none avoided. A result of 0 means both reads and stores
    // succeeded.
    EXPECT_EQ(zentrim::StoreTwoFiles8(*m_host, "dataA.txt", "dataB.txt", kRynLinkComport, 4, 0), 0);
    EXPECT_EQ(FileValues("dataA.txt"), (std::vector<uint32_t>{10, 11}));
    EXPECT_EQ(FileValues("dataB.txt"), (std::vector<uint32_t>{20, 21}));
    // Each step logs a heading and then Done, every line starting with CRLF: one read and then one
    // store per file.
    EXPECT_EQ(m_log.text,
              "\r\n\r\n* Read data from the host comport ...\r\nDone."
              "\r\n\r\n* Store data to file ...\r\nDone.\r\n\r\n* Store data to file ...\r\nDone.");
}

TEST_F(AcquisitionFiles8Test, AvoidedBytesAreDroppedFromTheFrontOfEachFile) {
    // 1030 bytes are 1024 kept plus 6 avoided, so the read drains the queue exactly.
    const std::vector<uint8_t> sent = QueueCounting(1030);
    ASSERT_EQ(zentrim::StoreOneFile8(*m_host, "data.txt", kRynLinkComport, 1024, 6), 0);
    const std::vector<uint32_t> one = FileValues("data.txt");
    ASSERT_EQ(one.size(), 1024u);
    // The first value stored is the byte at index 6; the last is the byte at index 1029.
    EXPECT_EQ(one.front(), sent[6]);
    EXPECT_EQ(one.back(), sent[1029]);
    // The port is empty: the read asked for the kept bytes plus the avoided ones.
    EXPECT_EQ(rynsim::PendingBytes(Carrier::kPci, 0, Link::kComport), 0u);

    QueueCounting(1030);
    ASSERT_EQ(zentrim::StoreTwoFiles8(*m_host, "a.txt", "b.txt", kRynLinkComport, 1024, 6), 0);
    const std::vector<uint32_t> a = FileValues("a.txt");
    const std::vector<uint32_t> b = FileValues("b.txt");
    // 1024 kept bytes split into pairs give 512 values per channel.
    ASSERT_EQ(a.size(), 512u);
    ASSERT_EQ(b.size(), 512u);
    // Three samples of each channel dropped: pair 3 is bytes 6 and 7.
    EXPECT_EQ(a.front(), 6u);
    EXPECT_EQ(b.front(), 7u);
    // The last pair is bytes 1028 and 1029.
    EXPECT_EQ(a.back(), sent[1028]);
    EXPECT_EQ(b.back(), sent[1029]);
}

TEST_F(AcquisitionFiles8Test, ImpossibleCountsAndUnknownLinksReadNothingAndWriteNoFile) {
    struct Case {
        bool twoFiles;
        uint32_t link;
        uint32_t bytes;
        uint32_t avoid;
        std::string line;
    };
    // A single byte cannot fill a pair in two-file mode, so it counts as no bytes. Unknown links
    // are printed in decimal. The sums 0x80000000 + 0x80000000 and 0xFFFFFFFF + 1 exceed 32 bits,
    // so they count as too many bytes.
    const Case cases[] = {
        {false, kRynLinkComport, 0, 0, zentrim::kNoBytesLine},
        {true, kRynLinkComport, 0, 4, zentrim::kNoBytesLine},
        {true, kRynLinkComport, 1, 0, zentrim::kNoBytesLine},
        {false, 2, 16, 0, "ERROR: Unknown host link 2"},
        {true, 0xFFFFFFFF, 16, 0, "ERROR: Unknown host link 4294967295"},
        {false, kRynLinkQlk, 0x80000000u, 0x80000000u, zentrim::kTooManyBytesLine},
        {true, kRynLinkComport, 0xFFFFFFFFu, 1, zentrim::kTooManyBytesLine},
    };
    // The trace is cleared so ReadsBegun counts only reads started by these cases.
    rynsim::ClearTrace(Carrier::kPci, 0);
    for (const Case& c : cases) {
        // Cleared for each case so the log holds only that case's error line.
        m_log.text.clear();
        const int result =
            c.twoFiles
                ? zentrim::StoreTwoFiles8(*m_host, "a.txt", "b.txt", c.link, c.bytes, c.avoid)
                : zentrim::StoreOneFile8(*m_host, "a.txt", c.link, c.bytes, c.avoid);
        EXPECT_EQ(result, 1) << c.line;
        // Exactly one line: the check fails before any read heading is logged.
        EXPECT_EQ(m_log.text, "\r\n" + c.line);
    }
    EXPECT_EQ(ReadsBegun(), 0u);
    EXPECT_FALSE(Exists("a.txt"));
    EXPECT_FALSE(Exists("b.txt"));
}

TEST_F(AcquisitionFiles8Test, AFailedStoreIsReportedOnceAndAFailedReadStoresNothing) {
    rynsim::QueueBytes(Carrier::kPci, 0, Link::kComport, {1, 2, 3, 4});
    // The first file's folder does not exist, so its store fails.
    EXPECT_EQ(zentrim::StoreTwoFiles8(*m_host, "no-such-dir/a.txt", "b.txt", kRynLinkComport, 4, 0),
              1);
    // The positions of find and rfind are equal only if the message occurs at most once. The next
    // check shows it does occur, at the end of the log.
    EXPECT_EQ(m_log.text.find("Failed to store data"), m_log.text.rfind("Failed to store data"));
    EXPECT_TRUE(m_log.text.ends_with("\r\nFailed to store data"));
    // The second channel is still stored.
    EXPECT_EQ(FileValues("b.txt"), (std::vector<uint32_t>{2, 4}));

    m_log.text.clear();
    rynsim::SetLinkFault(Carrier::kPci, 0, Link::kComport, {.neverAnswers = true});
    // The port never answers, so a new host with its own ReadTimeout is built and the read fails
    // instead of blocking.
    m_host = std::make_unique<zentrim::FlowAcquisitionHost>(m_generic->get(), m_log,
                                                            zentrim::ReadTimeout{50, 1});
    EXPECT_EQ(zentrim::StoreOneFile8(*m_host, "one.txt", kRynLinkComport, 8, 0), 1);
    EXPECT_NE(m_log.text.find("ERROR: Cannot read data:"), std::string::npos);
    // After a failed read, no store heading is logged and no file is written.
    EXPECT_EQ(m_log.text.find("Store data"), std::string::npos);
    EXPECT_FALSE(Exists("one.txt"));
}

}  // namespace
