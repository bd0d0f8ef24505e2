// SPDX-License-Identifier: GPL-3.0-or-later
#include "CapturePyramid.h"

#include <algorithm>
#include <vector>

namespace ryn::analysis {

namespace {

constexpr uint64_t kBlockSamples = 1 << 16;

}  // namespace

SampleReader ChannelReader(const StoredCapture& capture, uint32_t channel) {
    // The capture is held by reference, not copied.
    return [&capture, channel](uint64_t from, std::span<int32_t> out) {
        capture.ReadValues(channel, from, out);
    };
}

MinMaxPyramid BuildPyramid(const StoredCapture& capture, uint32_t channel) {
    MinMaxPyramid pyramid;
    // One buffer of at most 65,536 values is reused for every block.
    std::vector<int32_t> block(static_cast<size_t>(std::min(kBlockSamples, capture.Samples())));
    for (uint64_t at = 0; at < capture.Samples(); at += kBlockSamples) {
        // The last block is what remains: 100,000 samples read as 65,536 then 34,464.
        const auto count = static_cast<size_t>(std::min(kBlockSamples, capture.Samples() - at));
        const std::span values(block.data(), count);
        capture.ReadValues(channel, at, values);
        // Blocks go to the pyramid in order of position.
        pyramid.Append(values);
    }
    return pyramid;
}

}  // namespace ryn::analysis
