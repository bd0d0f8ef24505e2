// SPDX-License-Identifier: GPL-3.0-or-later
// The pyramid against a scan of every sample: any range, any envelope, fed in any block sizes.
#include "MinMaxPyramid.h"

#include "CapturePyramid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace ryn::analysis {
namespace {

MinMax Scan(const std::vector<int32_t>& values, uint64_t from, uint64_t to) {
    MinMax result;
    for (uint64_t i = from; i < to; ++i) {
        result.Add(values[i]);
    }
    return result;
}

class MinMaxPyramidTest : public ::testing::Test {
protected:
    // A random walk with spikes, so that extremes sit anywhere; appended in random block sizes.
    void Build(size_t samples) {
        std::uniform_int_distribution<int32_t> step(-40, 40);
        std::uniform_int_distribution<int> spike(0, 5000);
        int32_t level = 0;
        values.resize(samples);
        for (int32_t& value : values) {
            level += step(random);
            value = spike(random) == 0 ? level * 50 : level;
        }
        std::uniform_int_distribution<size_t> block(1, 5000);
        for (size_t at = 0; at < samples;) {
            const size_t count = std::min(block(random), samples - at);
            pyramid.Append(std::span(values.data() + at, count));
            at += count;
        }
    }
    SampleReader Reader() {
        return [this](uint64_t from, std::span<int32_t> out) {
            ASSERT_LE(from + out.size(), values.size());
            std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(from), out.size(),
                        out.begin());
            ++reads;
        };
    }

    std::mt19937_64 random{19};
    std::vector<int32_t> values;
    MinMaxPyramid pyramid;
    size_t reads = 0;
};

TEST_F(MinMaxPyramidTest, RangesEqualAScan) {
    Build(200'003);  // a partial block at every level
    EXPECT_EQ(pyramid.Samples(), values.size());
    EXPECT_GE(pyramid.Levels(), 3u);
    std::uniform_int_distribution<uint64_t> at(0, values.size());
    for (int i = 0; i < 600; ++i) {
        uint64_t from = at(random);
        uint64_t to = at(random);
        if (from > to) {
            std::swap(from, to);
        }
        // Short ranges too: inside one block, across one boundary.
        if (i % 4 == 0) {
            to = std::min<uint64_t>(from + i % 600, values.size());
        }
        ASSERT_EQ(pyramid.Range(from, to, Reader()), Scan(values, from, to))
            << "[" << from << ", " << to << ")";
    }
    EXPECT_TRUE(pyramid.Range(10, 10, Reader()).Empty());
    EXPECT_EQ(pyramid.Range(0, values.size() + 100, Reader()), Scan(values, 0, values.size()));
}

TEST_F(MinMaxPyramidTest, WholeRangeReadsOnlyItsEnds) {
    Build(1 << 20);
    reads = 0;
    const MinMax whole = pyramid.Range(100, (1 << 20) - 100, Reader());
    EXPECT_EQ(whole, Scan(values, 100, (1 << 20) - 100));
    // Two partial first-level blocks, read in pieces of at most a block.
    EXPECT_LE(reads, 2u);
}

TEST_F(MinMaxPyramidTest, EnvelopeBucketsEqualAScan) {
    Build(300'000);
    for (const auto& [from, to, buckets] :
         {std::tuple<uint64_t, uint64_t, size_t>{0, 300'000, 1000},
          {12'345, 13'000, 800},  // narrower than a sample each
          {5, 299'999, 7},
          {0, 300'000, 1}}) {
        const std::vector<MinMax> envelope = pyramid.Envelope(from, to, buckets, Reader());
        ASSERT_EQ(envelope.size(), buckets);
        uint64_t covered = from;
        for (size_t b = 0; b < buckets; ++b) {
            const uint64_t begin = from + (to - from) * b / buckets;
            const uint64_t end = from + (to - from) * (b + 1) / buckets;
            ASSERT_EQ(begin, covered);  // buckets tile the range
            covered = end;
            ASSERT_EQ(envelope[b], Scan(values, begin, end)) << "bucket " << b;
        }
        EXPECT_EQ(covered, to);
    }
}

// A stored capture's channel: the pyramid read through the capture and its reader agree with a
// scan of the channel's signed values.
TEST_F(MinMaxPyramidTest, StoredCaptureChannel) {
    Build(150'001);
    std::vector<uint32_t> codes(values.size());
    std::transform(values.begin(), values.end(), codes.begin(),
                   [](int32_t value) { return CodeOf(value, 32, SampleCoding::kTwosComplement); });
    CaptureInfo info;
    info.sampleBits = 32;
    info.coding = SampleCoding::kTwosComplement;
    const StoredCapture capture = StoredCapture::FromCodes(info, {codes});
    const MinMaxPyramid built = BuildPyramid(capture, 0);
    EXPECT_EQ(built.Samples(), values.size());
    for (const auto& [from, to] :
         {std::pair<uint64_t, uint64_t>{0, 150'001}, {77, 65'600}, {70'000, 70'300}}) {
        EXPECT_EQ(built.Range(from, to, ChannelReader(capture, 0)), Scan(values, from, to));
    }
}

}  // namespace
}  // namespace ryn::analysis
