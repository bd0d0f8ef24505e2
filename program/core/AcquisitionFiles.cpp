#include "AcquisitionFiles.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace zentrim {

namespace {

constexpr uint32_t kSampleBits = 14;

// A buffer of whole 32-bit words holding at least `bytes` bytes, or null when there is no memory.
std::unique_ptr<uint32_t[]> WordBuffer(uint64_t bytes) {
    const uint64_t words = (bytes + 3) / 4;
    return std::unique_ptr<uint32_t[]>(new (std::nothrow) uint32_t[std::max<uint64_t>(words, 1)]());
}

}  // namespace

int FlowAcquisitionHost::ReadData(void* buffer, uint32_t bytes, uint32_t link) {
    return ReadDataFlow(m_fpga, m_log, buffer, bytes, link, m_timeout);
}

int FlowAcquisitionHost::StoreData(const char* file, const void* buffer, uint32_t bytes,
                                   uint32_t bitsPerSample) {
    return StoreDataFlow(m_fpga, m_log, file, buffer, bytes, bitsPerSample);
}

std::string UnknownLinkLine(uint32_t link) {
    return "ERROR: Unknown host link " + std::to_string(link);
}

ChannelFiles ChannelFileNames(const std::string& fileName) {
    const size_t separator = fileName.find_last_of("\\/");
    const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    size_t dot = fileName.find('.', nameStart);
    if (dot == std::string::npos) {
        dot = fileName.size();
    }
    const std::string head = fileName.substr(0, dot);
    const std::string tail = fileName.substr(dot);
    return {head + "A" + tail, head + "B" + tail};
}

int CheckAcquisition(IAcquisitionHost& host, uint32_t link, uint32_t bytes, uint32_t bytesToAvoid,
                     uint32_t* total) {
    if (link != kRynLinkComport && link != kRynLinkQlk) {
        host.AddLog(UnknownLinkLine(link));
        return 1;
    }
    if (bytes == 0) {
        host.AddLog(kNoBytesLine);
        return 1;
    }
    const uint64_t sum = uint64_t{bytes} + bytesToAvoid;
    if (sum > 0xFFFFFFFFu) {
        host.AddLog(kTooManyBytesLine);
        return 1;
    }
    *total = static_cast<uint32_t>(sum);
    return 0;
}

int StoreOneFile(IAcquisitionHost& host, const char* file, uint32_t link, uint32_t bytes,
                 uint32_t bytesToAvoid, uint32_t elementBytes, uint32_t sampleBits) {
    uint32_t total = 0;
    if (CheckAcquisition(host, link, bytes, bytesToAvoid, &total) != 0) {
        return 1;
    }
    const auto buffer = WordBuffer(total);
    if (!buffer) {
        return 1;
    }
    int result = host.ReadData(buffer.get(), total, link);
    if (result == 0) {
        // Whole elements only are dropped; what remains after them is at least `bytes` long.
        const auto* kept = reinterpret_cast<const unsigned char*>(buffer.get()) +
                           bytesToAvoid / elementBytes * elementBytes;
        result = host.StoreData(file, kept, bytes, sampleBits);
        if (result != 0) {
            host.AddLog(kStoreFailedLine);
        }
    }
    return result;
}

int StoreChannelFiles(IAcquisitionHost& host, const char* fileA, const void* channelA,
                      const char* fileB, const void* channelB, uint32_t count,
                      uint32_t sampleBits) {
    const int storedA = host.StoreData(fileA, channelA, count, sampleBits);
    const int storedB = host.StoreData(fileB, channelB, count, sampleBits);
    if (storedA != 0 || storedB != 0) {
        host.AddLog(kStoreFailedLine);
        return 1;
    }
    return 0;
}

int StoreOneFile16(IAcquisitionHost& host, const char* file, uint32_t link, uint32_t bytes,
                   uint32_t bytesToAvoid) {
    return StoreOneFile(host, file, link, bytes, bytesToAvoid, sizeof(uint32_t), kSampleBits);
}

int StoreTwoFiles16(IAcquisitionHost& host, const char* fileA, const char* fileB, uint32_t link,
                    uint32_t bytes, uint32_t bytesToAvoid) {
    uint32_t total = 0;
    if (CheckAcquisition(host, link, bytes, bytesToAvoid, &total) != 0) {
        return 1;
    }
    const uint32_t words = total / 4;
    // Channel A is split in place, so its buffer takes every received byte, odd counts too.
    const auto received = WordBuffer(total);
    const auto channelB =
        std::unique_ptr<uint16_t[]>(new (std::nothrow) uint16_t[std::max<uint32_t>(words, 1)]());
    if (!received || !channelB) {
        return 1;
    }
    if (host.ReadData(received.get(), total, link) != 0) {
        return 1;
    }
    auto* bytesA = reinterpret_cast<unsigned char*>(received.get());
    for (uint32_t i = 0; i < words; ++i) {
        const uint32_t word = received[i];
        const auto low = static_cast<uint16_t>(word & 0xFFFF);
        // Element i of A lies within words 0 to i, all of which have been taken.
        std::memcpy(bytesA + 2 * size_t{i}, &low, sizeof low);
        channelB[i] = static_cast<uint16_t>(word >> 16);
    }
    const uint32_t skip = bytesToAvoid / 4;
    // A trailing part word carries no whole sample of either channel.
    const uint32_t count = std::min<uint32_t>(bytes / 2, 2 * (words - skip));
    return StoreChannelFiles(host, fileA, bytesA + 2 * size_t{skip}, fileB, channelB.get() + skip,
                             count, kSampleBits);
}

}  // namespace zentrim
