// SPDX-License-Identifier: GPL-3.0-or-later
// The acquisition operations every page shares: channel file names, the one- and two-file
// stores with their byte arithmetic at the edges, and a capture from the simulated module.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AcquisitionFiles.h"
#include "ScratchDir.h"
#include "SimFixture.h"

namespace {

using rynsim::Carrier;
using rynsim::Link;

// Reads give a counting byte pattern of exactly the requested size; a streamed capture's sink
// keeps every byte it is given and, at its end, stores each channel's kept elements as the shape
// picks them, so that the flows' byte arithmetic shows.
class FakeHost : public zentrim::IAcquisitionHost {
public:
    // One recorded StoreData call: the file name, a copy of the bytes and the bits per sample.
    struct Store {
        std::string file;
        std::vector<uint8_t> bytes;
        uint32_t bits;
    };
    // Records the size and link of every request, even failing ones. With readFails set it returns
    // 1 and leaves the buffer untouched. Otherwise byte i is received[i] while that exists, and i
    // truncated to a byte after that.
    int ReadData(void* buffer, uint32_t bytes, uint32_t link) override {
        reads.push_back(bytes);
        links.push_back(link);
        if (readFails) {
            return 1;
        }
        auto* out = static_cast<uint8_t*>(buffer);
        for (uint32_t i = 0; i < bytes; ++i) {
            out[i] = i < received.size() ? received[i] : static_cast<uint8_t>(i);
        }
        return 0;
    }
    // Keeps a copy of the bytes so tests can inspect them after the caller's buffer is gone.
    // Returns 1 only for failingFile.
    int StoreData(const char* file, const void* buffer, uint32_t bytes,
                  uint32_t bitsPerSample) override {
        const auto* in = static_cast<const uint8_t*>(buffer);
        stores.push_back({file, std::vector<uint8_t>(in, in + bytes), bitsPerSample});
        return file == failingFile ? 1 : 0;
    }
    void AddLog(const std::string& text) override { log.push_back(text); }
    std::unique_ptr<zentrim::CaptureSink> MakeSink(const zentrim::CaptureShape& shape,
                                                   const std::vector<std::string>& files) override;

    // Bytes returned at the start of each read, in place of the counting pattern.
    std::vector<uint8_t> received;
    bool readFails = false;
    std::string failingFile;
    std::vector<uint32_t> reads;
    std::vector<uint32_t> links;
    std::vector<Store> stores;
    std::vector<std::string> log;

private:
    class Sink;
};

// Collects a streamed capture in memory, then cuts each channel's elements out of it with the
// shape's layout.
class FakeHost::Sink final : public zentrim::CaptureSink {
public:
    Sink(FakeHost& host, const zentrim::CaptureShape& shape, std::vector<std::string> files)
        : m_host(host), m_shape(shape), m_files(std::move(files)) {}
    // Each offset must equal the bytes taken so far: blocks arrive in order, with no gap or
    // overlap.
    void Take(uint64_t offset, const uint8_t* data, size_t bytes) override {
        EXPECT_EQ(offset, m_read.size());  // blocks come in order
        m_read.insert(m_read.end(), data, data + bytes);
    }
    // Channel c's element i starts at skipBytes + i * UnitBytes + c * elementBytes. For example,
    // with skip 8, a 4-byte unit and 2-byte elements, channel 1's element 1 starts at 8 + 4 + 2 =
    // 14.
    int Finish(zentrim::IAcquisitionHost& host) override {
        EXPECT_EQ(&host, &m_host);
        int result = 0;
        const uint64_t unit = m_shape.UnitBytes();
        for (size_t c = 0; c < m_files.size(); ++c) {
            std::vector<uint8_t> kept;
            for (uint64_t i = 0; i < m_shape.elements; ++i) {
                const uint64_t at = m_shape.skipBytes + i * unit + c * m_shape.elementBytes;
                EXPECT_LE(at + m_shape.elementBytes, m_read.size());  // within what was read
                kept.insert(
                    kept.end(), m_read.begin() + static_cast<std::ptrdiff_t>(at),
                    m_read.begin() + static_cast<std::ptrdiff_t>(at + m_shape.elementBytes));
            }
            m_host.stores.push_back({m_files[c], kept, m_shape.sampleBits});
            // Results are ORed, so one failing file makes the result 1 while every channel is
            // still recorded.
            result |= m_files[c] == m_host.failingFile ? 1 : 0;
        }
        return result;
    }

private:
    FakeHost& m_host;
    zentrim::CaptureShape m_shape;
    std::vector<std::string> m_files;
    std::vector<uint8_t> m_read;
};

std::unique_ptr<zentrim::CaptureSink> FakeHost::MakeSink(const zentrim::CaptureShape& shape,
                                                         const std::vector<std::string>& files) {
    return std::make_unique<Sink>(*this, shape, files);
}

// Four bytes per word, lowest first, as a little-endian module sends them.
std::vector<uint8_t> LittleEndian(const std::vector<uint32_t>& words) {
    std::vector<uint8_t> bytes;
    for (uint32_t word : words) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<uint8_t>(word >> shift));
        }
    }
    return bytes;
}

