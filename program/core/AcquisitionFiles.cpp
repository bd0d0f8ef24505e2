// SPDX-License-Identifier: GPL-3.0-or-later
#include "AcquisitionFiles.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "AcquisitionFiles8.h"
#include "DecimalText.h"

namespace zentrim {

namespace {

// The sample width that StoreOneFile16 and StoreTwoFiles16 store.
constexpr uint32_t kSampleBits = 14;

}  // namespace

int FlowAcquisitionHost::ReadData(void* buffer, uint32_t bytes, uint32_t link) {
    // Each override hands the window's module, log and time-out to the matching flow.
    return ReadDataFlow(m_fpga, m_log, buffer, bytes, link, m_timeout);
}

int IAcquisitionHost::ReadBlocks(uint32_t bytes, uint32_t link, const ReadBlock& block) {
    // At least one byte is allocated so the pointer is valid even for a count of zero; the bytes
    // are left uninitialised because the read fills them.
    const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(std::max<uint32_t>(bytes, 1));
    if (ReadData(buffer.get(), bytes, link) != 0) {
        return 1;
    }
    // The whole capture goes on as one block at offset 0, and only after the read succeeded; on
    // failure the callback is never called.
    block(0, buffer.get(), bytes);
    return 0;
}

int FlowAcquisitionHost::ReadBlocks(uint32_t bytes, uint32_t link, const ReadBlock& block) {
    return ReadBlocksFlow(m_fpga, m_log, bytes, link, m_timeout, block);
}

int FlowAcquisitionHost::StoreData(const char* file, const void* buffer, uint32_t bytes,
                                   uint32_t bitsPerSample) {
    return StoreDataFlow(m_fpga, m_log, file, buffer, bytes, bitsPerSample);
}

std::string UnknownLinkLine(uint32_t link) {
    return "ERROR: Unknown host link " + std::to_string(link);
}

ChannelFiles ChannelFileNames(const std::string& fileName) {
    // Both separators are searched, so Windows and POSIX paths split the same way.
    const size_t separator = fileName.find_last_of("\\/");
    const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    // For "/data/run.1.txt" the name starts at "run" and the first dot gives head "/data/run" and
    // tail ".1.txt", so channel A is "/data/runA.1.txt".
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
    // Only kRynLinkComport and kRynLinkQlk are accepted; any other link is logged by its number.
    if (link != kRynLinkComport && link != kRynLinkQlk) {
        host.AddLog(UnknownLinkLine(link));
        return 1;
    }
    if (bytes == 0) {
        host.AddLog(kNoBytesLine);
        return 1;
    }
    // Summed in 64 bits so an overflow shows: 4294967295 + 1 gives 4294967296, which is refused
    // rather than wrapping to 0.
    const uint64_t sum = uint64_t{bytes} + bytesToAvoid;
    if (sum > 0xFFFFFFFFu) {
        host.AddLog(kTooManyBytesLine);
        return 1;
    }
    *total = static_cast<uint32_t>(sum);
    return 0;
}

int CheckCaptureBeforeArming(IAcquisitionHost& host, uint32_t link, FieldCount bytes,
                             FieldCount bytesToAvoid, const std::string& saveFile,
                             CaptureCounts* counts) {
    // Checked while still 64-bit, so the casts below only see values from 0 to 4294967295.
    if (CheckFieldCounts(host, bytes, bytesToAvoid) != 0) {
        return 1;
    }
    // Filled in a local copy so *counts stays as it was on any failure.
    CaptureCounts checked;
    checked.bytes = static_cast<uint32_t>(bytes);
    checked.bytesToAvoid = static_cast<uint32_t>(bytesToAvoid);
    if (CheckAcquisition(host, link, checked.bytes, checked.bytesToAvoid, &checked.total) != 0) {
        return 1;
    }
    std::error_code error;
    // The error_code forms report a failure in `error` instead of throwing; a relative save file
    // is resolved against the working directory.
    const std::filesystem::path folder = std::filesystem::absolute(saveFile, error).parent_path();
    if (error || !std::filesystem::is_directory(folder, error) ||
        ::access(folder.c_str(), W_OK) != 0) {
        host.AddLog("ERROR: Cannot write files in " + folder.string());
        return 1;
    }
    *counts = checked;
    return 0;
}

int StoreOneFile(IAcquisitionHost& host, const char* file, uint32_t link, uint32_t bytes,
                 uint32_t bytesToAvoid, uint32_t elementBytes, uint32_t sampleBits) {
    uint32_t total = 0;
    if (CheckAcquisition(host, link, bytes, bytesToAvoid, &total) != 0) {
        return 1;
    }
    CaptureShape shape;
    shape.channels = 1;
    // The stored element size comes from sampleBits; elementBytes only sets the unit of the skip.
    shape.elementBytes = static_cast<uint32_t>(ryn::text::ElementBytes(sampleBits));
    shape.sampleBits = sampleBits;
    // Whole elements of what the module sends are dropped; what remains after them is at least
    // `bytes` long.
    shape.skipBytes = bytesToAvoid / elementBytes * elementBytes;
    // Example: bytesToAvoid 10 with 4-byte elements skips 8 bytes, and bytes 10 with 2-byte stored
    // elements gives 5 elements; as the skip rounds down, the kept bytes stay within the total
    // read.
    shape.elements = bytes / shape.elementBytes;
    // ReadAndStore reads the full total; the shape says which bytes are kept.
    return ReadAndStore(host, link, total, shape, {file});
}

int StoreChannelFiles(IAcquisitionHost& host, const char* fileA, const void* channelA,
                      const char* fileB, const void* channelB, uint32_t count,
                      uint32_t sampleBits) {
    // Both stores run even when the first fails, so a good channel is still written, and a single
    // line is logged for either failure.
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
    // The skip is rounded down to whole 32-bit words.
    return StoreOneFile(host, file, link, bytes, bytesToAvoid, sizeof(uint32_t), kSampleBits);
}

int StoreTwoFiles16(IAcquisitionHost& host, const char* fileA, const char* fileB, uint32_t link,
                    uint32_t bytes, uint32_t bytesToAvoid) {
    uint32_t total = 0;
    if (CheckAcquisition(host, link, bytes, bytesToAvoid, &total) != 0) {
        return 1;
    }
    // Channels A (bits 0-15) and B (bits 16-31) of each whole word; a trailing part word carries
    // no whole sample of either.
    const uint32_t words = total / 4;
    // words is never below skip, since total is at least bytesToAvoid, so words - skip cannot
    // wrap.
    const uint32_t skip = bytesToAvoid / 4;
    CaptureShape shape;
    shape.channels = 2;
    shape.elementBytes = 2;
    shape.sampleBits = kSampleBits;
    shape.skipBytes = uint64_t{skip} * 4;
    // Example: bytes 6, bytesToAvoid 5, total 11 gives words 2 and skip 1; min(3, 2) / 2 leaves 1
    // two-byte element for each channel.
    shape.elements = std::min<uint32_t>(bytes / 2, 2 * (words - skip)) / 2;
    return ReadAndStore(host, link, total, shape, {fileA, fileB});
}

}  // namespace zentrim
