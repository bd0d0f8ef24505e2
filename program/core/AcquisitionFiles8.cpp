// SPDX-License-Identifier: GPL-3.0-or-later
#include "AcquisitionFiles8.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

namespace zentrim {

namespace {

constexpr uint32_t kSampleBits = 8;

}  // namespace

int CheckFieldCounts(IAcquisitionHost& host, FieldCount bytes, FieldCount bytesToAvoid) {
    constexpr FieldCount kLargest = std::numeric_limits<uint32_t>::max();
    if (bytes < 0 || bytesToAvoid < 0) {
        host.AddLog(kNegativeCountLine);
        return 1;
    }
    if (bytes > kLargest) {
        host.AddLog(kBytesTooLargeLine);
        return 1;
    }
    if (bytesToAvoid > kLargest) {
        host.AddLog(kAvoidTooLargeLine);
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
    // Channel A in the even bytes, B in the odd ones; skip + count is within the pairs read, as
    // both halves of the total are at least as large as their parts.
    CaptureShape shape;
    shape.channels = 2;
    shape.elementBytes = 1;
    shape.sampleBits = kSampleBits;
    shape.skipBytes = bytesToAvoid / 2 * 2;
    shape.elements = count;
    return ReadAndStore(host, link, total, shape, {fileA, fileB});
}

}  // namespace zentrim