// Reads byte pairs as 16-bit values in the host's byte order. A trailing odd byte is dropped.
std::vector<uint16_t> Elements(const std::vector<uint8_t>& bytes) {
    std::vector<uint16_t> elements(bytes.size() / 2);
    std::memcpy(elements.data(), bytes.data(), elements.size() * 2);
    return elements;
}

// The letter goes before the first dot of the last path component, or at the end if there is none.
// Dots in folder names, with either separator, are ignored. A leading dot, as in .hidden, also
// takes the letter before it.
TEST(ChannelFileNamesTest, PutsTheLetterAtTheFirstDotOfTheFileOwnName) {
    const struct {
        const char* name;
        const char* a;
        const char* b;
    } cases[] = {
        {"data.txt", "dataA.txt", "dataB.txt"},
        {"capture", "captureA", "captureB"},
        {"C:\\cap\\data.txt", "C:\\cap\\dataA.txt", "C:\\cap\\dataB.txt"},
        {"C:\\my.dir\\data.txt", "C:\\my.dir\\dataA.txt", "C:\\my.dir\\dataB.txt"},
        {"/home/first.last/run.1.txt", "/home/first.last/runA.1.txt",
         "/home/first.last/runB.1.txt"},
        {"~/.local/capture", "~/.local/captureA", "~/.local/captureB"},
        {"dir/.hidden", "dir/A.hidden", "dir/B.hidden"},
        {"", "A", "B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const zentrim::ChannelFiles files = zentrim::ChannelFileNames(c.name);
        EXPECT_EQ(files.a, c.a);
        EXPECT_EQ(files.b, c.b);
    }
}

TEST(StoreOneFile16Test, ReadsKeptPlusAvoidedBytesAndDropsWholeWords) {
    // skippedBytes is where the stored bytes begin in the counting pattern: the avoided count
    // rounded down to whole 4-byte words. So 7 gives 4 and 3 gives 0, while the read still asks
    // for bytes + avoid.
    const struct {
        uint32_t bytes, avoid, skippedBytes;
    } cases[] = {{1024, 0, 0}, {1024, 8, 8}, {1024, 7, 4}, {5, 3, 0}, {1, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " + " << c.avoid);
        FakeHost host;
        EXPECT_EQ(zentrim::StoreOneFile16(host, "data.txt", kRynLinkQlk, c.bytes, c.avoid), 0);
        EXPECT_EQ(host.reads, std::vector<uint32_t>{c.bytes + c.avoid});
        EXPECT_EQ(host.links, std::vector<uint32_t>{kRynLinkQlk});
        ASSERT_EQ(host.stores.size(), 1u);
        EXPECT_EQ(host.stores[0].file, "data.txt");
        // The 16-bit stores always report 14 bits per sample.
        EXPECT_EQ(host.stores[0].bits, 14u);
        // Whole 16-bit elements: a trailing odd byte holds no sample.
        ASSERT_EQ(host.stores[0].bytes.size(), c.bytes / 2 * 2);
        if (!host.stores[0].bytes.empty()) {
            // Byte n of the pattern is n, so the first stored byte shows where storing began.
            EXPECT_EQ(host.stores[0].bytes[0], c.skippedBytes);  // the counting pattern's offset
        }
        EXPECT_TRUE(host.log.empty());
    }
}

TEST(StoreTwoFiles16Test, SplitsEachWordIntoChannelALowAndChannelBHigh) {
    FakeHost host;
    // Avoiding 8 bytes skips the first two words. The first file then gets the low halves of the
    // last two words, 0x0002 and 0xFFFF; the second gets the high halves, 0xBBBB and 0x0003.
    host.received = LittleEndian({0xAAAA0001, 0x12345678, 0xBBBB0002, 0x0003FFFF});
    EXPECT_EQ(zentrim::StoreTwoFiles16(host, "a.txt", "b.txt", kRynLinkComport, 8, 8), 0);
    // One read of 8 kept plus 8 avoided bytes.
    EXPECT_EQ(host.reads, std::vector<uint32_t>{16});
    ASSERT_EQ(host.stores.size(), 2u);
    EXPECT_EQ(host.stores[0].file, "a.txt");
    EXPECT_EQ(host.stores[1].file, "b.txt");
    EXPECT_EQ(Elements(host.stores[0].bytes), (std::vector<uint16_t>{0x0002, 0xFFFF}));
    EXPECT_EQ(Elements(host.stores[1].bytes), (std::vector<uint16_t>{0xBBBB, 0x0003}));
    EXPECT_EQ(host.stores[0].bits, 14u);
}

TEST(StoreTwoFiles16Test, OddAndUnalignedCountsStayWithinTheReceivedWords) {
    // bytes, avoid -> bytes of whole elements stored per channel
    const struct {
        // Only whole 4-byte words of the requested count are split, each giving 2 bytes per
        // channel. So 1023 bytes hold 255 words, giving 510, and 3 bytes hold none even with 5
        // avoided.
        uint32_t bytes, avoid, perChannel;
    } cases[] = {{1024, 0, 512}, {1023, 0, 510}, {1, 0, 0}, {6, 0, 2},
                 {5, 3, 2},      {3, 5, 0},      {7, 6, 2}, {1025, 1, 512}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " + " << c.avoid);
        FakeHost host;
        EXPECT_EQ(zentrim::StoreTwoFiles16(host, "a", "b", kRynLinkComport, c.bytes, c.avoid), 0);
        // The read still asks for kept plus avoided bytes.
        EXPECT_EQ(host.reads, std::vector<uint32_t>{c.bytes + c.avoid});
        ASSERT_EQ(host.stores.size(), 2u);
        EXPECT_EQ(host.stores[0].bytes.size(), c.perChannel);
        EXPECT_EQ(host.stores[1].bytes.size(), c.perChannel);
    }
}

