// SPDX-License-Identifier: GPL-3.0-or-later
// The smallest and largest value of every block of 256 samples, of every block of 16 such blocks,
// and so on up to one block: a view of millions of samples asks for the extremes of any range,
// or an envelope of N buckets, and gets them from a few hundred entries instead of walking every
// sample. Built from the samples as they stream in (Append), so a capture flow can feed it while
// it writes the files. It keeps no samples: the partial blocks at the ends of a range are read
// back from the capture (memory-mapped or in memory) through a SampleReader. The first level
// starts at 256 samples rather than 16 because a level of 16-sample blocks alone would take a
// quarter of the bytes of 16-bit codes; reading up to 255 samples at each end of a range costs
// less than a microsecond. Memory: 8 bytes per 256 samples and 1/15 more above, 1.7 % of the
// bytes of 16-bit codes.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <vector>

namespace ryn::analysis {

struct MinMax {
    int32_t min = std::numeric_limits<int32_t>::max();
    int32_t max = std::numeric_limits<int32_t>::min();

    bool Empty() const { return min > max; }
    void Add(int32_t value) {
        min = value < min ? value : min;
        max = value > max ? value : max;
    }
    void Add(const MinMax& other) {
        min = other.min < min ? other.min : min;
        max = other.max > max ? other.max : max;
    }
    friend bool operator==(const MinMax&, const MinMax&) = default;
};

// Reads the values [from, from + out.size()) of the capture the pyramid was built from.
using SampleReader = std::function<void(uint64_t from, std::span<int32_t> out)>;

class MinMaxPyramid {
public:
    static constexpr uint32_t kFactor = 16;       // blocks of a level per block of the next
    static constexpr uint32_t kFirstBlock = 256;  // samples per block of level 0

    // The next values of the stream, in order; any block size.
    void Append(std::span<const int32_t> values);
    // Values appended so far.
    uint64_t Samples() const { return m_samples; }

    // The extremes of [from, to) (to at most Samples()); empty for an empty range. Reads at most
    // 2 * (kFirstBlock - 1) samples through `read` and a few entries of each level.
    MinMax Range(uint64_t from, uint64_t to, const SampleReader& read) const;
    // [from, to) cut into `buckets` equal parts (the last ones may be a sample shorter), the
    // extremes of each: what a plot draws one column of pixels from. Buckets narrower than a
    // first-level block are read from the samples: the extremes are exact
    // for every bucket.
    std::vector<MinMax> Envelope(uint64_t from, uint64_t to, size_t buckets,
                                 const SampleReader& read) const;

    // Bytes the pyramid holds.
    size_t Bytes() const;
    // Levels built; level 0 holds one entry per kFirstBlock samples.
    size_t Levels() const { return m_levels.size(); }

private:
    // Whole blocks only; each level also keeps the partial block it is filling.
    std::vector<std::vector<MinMax>> m_levels;
    std::vector<MinMax> m_open;  // the block being filled at each level
    std::vector<uint32_t> m_openCount;
    uint64_t m_samples = 0;
};

}  // namespace ryn::analysis
