// SPDX-License-Identifier: GPL-3.0-or-later
#include "MinMaxPyramid.h"

#include <algorithm>
#include <array>

namespace ryn::analysis {

namespace {

// Samples read back at a time for the partial blocks at a range's ends.
constexpr size_t kReadChunk = MinMaxPyramid::kFirstBlock;

MinMax ScanSamples(uint64_t from, uint64_t to, const SampleReader& read) {
    MinMax result;
    std::array<int32_t, kReadChunk> buffer{};
    while (from < to) {
        const auto count = static_cast<size_t>(std::min<uint64_t>(to - from, kReadChunk));
        read(from, std::span(buffer.data(), count));
        for (size_t i = 0; i < count; ++i) {
            result.Add(buffer[i]);
        }
        from += count;
    }
    return result;
}

}  // namespace

void MinMaxPyramid::Append(std::span<const int32_t> values) {
    if (m_open.empty()) {
        m_open.resize(1);
        m_openCount.resize(1);
        m_levels.resize(1);
    }
    for (const int32_t value : values) {
        m_open[0].Add(value);
        ++m_samples;
        if (++m_openCount[0] < kFirstBlock) {
            continue;
        }
        // A block is whole: it goes into its level and into the block above, which may be whole
        // in turn.
        for (size_t level = 0;; ++level) {
            m_levels[level].push_back(m_open[level]);
            const MinMax done = m_open[level];
            m_open[level] = MinMax{};
            m_openCount[level] = 0;
            if (level + 1 == m_open.size()) {
                m_open.emplace_back();
                m_openCount.push_back(0);
                m_levels.emplace_back();
            }
            m_open[level + 1].Add(done);
            if (++m_openCount[level + 1] < kFactor) {
                break;
            }
        }
    }
}

MinMax MinMaxPyramid::Range(uint64_t from, uint64_t to, const SampleReader& read) const {
    to = std::min(to, m_samples);
    if (from >= to) {
        return {};
    }
    MinMax result;
    // Whole first-level blocks inside the range; the samples outside them are read.
    const uint64_t firstBlock = (from + kFirstBlock - 1) / kFirstBlock;
    const uint64_t endBlock = to / kFirstBlock;
    if (firstBlock >= endBlock) {
        return ScanSamples(from, to, read);
    }
    result.Add(ScanSamples(from, firstBlock * kFirstBlock, read));
    result.Add(ScanSamples(endBlock * kFirstBlock, to, read));
    // [first, end) in entries of the current level: climb while a whole entry of the next level
    // fits, taking the entries at the edges on the way up, then come down the other side.
    uint64_t first = firstBlock;
    uint64_t end = endBlock;
    for (size_t level = 0; first < end; ++level) {
        const std::vector<MinMax>& entries = m_levels[level];
        const uint64_t upFirst = (first + kFactor - 1) / kFactor;
        const uint64_t upEnd = end / kFactor;
        if (level + 1 >= m_levels.size() || upFirst >= upEnd) {
            for (uint64_t i = first; i < end; ++i) {
                result.Add(entries[i]);
            }
            break;
        }
        for (uint64_t i = first; i < upFirst * kFactor; ++i) {
            result.Add(entries[i]);
        }
        for (uint64_t i = upEnd * kFactor; i < end; ++i) {
            result.Add(entries[i]);
        }
        first = upFirst;
        end = upEnd;
    }
    return result;
}

std::vector<MinMax> MinMaxPyramid::Envelope(uint64_t from, uint64_t to, size_t buckets,
                                            const SampleReader& read) const {
    to = std::min(to, m_samples);
    std::vector<MinMax> envelope(buckets);
    if (from >= to || buckets == 0) {
        return envelope;
    }
    const uint64_t span = to - from;
    for (size_t b = 0; b < buckets; ++b) {
        const uint64_t begin = from + span * b / buckets;
        const uint64_t end = from + span * (b + 1) / buckets;
        envelope[b] = Range(begin, end, read);
    }
    return envelope;
}

size_t MinMaxPyramid::Bytes() const {
    size_t bytes = sizeof *this;
    for (const std::vector<MinMax>& level : m_levels) {
        bytes += level.capacity() * sizeof(MinMax);
    }
    return bytes + m_open.capacity() * sizeof(MinMax) + m_openCount.capacity() * sizeof(uint32_t);
}

}  // namespace ryn::analysis