TEST(AcquisitionChecksTest, ImpossibleCountsAndUnknownLinksReadNothing) {
    const struct {
        uint32_t link, bytes, avoid;
        std::string line;
    } cases[] = {
        {kRynLinkComport, 0, 0, zentrim::kNoBytesLine},
        {kRynLinkQlk, 0, 8, zentrim::kNoBytesLine},
        {kRynLinkComport, 0xFFFFFFFFu, 1, zentrim::kTooManyBytesLine},
        {kRynLinkComport, 0x80000000u, 0x80000000u, zentrim::kTooManyBytesLine},
        {2, 1024, 0, "ERROR: Unknown host link 2"},
        {0xFFFFFFFFu, 1024, 0, "ERROR: Unknown host link 4294967295"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        FakeHost one;
        // Both flows return 1 before any read.
        EXPECT_EQ(zentrim::StoreOneFile16(one, "x", c.link, c.bytes, c.avoid), 1);
        FakeHost two;
        EXPECT_EQ(zentrim::StoreTwoFiles16(two, "a", "b", c.link, c.bytes, c.avoid), 1);
        for (const FakeHost* host : {&one, &two}) {
            EXPECT_TRUE(host->reads.empty());
            EXPECT_TRUE(host->stores.empty());
            // The log holds exactly the one check line.
            EXPECT_EQ(host->log, std::vector<std::string>{c.line});
        }
    }
}

TEST(AcquisitionChecksTest, ReadAndStoreFailures) {
    FakeHost readFails;
    readFails.readFails = true;
    EXPECT_EQ(zentrim::StoreOneFile16(readFails, "x", 0, 16, 0), 1);
    EXPECT_EQ(zentrim::StoreTwoFiles16(readFails, "a", "b", 0, 16, 0), 1);
    EXPECT_TRUE(readFails.stores.empty());
    // On a failed read the flow adds no line of its own, and this fake's ReadData logs nothing
    // either.
    EXPECT_TRUE(readFails.log.empty());

    FakeHost aFails;
    aFails.failingFile = "a";
    EXPECT_EQ(zentrim::StoreTwoFiles16(aFails, "a", "b", 0, 16, 0), 1);
    // A failed first store does not stop the second.
    EXPECT_EQ(aFails.stores.size(), 2u);  // channel B is still stored
    // A store failure adds exactly one line.
    EXPECT_EQ(aFails.log, std::vector<std::string>{zentrim::kStoreFailedLine});

    FakeHost oneFails;
    oneFails.failingFile = "x";
    EXPECT_EQ(zentrim::StoreOneFile16(oneFails, "x", 0, 16, 0), 1);
    EXPECT_EQ(oneFails.log, std::vector<std::string>{zentrim::kStoreFailedLine});
}

class NullLog : public zentrim::ILogSink {
public:
    void ClearLog() override { text.clear(); }
    // Prefixes each line with CRLF, as the expected log texts do.
    void AppendLog(const std::string& line) override { text += "\r\n" + line; }
    std::string text;
};

// Drops a trailing CR from each line, so CRLF and LF files compare the same.
std::vector<std::string> Lines(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

class AcquisitionOnModuleTest : public ryntest::SimFixture {
protected:
    // A dot in the folder's name: the channel's letter goes before the file's own.
    ryntest::ScratchDir m_dir{"zentrim-acq.dir"};
};

TEST_F(AcquisitionOnModuleTest, TwoFilesInADottedFolderHoldTheChannelsMaskedTo14Bits) {
    auto module = Open();
    // The first word is avoided. For 0x12345678 the first file gets 0x5678 masked to 14 bits,
    // which is 0x1678 = 5752, and the second gets 0x1234 = 4660. For 0x0001C002 the first gets
    // 0xC002 masked to 2, and the second gets 1.
    rynsim::QueueWords(Carrier::kPci, 0, Link::kComport, {0xFFFFFFFF, 0x12345678, 0x0001C002});
    NullLog log;
    zentrim::FlowAcquisitionHost host(module->get(), log);
    // With data.txt in a dotted folder, the letter goes into the file name, giving dataA.txt and
    // dataB.txt.
    const zentrim::ChannelFiles files = zentrim::ChannelFileNames(m_dir.File("data.txt"));
    EXPECT_EQ(
        zentrim::StoreTwoFiles16(host, files.a.c_str(), files.b.c_str(), kRynLinkComport, 8, 4), 0);
    EXPECT_EQ(Lines(m_dir.File("dataA.txt")), (std::vector<std::string>{"5752", "2"}));
    EXPECT_EQ(Lines(m_dir.File("dataB.txt")), (std::vector<std::string>{"4660", "1"}));
    EXPECT_EQ(log.text,
              "\r\n\r\n* Read data from the host comport ...\r\nDone.\r\n\r\n* Store data to "
              "file ...\r\nDone.\r\n\r\n* Store data to file ...\r\nDone.");
}

}  // namespace
