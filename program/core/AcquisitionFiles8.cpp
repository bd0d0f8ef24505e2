#include "AcquisitionFiles8.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

namespace zentrim {

namespace {

constexpr uint32_t kSampleBits = 8;

std::unique_ptr<uint8_t[]> ByteBuffer(uint32_t bytes) {
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[std::max<uint32_t>(bytes, 1)]());
}

}  // namespace

int CheckFieldCounts(IAcquisitionHost& host, uint32_t bytes, uint32_t bytesToAvoid) {
    constexpr uint32_t kLargest = std::numeric_limits<int32_t>::max();
    if (bytes > kLargest || bytesToAvoid > kLargest) {
        host.AddLog(kNegativeCountLine);
        return 1;
    }
    return 0;
}

int StoreOneFile8(IAcquisitionHost& host, const char* file, uint32_t link, uint32_t bytes,
                  uint32_t bytesToAvoid) {
    return StoreOneFile(host, file, link, bytes, bytesToAvoid, 1, kSampleBits);
}

int StoreTwoFiles8(IAcquisitionHost& host, const char* fileA, const char* fileB, uint32_t link,
                   uint32_t bytes, uint32_t bytesToAvoid) {
    uint32_t total = 0;
    if (CheckAcquisition(host, link, bytes, bytesToAvoid, &total) != 0) {
        return 1;
    }
    // A single byte to keep gives each file nothing: refused like an empty capture.
    const uint32_t count = bytes / 2;
    if (count == 0) {
        host.AddLog(kNoBytesLine);
        return 1;
    }
    const uint32_t pairs = total / 2;
    const auto channelA = ByteBuffer(total);
    const auto channelB = ByteBuffer(pairs);
    if (!channelA || !channelB) {
        return 1;
    }
    if (host.ReadData(channelA.get(), total, link) != 0) {
        return 1;
    }
    // In place: byte 2i is read before byte i of A is written, since i <= 2i.
    for (uint32_t i = 0; i < pairs; ++i) {
        channelA[i] = channelA[2 * size_t{i}];
        channelB[i] = channelA[2 * size_t{i} + 1];
    }
    // skip + count <= pairs: both halves of the total are at least as large as their parts.
    const uint32_t skip = bytesToAvoid / 2;
    return StoreChannelFiles(host, fileA, channelA.get() + skip, fileB, channelB.get() + skip,
                             count, kSampleBits);
}

}  // namespace zentrim
