// SPDX-License-Identifier: GPL-3.0-or-later
// The overview built beside a streamed capture: every byte still reaches the files' sink
// unchanged, the pyramids hold exactly the values the files hold (whatever the block boundaries,
// also through units that a boundary cuts), and nothing is reported unless the files are in place.
#include "CaptureOverview.h"

#include "AcquisitionFiles.h"
#include "ScratchDir.h"
#include "StoredCapture.h"
#include "TextLineIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <vector>

namespace {

using ryn::analysis::SampleCoding;

class RecordingSink final : public zentrim::CaptureSink {
public:
    explicit RecordingSink(int result) : m_result(result) {}
    void Take(uint64_t offset, const uint8_t* data, size_t bytes) override {
        EXPECT_EQ(offset, taken.size());
        taken.insert(taken.end(), data, data + bytes);
    }
    int Finish(zentrim::IAcquisitionHost&) override { return m_result; }
    std::vector<uint8_t> taken;

private:
    int m_result;
};

class NoHost final : public zentrim::IAcquisitionHost {
public:
    int ReadData(void*, uint32_t, uint32_t) override { return 1; }
    int StoreData(const char*, const void*, uint32_t, uint32_t) override { return 1; }
    void AddLog(const std::string&) override {}
};

struct Case {
    uint32_t channels;
    uint32_t elementBytes;
    uint32_t sampleBits;
    SampleCoding coding;
    uint64_t skipBytes;
    size_t piece;  // bytes per block of the read
};

class CaptureOverviewTest : public ::testing::TestWithParam<Case> {};

TEST_P(CaptureOverviewTest, ThePyramidsHoldTheFilesValues) {
    const Case c = GetParam();
    zentrim::CaptureShape shape;
    shape.channels = c.channels;
    shape.elementBytes = c.elementBytes;
    shape.sampleBits = c.sampleBits;
    shape.skipBytes = c.skipBytes;
    shape.elements = 5000;
    std::vector<uint8_t> read(shape.skipBytes + shape.elements * shape.UnitBytes() + 7);
    std::mt19937 random(c.piece);
    for (uint8_t& byte : read) {
        byte = static_cast<uint8_t>(random());
    }
    // The values as a reader of the files sees them.
    std::vector<std::vector<int32_t>> expected(c.channels);
    for (uint64_t i = 0; i < shape.elements; ++i) {
        for (uint32_t ch = 0; ch < c.channels; ++ch) {
            const uint8_t* element =
                read.data() + shape.skipBytes + i * shape.UnitBytes() + ch * c.elementBytes;
            uint32_t code = 0;
            for (uint32_t b = 0; b < c.elementBytes; ++b) {
                code |= uint32_t{element[b]} << (8 * b);
            }
            expected[ch].push_back(ryn::analysis::SignedValue(code, c.sampleBits, c.coding));
        }
    }

    auto inner = std::make_unique<RecordingSink>(0);
    RecordingSink& files = *inner;
    std::optional<zentrim::CaptureWritten> written;
    const std::vector<std::string> names = {"a.txt", "b.txt"};
    auto sink = zentrim::MakeOverviewSink(std::move(inner), shape, names, c.coding,
                                          [&](const zentrim::CaptureWritten& w) { written = w; });
    for (size_t at = 0; at < read.size(); at += c.piece) {
        sink->Take(at, read.data() + at, std::min(c.piece, read.size() - at));
    }
    EXPECT_FALSE(written);  // not before the files are in place
    NoHost host;
    ASSERT_EQ(sink->Finish(host), 0);
    EXPECT_EQ(files.taken, read);

    ASSERT_TRUE(written);
    ASSERT_EQ(written->channels.size(), c.channels);
    EXPECT_EQ(written->sampleBits, c.sampleBits);
    EXPECT_EQ(written->coding, c.coding);
    for (uint32_t ch = 0; ch < c.channels; ++ch) {
        const zentrim::WrittenChannel& channel = written->channels[ch];
        EXPECT_EQ(channel.file, names[ch]);
        EXPECT_EQ(channel.values, shape.elements);
        const auto reader = [&](uint64_t from, std::span<int32_t> out) {
            std::copy_n(expected[ch].begin() + static_cast<std::ptrdiff_t>(from), out.size(),
                        out.begin());
        };
        for (int trial = 0; trial < 50; ++trial) {
            uint64_t from = random() % shape.elements;
            uint64_t to = random() % shape.elements;
            if (from > to) {
                std::swap(from, to);
            }
            ++to;
            const auto first = expected[ch].begin() + static_cast<std::ptrdiff_t>(from);
            const auto last = expected[ch].begin() + static_cast<std::ptrdiff_t>(to);
            const ryn::analysis::MinMax range = channel.overview->Range(from, to, reader);
            EXPECT_EQ(range.min, *std::min_element(first, last)) << from << ".." << to;
            EXPECT_EQ(range.max, *std::max_element(first, last)) << from << ".." << to;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CaptureOverviewTest,
    ::testing::Values(
        // The Ryn412 pair: 14-bit codes in 16-bit halves of 32-bit words, cut by odd blocks.
        Case{2, 2, 14, SampleCoding::kOffsetBinary, 8, 4093},
        Case{2, 2, 14, SampleCoding::kTwosComplement, 0, 3},
        // One channel of 14-bit values in 32-bit elements, one of bytes.
        Case{1, 4, 14, SampleCoding::kOffsetBinary, 12, 1000},
        Case{1, 1, 8, SampleCoding::kTwosComplement, 5, 1},
        Case{2, 1, 8, SampleCoding::kOffsetBinary, 0, 65536}));

TEST(CaptureOverview, AStoreThatFailsReportsNothing) {
    zentrim::CaptureShape shape;
    shape.elements = 100;
    bool reported = false;
    auto sink = zentrim::MakeOverviewSink(std::make_unique<RecordingSink>(1), shape, {"a.txt"},
                                          SampleCoding::kOffsetBinary,
                                          [&](const zentrim::CaptureWritten&) { reported = true; });
    const std::vector<uint8_t> read(200, 0x12);
    sink->Take(0, read.data(), read.size());
    NoHost host;
    EXPECT_EQ(sink->Finish(host), 1);
    EXPECT_FALSE(reported);
}

TEST(CaptureOverview, ElementsAreReadAfterTheirCoding) {
    const uint8_t lowest[] = {0x00, 0x20};  // 0x2000: the 14-bit top bit
    EXPECT_EQ(zentrim::ElementValue(lowest, 2, 14, SampleCoding::kOffsetBinary), 0);
    EXPECT_EQ(zentrim::ElementValue(lowest, 2, 14, SampleCoding::kTwosComplement), -8192);
    const uint8_t bitsAbove[] = {0xFF, 0xFF};  // bits above the width are not the value's
    EXPECT_EQ(zentrim::ElementValue(bitsAbove, 2, 14, SampleCoding::kOffsetBinary), 8191);
    EXPECT_EQ(zentrim::ElementValue(bitsAbove, 2, 14, SampleCoding::kTwosComplement), -1);
}

// The page's text files written by the real sink, then read in place through the line indexes
// the overview built: any range gives the values a whole parse gives, and a file written again
// since, or a line that is not a number, is said with the file's name.
TEST(CaptureOverview, TheWrittenTextFilesAreReadInPlace) {
    const ryntest::ScratchDir dir("capture-overview");
    const std::vector<std::string> names = {dir.File("dataA.txt"), dir.File("dataB.txt")};
    zentrim::CaptureShape shape;
    shape.channels = 2;
    shape.elementBytes = 2;
    shape.sampleBits = 14;
    shape.elements = 3000;
    std::vector<uint8_t> read(shape.elements * shape.UnitBytes());
    std::mt19937 random(11);
    for (uint8_t& byte : read) {
        // Codes of one to five digits, so that the lines differ in length.
        byte = static_cast<uint8_t>(random() >> (random() % 24));
    }
    std::optional<zentrim::CaptureWritten> written;
    auto sink = zentrim::MakeOverviewSink(zentrim::MakeTextSink(shape, names), shape, names,
                                          SampleCoding::kTwosComplement,
                                          [&](const zentrim::CaptureWritten& w) { written = w; });
    for (size_t at = 0; at < read.size(); at += 777) {
        sink->Take(at, read.data() + at, std::min<size_t>(777, read.size() - at));
    }
    NoHost host;
    ASSERT_EQ(sink->Finish(host), 0);
    ASSERT_TRUE(written);

    ryn::analysis::OpenOptions options;
    options.coding = SampleCoding::kTwosComplement;
    options.sampleBits = 14;
    const ryn::analysis::StoredCapture parsed = ryn::analysis::StoredCapture::Open(names, options);
    for (uint32_t ch = 0; ch < 2; ++ch) {
        const zentrim::MappedTextChannel text(names[ch], written->channels[ch].lines, 14,
                                              SampleCoding::kTwosComplement);
        ASSERT_EQ(text.Values(), shape.elements);
        const std::vector<int32_t> whole = parsed.Values(ch);
        for (int trial = 0; trial < 40; ++trial) {
            const uint64_t from = random() % shape.elements;
            std::vector<int32_t> part(1 + random() % (shape.elements - from));
            text.Read(from, part);
            EXPECT_TRUE(std::equal(part.begin(), part.end(),
                                   whole.begin() + static_cast<std::ptrdiff_t>(from)))
                << from << " +" << part.size();
        }
    }

    // Written again since: the index no longer describes it.
    std::ofstream(names[0], std::ios::app) << "\r\n1";
    EXPECT_THROW(zentrim::MappedTextChannel(names[0], written->channels[0].lines, 14,
                                            SampleCoding::kTwosComplement),
                 ryn::analysis::CaptureFileError);
    // The same size with a line that is not a number.
    std::string text;
    {
        std::ifstream in(names[1], std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    text[0] = 'x';
    std::ofstream(names[1], std::ios::binary | std::ios::trunc) << text;
    const zentrim::MappedTextChannel broken(names[1], written->channels[1].lines, 14,
                                            SampleCoding::kTwosComplement);
    std::vector<int32_t> one(1);
    try {
        broken.Read(0, one);
        ADD_FAILURE() << "no error";
    } catch (const ryn::analysis::CaptureFileError& error) {
        EXPECT_EQ(std::string(error.what()), names[1] + ": line 1: not a number");
    }
}

}  // namespace
